// The generator as the build runs it: its checks fail the build and leave no table behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/temp_dir.hpp"

namespace quillmar::manifest {
namespace {
namespace fs = std::filesystem;

// Returns the raw status of std::system, which is zero on success but otherwise not simply the
// exit code, so callers compare it with zero alone. The log lies beside the output folder; the
// shell opens it before the generator starts, so the parent of out must already exist.
int run_generator(const fs::path& site, const fs::path& out, std::string* output = nullptr) {
    fs::path log = out.parent_path() / "gen.log";
    // Single quotes keep a path with spaces together as one argument.
    std::string cmd = std::string("'") + QM_TEST_BIN_DIR + "/asset_table_gen' '" + site.string() + "' '" +
                      out.string() + "' >'" + log.string() + "' 2>&1";
    int rc = std::system(cmd.c_str());
    if (output) {
        std::ifstream in(log);
        std::stringstream ss;
        ss << in.rdbuf();
        *output = ss.str();
    }
    return rc;
}

TEST(AssetTableGen, RefusesSitesThatCannotBeServed) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        const char* message;
    };
    // Apart from the first case, each site has an index.html, so a missing index page cannot be
    // the cause of the failure.
    const Case cases[] = {
        {"no index page", {{"login/index.html", "<p>x</p>"}}, "no /index.html"},
        {"a source map", {{"index.html", "<p>x</p>"}, {"a.js.map", "{}"}}, "does not know: /a.js.map"},
        {"a PNG", {{"index.html", "<p>x</p>"}, {"a.png", "x"}}, "does not know: /a.png"},
        {"a carriage return in an inline script",
         {{"index.html", "<script>a()\r\nb()</script>"}},
         "carriage return inside an inline script of /index.html"},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so the check for a missing table is not misled by an earlier
        // run.
        quillmar::testing::TempDir tmp;
        for (const auto& [name, bytes] : c.files) tmp.write("site/" + name, bytes);
        std::string output;
        EXPECT_NE(run_generator(tmp.path() / "site", tmp.path() / "out", &output), 0) << c.what;
        EXPECT_NE(output.find(c.message), std::string::npos) << c.what << ": " << output;
        EXPECT_FALSE(fs::exists(tmp.path() / "out" / "webui_asset_table.cpp")) << c.what;
    }
}

TEST(AssetTableGen, WritesTheTableForAGoodSite) {
    quillmar::testing::TempDir tmp;
    // A bare newline in an inline script is accepted; it is the carriage return that the test
    // above sees refused.
    tmp.write("site/index.html", "<script>a()\nb()</script><style>p{}</style>");
    tmp.write("site/404.html", "<p>gone</p>");
    tmp.write("site/404/index.html", "<p>gone</p>");
    tmp.write("site/x.js", "export {}");
    std::string output;
    ASSERT_EQ(run_generator(tmp.path() / "site", tmp.path() / "out", &output), 0) << output;
    // Four files give four keys, but the two 404 pages have equal bytes and share a stream, which
    // leaves three.
    EXPECT_NE(output.find("4 keys, 3 streams"), std::string::npos) << output;
    std::ifstream in(tmp.path() / "out" / "webui_asset_table.cpp");
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string cpp = ss.str();
    // The assembler directive .incbin pulls the streams in from a binary file, so the C++ source
    // need not spell out their bytes.
    EXPECT_NE(cpp.find(".incbin"), std::string::npos);
    // A page without inline scripts still gets an entry, with an empty list of hashes.
    EXPECT_NE(cpp.find("{\"/404.html\", {}}"), std::string::npos) << cpp;
    EXPECT_TRUE(fs::file_size(tmp.path() / "out" / "webui_assets.bin") > 0);
}

}  // namespace
}  // namespace quillmar::manifest
