/*
 * Gives the web UI its access to the diagnostics: it passes records on to the log writer, lists
 * the log files as JSON-ready data, opens the logs folder and returns the correlation id. The
 * folder and the id are asked for again on each call, and nothing is kept here between calls.
 */
#include "diagnostics/commands/diag_commands.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "diagnostics/log_writer.hpp"
#include "platform/opener.hpp"
#include "support/text.hpp"

namespace quillmar::diagnostics {

OrderedJson to_json(const DiagLogsStatus& status) {
    OrderedJson files = OrderedJson::array();
    for (const LogFileEntry& f : status.files) {
        OrderedJson e = OrderedJson::object();
        e["name"] = f.name;
        e["sizeBytes"] = f.size_bytes;
        files.push_back(std::move(e));
    }
    OrderedJson j = OrderedJson::object();
    j["logDir"] = status.log_dir;
    // The key is present even without an id, with JSON null as its value.
    j["correlationId"] = status.correlation_id ? OrderedJson(*status.correlation_id) : OrderedJson(nullptr);
    j["files"] = std::move(files);
    return j;
}

Status diag_log(DiagLogInput record) {
    return write_log_record(record.level, record.module, record.event, std::move(record.error_code),
                            std::move(record.context), std::move(record.stack));
}

Result<DiagLogsStatus> diag_logs_status() {
    namespace fs = std::filesystem;
    const fs::path dir = QM_TRY(resolve_logs_dir());
    DiagLogsStatus status;
    std::error_code ec;
    // An unreadable folder or entry leaves the list short rather than failing the command.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        // Errors of a single entry get their own codes: the loop stops on ec, so sharing it would
        // end the list at the first bad file.
        std::error_code type_ec;
        if (!it->is_regular_file(type_ec)) continue;
        std::error_code size_ec;
        std::uintmax_t size = it->file_size(size_ec);
        // A file whose size cannot be read is still listed, with size 0.
        status.files.push_back({support::utf8_lossy(it->path().filename().string()), size_ec ? 0 : size});
    }
    // Directory order is unspecified. Bytewise order puts capitals first: "Zeta.log" comes before
    // "app.log".
    std::sort(status.files.begin(), status.files.end(),
              [](const LogFileEntry& a, const LogFileEntry& b) { return a.name < b.name; });
    status.log_dir = support::utf8_lossy(dir.string());
    status.correlation_id = current_correlation_id();
    return status;
}

Status diag_open_logs_folder() {
    const std::filesystem::path dir = QM_TRY(resolve_logs_dir());
    return platform::open_with_default_handler(dir.string());
}

Result<std::string> diag_get_correlation_id() {
    auto id = current_correlation_id();
    // Here a missing id is an error, while the status above reports it as none.
    if (!id) return err("Diagnostics not initialized");
    return *std::move(id);
}

}  // namespace quillmar::diagnostics
