#include "diagnostics/log_writer.hpp"

// Placeholder until the writer lands: behaves as a run whose diagnostics failed to start.
namespace quillmar::diagnostics {

Status init_diagnostics(std::string, std::string, std::string, std::string) {
    return err("Diagnostics not initialized");
}
Result<std::filesystem::path> resolve_logs_dir() { return err("Diagnostics not initialized"); }
Status write_log_record(std::string_view, std::string_view, std::string_view, std::optional<std::string>,
                        std::optional<Json>, std::optional<std::string>) {
    return err("Diagnostics not initialized");
}
void record_last_invoke(std::string_view) {}
std::optional<std::string> current_correlation_id() { return std::nullopt; }
std::optional<std::string> current_app_version() { return std::nullopt; }
std::optional<std::string> current_environment() { return std::nullopt; }
std::optional<std::string> current_last_invoke() { return std::nullopt; }
bool diagnostics_lock_held_by_current_thread() { return false; }

}  // namespace quillmar::diagnostics
