#pragma once
// Reading an archive back in tests, writing small fixture archives, and the gzip member of a
// text as the log writer's archives hold it (and what one holds).
#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace quillmar::testing {

struct ZipEntry {
    std::string name;
    std::string content;
    unz_file_info64 info{};
};

inline std::vector<ZipEntry> read_zip(const std::filesystem::path& path) {
    std::vector<ZipEntry> out;
    unzFile uz = unzOpen64(path.c_str());
    if (!uz) return out;
    for (int rc = unzGoToFirstFile(uz); rc == UNZ_OK; rc = unzGoToNextFile(uz)) {
        ZipEntry e;
        char name[1024] = {};
        unzGetCurrentFileInfo64(uz, &e.info, name, sizeof name - 1, nullptr, 0, nullptr, 0);
        e.name = name;
        if (unzOpenCurrentFile(uz) == UNZ_OK) {
            char buf[4096];
            for (int n; (n = unzReadCurrentFile(uz, buf, sizeof buf)) > 0;) e.content.append(buf, n);
            unzCloseCurrentFile(uz);
        }
        out.push_back(std::move(e));
    }
    unzClose(uz);
    return out;
}

inline std::vector<std::string> zip_names(const std::filesystem::path& path) {
    std::vector<std::string> names;
    for (const ZipEntry& e : read_zip(path)) names.push_back(e.name);
    return names;
}

// Entries stored as given (a name ending in "/" is a folder entry).
inline void write_zip(const std::filesystem::path& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    for (const auto& [name, content] : entries) {
        zip_fileinfo zi{};
        zipOpenNewFileInZip64(zf, name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0);
        zipWriteInFileInZip(zf, content.data(), static_cast<unsigned>(content.size()));
        zipCloseFileInZip(zf);
    }
    zipClose(zf, nullptr);
}

inline std::string gzip_bytes(const std::string& data) {
    z_stream zs{};
    deflateInit2(&zs, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&zs, data.size()) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// The text of one whole gzip member (a test fails on anything else).
inline std::string gunzip(const std::string& gz) {
    z_stream zs{};
    EXPECT_EQ(inflateInit2(&zs, 15 + 16), Z_OK);
    std::string out;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
    zs.avail_in = static_cast<uInt>(gz.size());
    char buf[65536];
    int rc;
    do {
        zs.next_out = reinterpret_cast<Bytef*>(buf);
        zs.avail_out = sizeof buf;
        rc = inflate(&zs, Z_NO_FLUSH);
        out.append(buf, sizeof buf - zs.avail_out);
    } while (rc == Z_OK);
    EXPECT_EQ(rc, Z_STREAM_END);
    EXPECT_EQ(zs.avail_in, 0u) << "one gzip member, nothing after it";
    inflateEnd(&zs);
    return out;
}

}  // namespace quillmar::testing
