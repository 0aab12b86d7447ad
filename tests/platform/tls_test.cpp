/*
 * Serves HTTPS on the loopback address with a certificate made on the spot, and checks that the
 * HTTP client refuses it during the handshake. The certificate matches the address and is in date,
 * so missing trust is the one reason left to refuse it. The handler records whether a request got
 * through, which shows that the Authorization header was never delivered.
 */
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509v3.h>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "common/server_thread.hpp"
#include "platform/http_client.hpp"

namespace quillmar::platform {
namespace {

using namespace std::chrono_literals;

// Lets unique_ptr free the OpenSSL key, also when an ASSERT returns early.
struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
    void operator()(X509* c) const { X509_free(c); }
};

// A self-signed certificate for 127.0.0.1: valid in every respect but trust.
std::unique_ptr<X509, CertFree> self_signed(EVP_PKEY* key) {
    std::unique_ptr<X509, CertFree> cert(X509_new());
    // The field counts from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // Offsets are in seconds from now: valid from an hour ago until an hour ahead, which leaves
    // room for small clock differences.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
    X509_set_pubkey(cert.get(), key);
    // This pointer belongs to the certificate, so the entry added below changes the subject in
    // place and nothing is freed here.
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer and subject being equal is what makes the certificate self-issued; copy the name only
    // after its CN has been added.
    X509_set_issuer_name(cert.get(), name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
    // A client checking an IP address looks for it among the alternative names of type IP, so
    // without this the refusal could come from a name mismatch.
    if (X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1")) {
        // X509_add_ext stores a copy, so the extension made here still has to be freed.
        X509_add_ext(cert.get(), san, -1);
        X509_EXTENSION_free(san);
    }
    // Sign last, because the signature covers the fields and extensions set above.
    X509_sign(cert.get(), key, EVP_sha256());
    return cert;
}

TEST(HttpClientTls, RefusesAnUntrustedCertificate) {
    std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_EC_gen("P-256"));
    ASSERT_TRUE(key);
    auto cert = self_signed(key.get());
    httplib::SSLServer server(cert.get(), key.get());
    ASSERT_TRUE(server.is_valid());
    bool answered = false;
    server.Get("/", [&](const httplib::Request&, httplib::Response& res) {
        answered = true;
        res.set_content("secret", "text/plain");
    });
    // The system picks a free port. Binding before the serving thread starts gives the port number
    // for the URL.
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    testing::ServerThread serving(server);

    auto client = build_http_client({.total_timeout = 5s, .user_agent = std::nullopt});
    ASSERT_TRUE(client.ok()) << client.error();
    auto r = send_http_request(*client, {.method = HttpMethod::Get, .url = "https://127.0.0.1:" + std::to_string(port) + "/",
                                         .headers = {{"Authorization", "Bearer t"}}, .body = std::nullopt});
    // Stop the server before looking at answered, which its handler would set on another thread.
    serving.stop();
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().starts_with("error sending request: ")) << r.error();
    // The prefix alone would also fit a refused connection; the word "certificate" ties the
    // failure to the trust check.
    EXPECT_NE(r.error().find("certificate"), std::string::npos) << r.error();
    EXPECT_FALSE(answered);
}

}  // namespace
}  // namespace quillmar::platform
