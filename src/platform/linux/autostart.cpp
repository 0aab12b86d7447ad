/*
 * Registers the program to start at login by writing a desktop entry into the user's autostart
 * folder. The functions handed out by system_autostart_ops work on a key that is just that folder:
 * open_key finds and creates it, and set_value and delete_value write or remove the one entry file
 * in it. The entry's text is built in full before the file is touched, so a path that cannot be
 * quoted leaves an existing entry as it was.
 */
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "platform/atomic_file.hpp"
#include "platform/autostart.hpp"
#include "platform/linux/autostart_entry.hpp"
#include "platform/linux/exe_link.hpp"
#include "support/os_error.hpp"
#include "support/text.hpp"

namespace quillmar::platform {

// Works byte by byte, so /opt/a$b%c becomes "/opt/a\\$b%%c", and a single backslash becomes four.
Result<std::string> desktop_exec_quote(std::string_view arg) {
    std::string out = "\"";
    for (char c : arg) {
        switch (c) {
            case '\n':
            case '\r':
                return err("the path holds a line break, which an autostart entry cannot hold");
            case '"':
            case '`':
            case '$':
                // Quoting level: backslash before the character; string level: that backslash doubled.
                out += "\\\\";
                out += c;
                break;
            case '\\':
                out += "\\\\\\\\";
                break;
            case '%':
                out += "%%";
                break;
            default:
                out += c;
        }
    }
    out += '"';
    return out;
}

Result<std::string> autostart_entry_text(std::string_view executable) {
    std::string exec = QM_TRY(desktop_exec_quote(executable));
    return "[Desktop Entry]\nType=Application\nName=" + std::string(kAutostartName) + "\nExec=" + exec + " " +
           std::string(kAutostartFlag) + "\n";
}

// The password database is asked only when HOME is unset or not absolute; with no absolute home
// there either, the result is an error.
Result<std::filesystem::path> autostart_dir() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
        return std::filesystem::path(xdg) / "autostart";
    }
    std::string home;
    if (const char* h = std::getenv("HOME"); h && h[0] == '/') {
        home = h;
    } else if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') {
        home = pw->pw_dir;
    } else {
        return err("the user's configuration folder cannot be found");
    }
    return std::filesystem::path(home) / ".config" / "autostart";
}

namespace {

std::filesystem::path entry_path(const AutostartKey& key) {
    return key.location / (std::string(kAutostartName) + ".desktop");
}


// Creates the folder along with its missing parents, since set_value needs it to exist; one
// already there is no error.
Result<AutostartKey> open_key() {
    std::filesystem::path dir = QM_TRY(autostart_dir());
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return err(support::os_error_text(ec));
    return AutostartKey{dir};
}

Status set_value(const AutostartKey& key, const std::string& executable) {
    std::string text = QM_TRY(autostart_entry_text(executable));
    return replace_file_atomically(entry_path(key), text);
}

// True when an entry was removed, false when there was none, so removing twice is no error.
Result<bool> delete_value(const AutostartKey& key) {
    if (::unlink(entry_path(key).c_str()) == 0) return true;
    if (errno == ENOENT) return false;
    return err(support::last_os_error_text());
}

// Goes through the link helper so that the entry still names a usable path after the running
// program's file was replaced.
Result<std::string> executable_path() { return program_path_from_exe_link("/proc/self/exe"); }

}  // namespace

AutostartOps system_autostart_ops() {
    return AutostartOps{.open_key = open_key,
                        .set_value = set_value,
                        .delete_value = delete_value,
                        .executable_path = executable_path};
}

}  // namespace quillmar::platform
