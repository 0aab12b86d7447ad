// minisign signatures of updates: any text read as a signature is refused for a file it was not
// made for; a real signature verifies, and one changed byte in the file, the signature lines or
// the trusted comment is always refused.
#include <fuzzer/FuzzedDataProvider.h>
#include <sodium.h>

#include "fuzz_check.hpp"
#include "support/base64.hpp"
#include "webview/updater_signature.hpp"

using namespace quillmar;
using namespace quillmar::webview;

namespace {

struct Signer {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    std::string key_id = std::string("\x11\x22\x33\x44\x55\x66\x77\x88", 8);
    MinisignPublicKey key;
    Signer() {
        if (sodium_init() < 0) std::abort();
        unsigned char seed[crypto_sign_SEEDBYTES] = {7};
        crypto_sign_seed_keypair(pk, sk, seed);
        const std::string pub = "Ed" + key_id + std::string(reinterpret_cast<char*>(pk), sizeof pk);
        auto k = parse_minisign_public_key("untrusted comment: minisign public key\n" + support::base64_encode(pub) + "\n");
        if (!k) std::abort();
        key = *k;
    }
    std::string sign(std::string_view bytes) const {
        unsigned char sig[crypto_sign_BYTES];
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), sk);
        return std::string(reinterpret_cast<char*>(sig), sizeof sig);
    }
    // A .minisig text for `message`, prehashed ("ED") or not ("Ed").
    std::string signature_text(std::string_view message, bool prehashed, std::string_view comment) const {
        std::string file_sig;
        if (prehashed) {
            unsigned char hash[crypto_generichash_BYTES_MAX];
            crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                               nullptr, 0);
            file_sig = sign(std::string_view(reinterpret_cast<char*>(hash), sizeof hash));
        } else {
            file_sig = sign(message);
        }
        const std::string global = sign(file_sig + std::string(comment));
        return "untrusted comment: signature from minisign secret key\n" +
               support::base64_encode(std::string(prehashed ? "ED" : "Ed") + key_id + file_sig) +
               "\ntrusted comment: " + std::string(comment) + "\n" + support::base64_encode(global) + "\n";
    }
};

bool verifies(const MinisignPublicKey& key, std::string_view sig_text, std::string_view message) {
    auto sig = parse_minisign_signature(sig_text);
    return sig && verify_minisign(key, *sig, message).ok();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Signer signer;
    FuzzedDataProvider fdp(data, size);
    const bool prehashed = fdp.ConsumeBool();
    const std::size_t where = fdp.ConsumeIntegral<std::uint32_t>();
    const auto flip = static_cast<char>(fdp.ConsumeIntegralInRange<int>(1, 255));
    std::string comment = fdp.ConsumeRandomLengthString(64);
    std::erase_if(comment, [](char c) { return c == '\n' || c == '\r'; });
    const std::string message = fdp.ConsumeRemainingBytesAsString();

    // Whatever the input says as a signature, it is no signature of ours.
    QM_FUZZ_CHECK(!verifies(signer.key, std::string_view(reinterpret_cast<const char*>(data), size), message));
    (void)parse_minisign_public_key(std::string_view(reinterpret_cast<const char*>(data), size));
    (void)parse_updater_public_key(std::string_view(reinterpret_cast<const char*>(data), size));

    const std::string text = signer.signature_text(message, prehashed, comment);
    QM_FUZZ_CHECK(verifies(signer.key, text, message));

    if (!message.empty()) {
        std::string changed = message;
        changed[where % changed.size()] ^= flip;
        QM_FUZZ_CHECK(!verifies(signer.key, text, changed));
    }
    // Every byte after the untrusted comment is covered.
    const std::size_t signed_from = text.find('\n') + 1;
    std::string changed = text;
    const std::size_t at = signed_from + where % (text.size() - 1 - signed_from);  // not the final line break
    changed[at] ^= flip;
    QM_FUZZ_CHECK(!verifies(signer.key, changed, message));
    return 0;
}
