// Generates the embedded asset table from a built web UI folder.
//
//   asset_table_gen <site folder> <output folder>
//
// Writes <output>/webui_assets.bin (every distinct file as one Brotli stream, back to back) and
// <output>/webui_asset_table.cpp (the index, the script hashes, and an .incbin of the blob, so
// the compiler never sees the bytes as an initializer list). Fails, writing nothing, when the
// site has no index page, holds a file type that serving does not know, or has a carriage
// return inside an inline script (its hash would depend on how the file was checked out).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <brotli/encode.h>
#include <sodium.h>

#include "manifest/page_scripts.hpp"

namespace fs = std::filesystem;
using namespace quillmar;

namespace {

struct File {
    std::string key;
    std::string bytes;  // as stored (pages with their nonce placeholders)
};

struct Stream {
    std::size_t offset = 0;
    std::size_t size = 0;
};

[[noreturn]] void fail(const std::string& message) {
    std::cerr << "asset_table_gen: " << message << "\n";
    std::exit(1);
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) fail("cannot read " + p.string());
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool known_type(const std::string& key) {
    static const char* kExtensions[] = {".html", ".js", ".css", ".svg", ".woff2", ".woff"};
    for (const char* ext : kExtensions)
        if (key.size() > std::strlen(ext) && key.ends_with(ext)) return true;
    return false;
}

std::string compress(const std::string& bytes) {
    std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
    if (size == 0) size = bytes.size() + 1024;
    std::string out(size, '\0');
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                               reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                               reinterpret_cast<std::uint8_t*>(out.data())))
        fail("Brotli compression failed");
    out.resize(size);
    return out;
}

std::string cpp_string(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) fail("control character in a generated string");
        out += c;
    }
    return out + "\"";
}

void write_atomically(const fs::path& path, const std::string& content) {
    fs::path tmp = path;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << content;
        if (!out) fail("cannot write " + tmp.string());
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) fail("cannot write " + path.string() + ": " + ec.message());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) fail("usage: asset_table_gen <site folder> <output folder>");
    if (sodium_init() < 0) fail("libsodium failed to initialise");
    const fs::path site = fs::path(argv[1]);
    const fs::path out_dir = fs::path(argv[2]);
    if (!fs::is_directory(site)) fail("site folder missing: " + site.string());

    std::vector<File> files;
    for (const auto& entry : fs::recursive_directory_iterator(site)) {
        if (entry.is_directory()) continue;
        if (!entry.is_regular_file()) fail("not a regular file: " + entry.path().string());
        std::string key = "/" + fs::relative(entry.path(), site).generic_string();
        if (!known_type(key)) fail("file type that serving does not know: " + key);
        files.push_back({key, read_file(entry.path())});
    }
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.key < b.key; });
    if (std::none_of(files.begin(), files.end(), [](const File& f) { return f.key == "/index.html"; }))
        fail("the site has no /index.html");

    std::vector<std::string> global_hashes;
    std::map<std::string, std::vector<std::string>> page_hashes;
    for (auto& f : files) {
        if (f.key.ends_with(".js")) global_hashes.push_back(manifest::script_hash(f.bytes));
        if (f.key.ends_with(".html")) {
            f.bytes = manifest::mark_style_nonces(f.bytes);
            auto& hashes = page_hashes[f.key];  // every page gets an entry, even without scripts
            for (auto script : manifest::inline_scripts(f.bytes)) {
                if (script.find('\r') != std::string_view::npos)
                    fail("carriage return inside an inline script of " + f.key);
                hashes.push_back(manifest::script_hash(script));
            }
        }
    }

    // Identical files (the not-found page under its three names) share one stream.
    std::string blob;
    std::map<std::string, Stream> streams;
    std::vector<Stream> file_streams;
    for (const auto& f : files) {
        auto it = streams.find(f.bytes);
        if (it == streams.end()) {
            std::string c = compress(f.bytes);
            while (blob.size() % 16) blob += '\0';
            Stream s{blob.size(), c.size()};
            blob += c;
            it = streams.emplace(f.bytes, s).first;
        }
        file_streams.push_back(it->second);
    }

    fs::create_directories(out_dir);
    const fs::path blob_path = fs::absolute(out_dir / "webui_assets.bin");
    const std::string blob_text = blob_path.string();
    if (blob_text.find_first_of("\"\\\n") != std::string::npos) fail("unsupported output path " + blob_text);

    std::ostringstream cpp;
    cpp << "// Generated by tools/asset_table_gen from " << site.generic_string() << ". Do not edit.\n"
        << "#include \"manifest/embedded_assets.hpp\"\n\n"
        << "__asm__(\".section .rodata.qm_webui,\\\"a\\\",@progbits\\n\"\n"
        << "        \".balign 16\\n\"\n"
        << "        \".globl qm_webui_blob\\n\"\n"
        << "        \".hidden qm_webui_blob\\n\"\n"
        << "        \".type qm_webui_blob, @object\\n\"\n"
        << "        \"qm_webui_blob:\\n\"\n"
        << "        \".incbin \\\"" << blob_text << "\\\"\\n\"\n"
        << "        \".byte 0\\n\"\n"  // never an empty object
        << "        \".previous\\n\");\n\n"
        << "extern \"C\" const unsigned char qm_webui_blob[];\n\n"
        << "namespace quillmar::manifest {\nnamespace {\n\n"
        << "const EmbeddedAsset kAssets[] = {\n";
    for (std::size_t i = 0; i < files.size(); ++i)
        cpp << "    {" << cpp_string(files[i].key) << ", qm_webui_blob + " << file_streams[i].offset << ", "
            << file_streams[i].size << ", " << files[i].bytes.size() << "},\n";
    cpp << "};\n\n";
    cpp << "const std::string_view kGlobalHashes[] = {\n";
    for (const auto& h : global_hashes) cpp << "    " << cpp_string(h) << ",\n";
    if (global_hashes.empty()) cpp << "    \"\",\n";
    cpp << "};\n\n";
    std::size_t n = 0;
    for (const auto& [page, hashes] : page_hashes) {
        if (hashes.empty()) continue;
        cpp << "const std::string_view kPage" << n++ << "[] = {";
        for (const auto& h : hashes) cpp << cpp_string(h) << ", ";
        cpp << "};\n";
    }
    cpp << "\nconst PageScriptHashes kPageHashes[] = {\n";
    n = 0;
    for (const auto& [page, hashes] : page_hashes) {
        cpp << "    {" << cpp_string(page) << ", ";
        if (hashes.empty())
            cpp << "{}";
        else
            cpp << "kPage" << n++;
        cpp << "},\n";
    }
    cpp << "};\n\n"
        << "const EmbeddedAssetTable kTable{kAssets, std::span<const std::string_view>(kGlobalHashes, "
        << global_hashes.size() << "), kPageHashes};\n\n"
        << "}  // namespace\n\n"
        << "const EmbeddedAssetTable& embedded_web_ui() { return kTable; }\n\n"
        << "}  // namespace quillmar::manifest\n";

    write_atomically(blob_path, blob);
    write_atomically(out_dir / "webui_asset_table.cpp", cpp.str());
    std::size_t raw = 0;
    for (const auto& [bytes, s] : streams) raw += bytes.size();
    std::printf("asset_table_gen: %zu keys, %zu streams, %zu compressed bytes for %zu bytes\n", files.size(),
                streams.size(), blob.size(), raw);
    return 0;
}
