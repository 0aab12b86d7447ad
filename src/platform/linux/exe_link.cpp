/*
 * Turns a process's exe link into a plain path by reading the link's text without following it,
 * which works even when the file it names is gone.
 */
#include "platform/linux/exe_link.hpp"

#include "support/os_error.hpp"
#include "support/text.hpp"

namespace quillmar::platform {

std::string without_deleted_suffix(std::string target) {
    // Cuts only at the very end, so the same words inside a path stay.
    if (support::ends_with(target, kDeletedExeSuffix)) target.resize(target.size() - kDeletedExeSuffix.size());
    return target;
}

Result<std::string> program_path_from_exe_link(const std::filesystem::path& link) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::read_symlink(link, ec);
    if (ec) return err(support::os_error_text(ec));
    return without_deleted_suffix(support::utf8_lossy(p.string()));
}

}  // namespace quillmar::platform
