/*
 * Makes the running program the user's default handler for a set of URL schemes. The paths are
 * worked out from the environment, the desktop entry is built and written, and then xdg-mime runs
 * once per scheme; the entry has to be on disk before xdg-mime is told its name. The first failing
 * step ends the run with its error, and what was done before it stays done.
 */
#include "webview/gtk/deep_link_xdg.hpp"

#include <cstdio>
#include <cstdlib>

#include "platform/atomic_file.hpp"
#include "platform/spawn.hpp"
#include "support/os_error.hpp"
#include "support/text.hpp"

namespace quillmar::webview {

namespace {

namespace fs = std::filesystem;

// Quoted as a desktop entry's Exec argument: inside double quotes, '"', '`', '$' and '\' take
// a backslash; then the whole value is a string value, whose own escape is '\\'; and a
// literal '%' is written '%%' so it is not taken for a field code.
std::string exec_quoted(std::string_view path) {
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    // The second pass works on the quoted text: the path /opt/a$b is "/opt/a\$b" by now and
    // becomes "/opt/a\\$b". A backslash in the path itself ends up as four.
    std::string out;
    for (char c : quoted) {
        if (c == '\\') out += "\\\\";
        else if (c == '%') out += "%%";
        else out += c;
    }
    return out;
}

Status write_file_atomically(const fs::path& target, const std::string& text) {
    std::error_code ec;
    // An existing folder is no error here, so `ec` is set only when the folder really could not be
    // made.
    fs::create_directories(target.parent_path(), ec);
    if (ec) return err("cannot create " + target.parent_path().string() + ": " + support::os_error_text(ec));
    Status written = platform::replace_file_atomically(target, text, {.others_may_read = true});
    if (!written) return err("cannot write " + target.string() + ": " + written.error());
    return ok_status();
}

// Runs `program args...` with stdin and stdout on /dev/null; the exit status 0 is success.
Status run_bounded(const fs::path& program, const std::vector<std::string>& args, std::chrono::milliseconds timeout) {
    const std::string name = program.filename().string();
    auto child = platform::spawn_process({.program = program, .args = args, .working_dir = std::nullopt, .search_path = true, .null_stdio = true});
    if (!child) return err(name + " could not be started: " + child.error());
    auto status = platform::wait_for_process_exit_within(*child, timeout);
    if (!status) return err(name + " could not be waited for: " + status.error());
    // There are two layers of result: the outer one fails when waiting itself failed, the inner
    // one is empty when the time ran out. The child is then killed so that a hung tool is not left
    // behind.
    if (!*status) {
        platform::kill_process(*child);
        return err(name + " did not finish within " + std::to_string(timeout.count()) + " ms");
    }
    if ((*status)->success()) return ok_status();
    // `code` is the exit status when the child exited by itself, and the signal's number
    // otherwise.
    if ((*status)->exited) return err(name + " exited with status " + std::to_string((*status)->code));
    return err(name + " ended by signal " + std::to_string((*status)->code));
}

}  // namespace

Result<XdgSchemeRegistration> default_xdg_scheme_registration(std::string app_name, std::string desktop_file_name) {
    XdgSchemeRegistration r;
    const char* data_home = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // A relative XDG_DATA_HOME is invalid and is ignored, as the base-directory rules say.
    if (data_home && data_home[0] == '/') {
        r.applications_dir = fs::path(data_home) / "applications";
    } else if (home && home[0]) {
        r.applications_dir = fs::path(home) / ".local" / "share" / "applications";
    } else {
        return err("cannot find the user's data folder (neither XDG_DATA_HOME nor HOME is set)");
    }
    std::error_code ec;
    r.program = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return err("cannot find the program's path: " + support::os_error_text(ec));
    r.app_name = std::move(app_name);
    r.desktop_file_name = std::move(desktop_file_name);
    return r;
}

Result<std::string> scheme_handler_entry(const XdgSchemeRegistration& r, const std::vector<std::string>& schemes) {
    const std::string program = r.program.string();
    // A line break in the path would end the Exec line early and turn the rest into a line of its
    // own.
    if (!support::is_valid_utf8(program) || program.find_first_of("\r\n") != std::string::npos) {
        return err("the program path cannot be written into a desktop entry");
    }
    std::string mime;
    // Each type ends with a semicolon, the last one too: the schemes a and b give
    // x-scheme-handler/a;x-scheme-handler/b;
    for (const auto& s : schemes) mime += "x-scheme-handler/" + s + ";";
    std::string text = "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Name=" + r.app_name + "\n";
    // The field code stays outside exec_quoted, which would double its percent sign and make it
    // plain text.
    text += "Exec=" + exec_quoted(program) + " %u\n";
    text += "Terminal=false\n";
    text += "NoDisplay=true\n";
    text += "MimeType=" + mime + "\n";
    return text;
}

Status register_xdg_scheme_handlers(const XdgSchemeRegistration& r, const std::vector<std::string>& schemes) {
    if (schemes.empty()) return ok_status();
    // A slash would place the file outside applications_dir, and the same bare name is passed to
    // xdg-mime below.
    if (r.desktop_file_name.empty() || r.desktop_file_name.find('/') != std::string::npos) {
        return err("invalid desktop entry name");
    }
    const std::string entry = QM_TRY(scheme_handler_entry(r, schemes));
    QM_TRY(write_file_atomically(r.applications_dir / r.desktop_file_name, entry));
    // The runs follow one another and block the caller: three schemes at the default time-out can
    // take up to 30 seconds.
    for (const auto& s : schemes) {
        QM_TRY(run_bounded(r.xdg_mime, {"default", r.desktop_file_name, "x-scheme-handler/" + s}, r.timeout));
    }
    return ok_status();
}

DeepLinkRegistrar make_xdg_deep_link_registrar(std::string app_name, std::string desktop_file_name) {
    return [app_name = std::move(app_name), file = std::move(desktop_file_name)](const std::vector<std::string>& schemes) -> Status {
        auto r = QM_TRY(default_xdg_scheme_registration(app_name, file));
        return register_xdg_scheme_handlers(r, schemes);
    };
}

}  // namespace quillmar::webview
