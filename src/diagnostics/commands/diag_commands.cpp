#include "diagnostics/commands/diag_commands.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "diagnostics/instrument.hpp"
#include "diagnostics/log_writer.hpp"
#include "platform/opener.hpp"
#include "support/text.hpp"

namespace quillmar::diagnostics {

namespace {

constexpr const char* kMembers[] = {"level", "module", "event", "errorCode", "context", "stack"};

Result<std::string> required_text(const Json* v, const char* name) {
    if (!v) return err(std::string("missing field `") + name + "`");
    if (!v->is_string()) return err(std::string("invalid type: ") + v->type_name() + ", expected a string");
    return v->get<std::string>();
}

Result<std::optional<std::string>> optional_text(const Json* v) {
    if (!v || v->is_null()) return std::optional<std::string>{};
    if (!v->is_string()) {
        return err(std::string("invalid type: ") + v->type_name() + ", expected a string or null");
    }
    return std::optional<std::string>(v->get<std::string>());
}

}  // namespace

Result<DiagLogInput> parse_diag_log_input(const Json& value) {
    const Json* m[6] = {};
    if (value.is_object()) {
        for (int i = 0; i < 6; ++i) {
            auto it = value.find(kMembers[i]);
            if (it != value.end()) m[i] = &*it;
        }
    } else if (value.is_array()) {
        if (value.size() > 6) return err("invalid length " + std::to_string(value.size()) + ", expected at most 6 elements");
        for (std::size_t i = 0; i < value.size(); ++i) m[i] = &value[i];
        if (value.size() < 3) {
            return err("invalid length " + std::to_string(value.size()) + ", expected struct DiagLogInput with 6 elements");
        }
    } else {
        return err(std::string("invalid type: ") + value.type_name() + ", expected struct DiagLogInput");
    }
    DiagLogInput in;
    in.level = QM_TRY(required_text(m[0], "level"));
    in.module = QM_TRY(required_text(m[1], "module"));
    in.event = QM_TRY(required_text(m[2], "event"));
    in.error_code = QM_TRY(optional_text(m[3]));
    if (m[4] && !m[4]->is_null()) in.context = *m[4];
    in.stack = QM_TRY(optional_text(m[5]));
    return in;
}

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
    j["correlationId"] = status.correlation_id ? OrderedJson(*status.correlation_id) : OrderedJson(nullptr);
    j["files"] = std::move(files);
    return j;
}

Status diag_log(DiagLogInput record) {
    return write_log_record(record.level, record.module, record.event, std::move(record.error_code),
                            std::move(record.context), std::move(record.stack));
}

Result<DiagLogsStatus> diag_logs_status() {
    return instrument_command<DiagLogsStatus>("diag_logs_status", []() -> Result<DiagLogsStatus> {
        namespace fs = std::filesystem;
        const fs::path dir = QM_TRY(resolve_logs_dir());
        DiagLogsStatus status;
        std::error_code ec;
        // An unreadable folder or entry leaves the list short rather than failing the command.
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code type_ec;
            if (!it->is_regular_file(type_ec)) continue;
            std::error_code size_ec;
            std::uintmax_t size = it->file_size(size_ec);
            status.files.push_back({support::utf8_lossy(it->path().filename().string()), size_ec ? 0 : size});
        }
        std::sort(status.files.begin(), status.files.end(),
                  [](const LogFileEntry& a, const LogFileEntry& b) { return a.name < b.name; });
        status.log_dir = support::utf8_lossy(dir.string());
        status.correlation_id = current_correlation_id();
        return status;
    });
}

Status diag_open_logs_folder() {
    return instrument_command<void>("diag_open_logs_folder", []() -> Status {
        const std::filesystem::path dir = QM_TRY(resolve_logs_dir());
        return platform::open_with_default_handler(dir.string());
    });
}

Result<std::string> diag_get_correlation_id() {
    auto id = current_correlation_id();
    if (!id) return err("Diagnostics not initialized");
    return *std::move(id);
}

}  // namespace quillmar::diagnostics
