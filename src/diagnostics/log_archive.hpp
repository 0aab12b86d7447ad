#pragma once
// The gzip archives of rotated log files. The writer moves a full log aside under its lock
// ("app.log" -> "app.log.20261216-083137", or ".1", ".2" ... within one second) and hands it here:
// the compression runs on a thread of its own, into "<rotated>.gz.tmp", which is renamed
// "<rotated>.gz" once whole and on the disk (so no reader meets half an archive under its name),
// and the rotated file is deleted after that. Until then the rotated file holds every line.
//
//   archive_in_background(logs / "app.log.20261216-083137", logs / "app.log.20261216-083137.gz");
//   finish_interrupted_rotations(logs);           // at start-up: redoes what a crash cut short
//   auto kept = keep_rotated_files();             // a reader of the folder, while it reads
//   wait_for_log_archives(std::chrono::seconds(5));
//
// A rotation cut short (the program killed while the archive waited or was being written) leaves
// the rotated file, with no archive or an unfinished one beside it; start-up has the archive made
// again from the rotated file, in the background, and an export meanwhile takes the rotated file
// instead.
#include <chrono>
#include <filesystem>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace quillmar::diagnostics {

// Compresses `rotated` into `archive` on the archive thread, then deletes `rotated`; returns at
// once. A failure removes what was written of the archive and keeps the rotated file (start-up
// tries again).
void archive_in_background(std::filesystem::path rotated, std::filesystem::path archive);

// Has the archive made of every rotated log file of `logs_dir` that has none, or an unfinished
// one; returns at once. Runs on the archive thread, after the archives handed over before.
void finish_interrupted_rotations(const std::filesystem::path& logs_dir);

// Waits, at most `limit`, until every archive handed over is written (or has failed); true then.
bool wait_for_log_archives(std::chrono::milliseconds limit);

// While the result is held no rotated file is deleted, though its archive may be finished
// meanwhile: a reader that lists the folder finds every rotated file it listed still there, and
// takes it instead of its archive (is_unfinished_archive says so as long as both are there).
std::shared_lock<std::shared_mutex> keep_rotated_files();

// "app.log.20261216-083137" or "app.log.20261216-083137.1": a log file moved aside.
bool is_rotated_log_name(std::string_view name);

// What an archive is called while it is being written: "<rotated>.gz" followed by this.
inline constexpr const char* kWritingSuffix = ".gz.tmp";

// True for the archive of a rotated log file while that file is still beside it, and for one
// being written: the rotation has not finished (or was cut short), so the archive may be
// incomplete.
bool is_unfinished_archive(const std::filesystem::path& file);
bool is_archive_being_written(std::string_view name);

// `text` as one gzip member in the form of the archives (level 6, operating system 255).
Result<std::string> gzip_text(std::string_view text);

}  // namespace quillmar::diagnostics
