// The asset protocol and the app pages: a request path, however encoded, never serves a file
// outside the scope folder (a sibling with the same name start, a link that leads out); a Range
// header gives exactly the bytes it names, within the per-answer limit; app page keys are
// normal.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_check.hpp"
#include "manifest/embedded_assets.hpp"
#include "manifest/serve_app_asset.hpp"
#include "manifest/serve_local_file.hpp"
#include "webview/scheme.hpp"

using namespace quillmar;
namespace fs = std::filesystem;

namespace {

// Built once per process and shared by all runs. The decoys outside the scope hold the words
// SECRET and EVIL, which neither scope file contains, so check_local can spot a leak by content,
// whatever path led to it.
struct Fixture {
    fs::path scope;
    // The sizes must differ, 1000 bytes for a and 19 for b, because check_local picks the file to
    // compare from the total in Content-Range.
    std::string a, b;
    std::string encoded_scope;
    Fixture() {
        const fs::path app = fuzz::scratch_dir() / "app";
        scope = app / "library" / "files";
        for (int i = 0; i < 100; ++i) a += "0123456789";
        b = std::string("\x89PNG\r\n\x1a\n", 8) + "image-bytes";
        fuzz::write_file(scope / "a.bin", a);
        fuzz::write_file(scope / "sub" / "b.png", b);
        fuzz::write_file(app / "library" / "files-evil" / "x.bin", "EVIL sibling");
        fuzz::write_file(app / "secret.txt", "SECRET outside");
        // Link targets resolve from the scope folder, so "out" leads to app/secret.txt and "up" to
        // app, which makes "up/secret.txt" a second route to the same file.
        fs::create_symlink("../../secret.txt", scope / "out");
        fs::create_directory_symlink("../..", scope / "up");
        // Bytes other than slashes, letters and digits are percent-encoded, so "-" becomes "%2D".
        // The unsigned type keeps bytes from 0x80 up to two hex digits, which with "%" and the
        // final NUL just fill buf.
        for (unsigned char c : scope.string()) {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            encoded_scope += (c == '/' || std::isalnum(c)) ? std::string(1, static_cast<char>(c)) : std::string(buf);
        }
    }
};

std::string header(const webview::SchemeResponse& r, std::string_view name) {
    return webview::find_header(r.headers, name).value_or("");
}

void check_local(const Fixture& f, const webview::SchemeResponse& r) {
    QM_FUZZ_CHECK(header(r, "X-Content-Type-Options") == "nosniff");
    QM_FUZZ_CHECK(r.body.find("SECRET") == std::string::npos && r.body.find("EVIL") == std::string::npos);
    if (r.status == 200) QM_FUZZ_CHECK(r.body == f.a || r.body == f.b);
    if (r.status == 416) QM_FUZZ_CHECK(header(r, "Content-Range").starts_with("bytes */"));
    // A multipart body also holds part headers and boundaries, so the byte-for-byte comparison is
    // kept to single ranges.
    if (r.status == 206 && !header(r, "Content-Type").starts_with("multipart/")) {
        unsigned long long first = 0, last = 0, size = 0;
        QM_FUZZ_CHECK(std::sscanf(header(r, "Content-Range").c_str(), "bytes %llu-%llu/%llu", &first, &last, &size) == 3);
        // Both ends are inclusive: "bytes 0-9/1000" must come with 10 bytes of body.
        QM_FUZZ_CHECK(first <= last && last < size && r.body.size() == last - first + 1);
        QM_FUZZ_CHECK(r.body.size() <= manifest::kMaxRangeBytes);
        const std::string& whole = size == f.a.size() ? f.a : f.b;
        QM_FUZZ_CHECK(size == whole.size() && r.body == whole.substr(first, last - first + 1));
    }
    if (r.status != 200 && r.status != 206 && r.status != 416) QM_FUZZ_CHECK(r.body.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Fixture f;
    FuzzedDataProvider fdp(data, size);
    const bool under_scope = fdp.ConsumeBool();
    // The provider ends this string at a backslash followed by a different character, or after 256
    // bytes; what is left becomes the Range header.
    const std::string path = fdp.ConsumeRandomLengthString(256);
    const std::string range = fdp.ConsumeRemainingBytesAsString();

    webview::SchemeRequest request;
    request.method = "GET";
    request.url = "asset://localhost/" + (under_scope ? f.encoded_scope : std::string()) + path;
    if (!range.empty()) request.headers.emplace_back("Range", range);
    check_local(f, manifest::serve_local_file(request, f.scope));

    const std::string key = manifest::asset_key_from_path(path);
    QM_FUZZ_CHECK(key.starts_with('/') && key.find("//") == std::string::npos && key.find('\\') == std::string::npos);
    // A key is already in normal form, so normalising it again must change nothing.
    QM_FUZZ_CHECK(manifest::asset_key_from_path(key) == key);

    webview::SchemeRequest page;
    page.method = "GET";
    page.url = "quillmar-app://localhost/" + path;
    const webview::SchemeResponse r = manifest::serve_app_asset(manifest::embedded_web_ui(), "default-src 'self'", page);
    QM_FUZZ_CHECK(r.status == 200 || r.status == 500);
    return 0;
}
