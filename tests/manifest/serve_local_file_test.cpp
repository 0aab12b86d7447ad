/*
 * Serves files from a real temporary folder tree and checks the status, headers and body of each
 * answer. SetUp lays out covers, a log, look-alike folders and links, then every request goes
 * through get() with the same scope folder. Paths outside that scope give 403, while a path inside
 * it that names no file gives 404. The range tests rely on the known length of the cover bytes.
 * The tree needs a file system that allows symbolic links.
 */
#include "manifest/serve_local_file.hpp"

#include <gtest/gtest.h>

#include "manifest/origins.hpp"
#include "common/temp_dir.hpp"

namespace quillmar::manifest {
namespace {
namespace fs = std::filesystem;

// The literal is split on purpose: joined, the hex escape would run on into the digits that
// follow. 4 + 20 bytes make 24, the size the range cases count on.
const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "0123456789abcdefghij";  // 24 bytes

std::string encode_path(const std::string& p) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: a negative char is not allowed in isalnum, and c >> 4 must stay
    // within 0 to 15 to index hex. For example "/" is 2F, so it gives "%2F".
    for (unsigned char c : p) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

class ServeLocalFile : public ::testing::Test {
protected:
    void SetUp() override {
        // Resolves links in the temporary path itself, so the links made below are the only ones
        // that can affect an answer.
        root = fs::weakly_canonical(tmp.path()) / "Quillmar";
        scope = asset_scope_root(AssetProtocol{}, root);
        cover = tmp.write("Quillmar/library/files/42/cover.jpg", kJpeg);
        tmp.write("Quillmar/library/files/42/header.jpg", "<!doctype html><script>alert(1)</script>");
        // Shares its first letters with the scope folder "files", so a scope check by plain text
        // prefix would let it in.
        tmp.write("Quillmar/library/files-evil/42/cover.jpg", kJpeg);
        tmp.write("Quillmar/logs/app.log", "{\"level\":\"INFO\"}");
        tmp.write("outside/secret.jpg", kJpeg);
        // The folder 42 must exist before a link can go into it; writing the cover above has made
        // it. This link sits inside the scope but leads to a file outside it.
        fs::create_symlink(root / "logs/app.log", root / "library/files/42/log-link.jpg");
        // Nothing has been written under 43, so it has to be created before the link is placed
        // there.
        fs::create_directories(root / "library/files/43");
        fs::create_directory_symlink(tmp.path() / "outside", root / "library/files/43/out");
        fs::create_symlink(cover, root / "library/files/42/inside-link.jpg");
    }

    webview::SchemeResponse get(const std::string& raw_path_after_slash,
                                std::optional<std::string> range = std::nullopt) {
        webview::SchemeRequest r;
        r.method = "GET";
        // This slash only ends the origin. An absolute path brings its own, as "%2F" when encoded
        // or as a second plain slash in the unencoded case.
        r.url = std::string(kAssetOrigin) + "/" + raw_path_after_slash;
        if (range) r.headers.emplace_back("Range", *range);
        return serve_local_file(r, scope);
    }
    webview::SchemeResponse get_file(const fs::path& p, std::optional<std::string> range = std::nullopt) {
        return get(encode_path(p.string()), std::move(range));
    }
    static std::string header(const webview::SchemeResponse& r, const std::string& name) {
        return webview::find_header(r.headers, name).value_or("<none>");
    }

    quillmar::testing::TempDir tmp;
    fs::path root, scope, cover;
};

TEST_F(ServeLocalFile, ScopeIsTheArtworkFolder) {
    EXPECT_EQ(scope, root / "library" / "files");
}

TEST_F(ServeLocalFile, AnswersOnlyFilesInsideTheArtworkFolder) {
    struct Case {
        std::string what;
        std::string raw;  // URL path after "asset://localhost/"
        int status;
    };
    const std::string r = root.string();
    // Dot parts are refused outright, not resolved: "files/42/../42/cover.jpg" names a real cover
    // and still gets 403. The scope folder itself is refused too, while a folder within it counts
    // as a missing file. The NUL case adds "%00.jpg" to a valid path, which a C string would cut
    // back to the real cover.
    const Case cases[] = {
        {"a cover in the cache", encode_path(r + "/library/files/42/cover.jpg"), 200},
        {"slashes left unencoded", r + "/library/files/42/cover.jpg", 200},
        {"a link that stays inside", encode_path(r + "/library/files/42/inside-link.jpg"), 200},
        {"a missing file in the cache", encode_path(r + "/library/files/42/missing.jpg"), 404},
        {"a folder in the cache", encode_path(r + "/library/files/42"), 404},
        {"the cache folder itself", encode_path(r + "/library/files"), 403},
        {"a log file", encode_path(r + "/logs/app.log"), 403},
        {"a sibling folder with a longer name", encode_path(r + "/library/files-evil/42/cover.jpg"), 403},
        {"a link to a log file", encode_path(r + "/library/files/42/log-link.jpg"), 403},
        {"a file under a linked folder", encode_path(r + "/library/files/43/out/secret.jpg"), 403},
        {"a parent-folder part", encode_path(r + "/library/files/../../logs/app.log"), 403},
        {"a parent-folder part that comes back", encode_path(r + "/library/files/42/../42/cover.jpg"), 403},
        {"a dot part", encode_path(r + "/library/files/./42/cover.jpg"), 403},
        {"a relative path", encode_path("library/files/42/cover.jpg"), 403},
        {"an empty path", "", 403},
        {"an embedded NUL", encode_path(r + "/library/files/42/cover.jpg") + "%00.jpg", 403},
        {"the system's files", encode_path("/etc/passwd"), 403},
    };
    for (const auto& c : cases) {
        auto resp = get(c.raw);
        EXPECT_EQ(resp.status, c.status) << c.what;
        // Refusals and missing files carry the same two headers as a served file.
        EXPECT_EQ(header(resp, "X-Content-Type-Options"), "nosniff") << c.what;
        EXPECT_EQ(header(resp, "Access-Control-Allow-Origin"), std::string(kAppOrigin)) << c.what;
        if (c.status != 200) {
            EXPECT_TRUE(resp.body.empty()) << c.what;
        }
    }
}

TEST_F(ServeLocalFile, ServesTheBytesWithAnImageTypeOnly) {
    auto r = get_file(cover);
    EXPECT_EQ(r.body, kJpeg);
    EXPECT_EQ(header(r, "Content-Type"), "image/jpeg");
    // A downloaded file holding a page is never served as one.
    auto page = get_file(root / "library/files/42/header.jpg");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(header(page, "Content-Type"), "application/octet-stream");
    EXPECT_EQ(header(page, "X-Content-Type-Options"), "nosniff");
}

TEST(LocalFileContentType, SignatureFirstThenImageExtensions) {
    struct Case {
        const char* name;
        std::string head;  // the file's first bytes
        const char* type;
    };
    // The first bytes decide when there are any, so a ".jpg" that starts with "<html>" is not an
    // image. The name counts only when the head is empty, in either letter case. An SVG can carry
    // script, and here it gets the plain binary type. The WebP head needs its length, 4 + 4 + 8 =
    // 16, because of the NUL bytes.
    const Case cases[] = {
        {"a.bin", "\x89PNG\r\n\x1a\nxxxx", "image/png"},
        {"a.jpg", std::string("RIFF\0\0\0\0WEBPVP8 ", 16), "image/webp"},
        {"a.png", "GIF89a...", "image/gif"},
        {"a.jpg", "<html>", "application/octet-stream"},
        {"a.JPG", "", "image/jpeg"},
        {"a.html", "", "application/octet-stream"},
        {"a.svg", "", "application/octet-stream"},
    };
    for (const Case& c : cases) EXPECT_EQ(local_file_content_type(c.name, c.head), c.type) << c.name << " " << c.head;
}

TEST_F(ServeLocalFile, ByteRanges) {
    struct Case {
        const char* range;
        int status;
        const char* content_range;
        std::string body;
    };
    // With 24 bytes the last index is 23. "-5" means the last five, so it starts at 24 - 5 = 19.
    // An end or suffix that is too large is clipped to the file, but a start at 24 or a suffix of
    // zero selects nothing and gives 416. A header that does not parse is ignored, and the whole
    // file goes out with 200.
    const Case cases[] = {
        {"bytes=0-3", 206, "bytes 0-3/24", kJpeg.substr(0, 4)},
        {"bytes=4-", 206, "bytes 4-23/24", kJpeg.substr(4)},
        {"bytes=-5", 206, "bytes 19-23/24", kJpeg.substr(19)},
        {"bytes=20-100", 206, "bytes 20-23/24", kJpeg.substr(20)},
        {"bytes=-100", 206, "bytes 0-23/24", kJpeg},
        {"bytes=24-", 416, "bytes */24", ""},
        {"bytes=-0", 416, "bytes */24", ""},
        {"bytes=5-2", 200, "<none>", kJpeg},     // does not parse: ignored
        {"items=0-3", 200, "<none>", kJpeg},
        {"bytes=x-3", 200, "<none>", kJpeg},
    };
    for (const auto& c : cases) {
        auto r = get_file(cover, c.range);
        EXPECT_EQ(r.status, c.status) << c.range;
        EXPECT_EQ(header(r, "Content-Range"), c.content_range) << c.range;
        EXPECT_EQ(r.body, c.body) << c.range;
        EXPECT_EQ(header(r, "X-Content-Type-Options"), "nosniff") << c.range;
    }
}

TEST_F(ServeLocalFile, SeveralRangesAreAMultipartAnswer) {
    auto r = get_file(cover, "bytes=0-1, 10-11");
    ASSERT_EQ(r.status, 206);
    std::string type = header(r, "Content-Type");
    ASSERT_TRUE(type.starts_with("multipart/byteranges; boundary=")) << type;
    // The boundary is read back from the header, so the test does not depend on its value.
    std::string boundary = type.substr(type.find('=') + 1);
    // Each part repeats the file's type and names its own range. The line break before a boundary
    // belongs to the delimiter, not to the data, and the last boundary ends with two more dashes.
    std::string expected = "--" + boundary + "\r\nContent-Type: image/jpeg\r\nContent-Range: bytes 0-1/24\r\n\r\n" +
                           kJpeg.substr(0, 2) + "\r\n--" + boundary +
                           "\r\nContent-Type: image/jpeg\r\nContent-Range: bytes 10-11/24\r\n\r\n" +
                           kJpeg.substr(10, 2) + "\r\n--" + boundary + "--\r\n";
    EXPECT_EQ(r.body, expected);
}

TEST_F(ServeLocalFile, RangesAreBoundedPerAnswer) {
    // 100 bytes over the limit, so an open range has to be cut short. Content-Range still reports
    // the full size, which tells the client that more is left to ask for.
    std::string big(kMaxRangeBytes + 100, 'x');
    // Overwrites three bytes with three others, so the size stays the same.
    big.replace(0, 3, "\xFF\xD8\xFF");
    auto p = tmp.write("Quillmar/library/files/44/cover.jpg", big);
    auto r = get_file(p, "bytes=0-");
    EXPECT_EQ(r.status, 206);
    EXPECT_EQ(r.body.size(), kMaxRangeBytes);
    EXPECT_EQ(header(r, "Content-Range"),
              "bytes 0-" + std::to_string(kMaxRangeBytes - 1) + "/" + std::to_string(big.size()));
    // Many ranges of the whole file still make one bounded answer.
    std::string many = "bytes=0-";
    // Makes 51 ranges in all, each covering the whole file. The limit applies to their sum, and
    // the extra 4096 bytes below leave room for boundaries and part headers.
    for (int i = 0; i < 50; ++i) many += ",0-";
    auto m = get_file(p, many);
    EXPECT_EQ(m.status, 206);
    EXPECT_LT(m.body.size(), kMaxRangeBytes + 4096);
}

}  // namespace
}  // namespace quillmar::manifest
