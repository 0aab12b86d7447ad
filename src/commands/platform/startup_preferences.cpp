/*
 * Keeps the two startup choices in a JSON file and brings the system's autostart entry into line
 * with the first of them. Loading reads the whole file and streams it through a SAX reader that
 * accepts one exact shape; a failure at any step ends in the default values. Saving adjusts the
 * pair, changes the autostart entry and then replaces the file, so a refused entry leaves the file
 * as it was. Nothing is cached: each load reads the disk again.
 */
#include "commands/platform/startup_preferences.hpp"


#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

#include "app_data/app_data_root.hpp"
#include "platform/app_data_dir.hpp"
#include "platform/atomic_file.hpp"
#include "support/contains_nul.hpp"
#include "support/os_error.hpp"
#include "support/text.hpp"

namespace quillmar::commands::platform_commands {

namespace {

// Reads the two members of one top-level object; anything else at the top level, a repeated
// member or a non-boolean value of either member stops the parse.
class PreferencesReader : public nlohmann::json_sax<Json> {
public:
    bool null() override { return value_is_ok(); }
    bool boolean(bool v) override {
        // pending_ is set only between a watched key of the outermost object and its value;
        // clearing it ends the wait.
        if (depth_ == 1 && pending_) {
            *pending_ = v;
            pending_ = nullptr;
            return true;
        }
        return value_is_ok();
    }
    bool number_integer(number_integer_t) override { return value_is_ok(); }
    bool number_unsigned(number_unsigned_t) override { return value_is_ok(); }
    bool number_float(number_float_t, const string_t&) override { return value_is_ok(); }
    bool string(string_t&) override { return value_is_ok(); }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override {
        if (depth_ == 0) {
            depth_ = 1;
            return true;
        }
        // A watched member may not hold an object, so {"launchOnStartup":{}} stops here.
        if (!value_is_ok()) return false;
        ++depth_;
        return true;
    }
    bool key(string_t& k) override {
        // Keys of nested objects are let through unread: in {"x":[{"launchOnStartup":1}]} the
        // inner key comes at depth 3 and touches no slot.
        if (depth_ != 1) return true;
        std::optional<bool>* slot = nullptr;
        if (k == "launchOnStartup") slot = &launch_;
        if (k == "startMinimized") slot = &minimized_;
        if (slot && slot->has_value()) return false;
        // Null for an unwatched name, which lets its value be of any JSON type.
        pending_ = slot;
        return true;
    }
    bool end_object() override {
        --depth_;
        return true;
    }
    bool start_array(std::size_t) override {
        // Unlike start_object, this refuses depth 0, as the text has to be an object.
        if (depth_ == 0 || !value_is_ok()) return false;
        ++depth_;
        return true;
    }
    bool end_array() override {
        --depth_;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

    std::optional<StartupPreferences> result() const {
        // A well-formed object that lacks one member counts as unreadable as a whole, rather than
        // taking a default for that member alone.
        if (!launch_ || !minimized_) return std::nullopt;
        return StartupPreferences{.launch_on_startup = *launch_, .start_minimized = *minimized_};
    }

private:
    // A value other than a boolean is fine only where it belongs to some other member.
    bool value_is_ok() {
        // Depth 0 here means a bare value such as `true` as the whole text.
        if (depth_ == 0) return false;
        if (depth_ == 1 && pending_) return false;
        return true;
    }

    // Open objects and arrays: 1 directly inside the outermost object.
    int depth_ = 0;
    std::optional<bool> launch_;
    std::optional<bool> minimized_;
    // Leads to launch_ or minimized_ of this same reader while its value is awaited.
    std::optional<bool>* pending_ = nullptr;
};


}  // namespace

Result<std::filesystem::path> startup_preferences_path() {
    std::filesystem::path root = QM_TRY(app_data::resolve_app_data_root());
    std::filesystem::path dir = root / "settings";
    if (Status s = platform::create_private_dir_all(dir, root); !s) {
        return err("Could not create settings directory: " + s.error());
    }
    return dir / std::string(kStartupPreferencesFile);
}

std::optional<StartupPreferences> parse_startup_preferences(std::string_view bytes) {
    if (!support::is_valid_utf8(bytes)) return std::nullopt;
    // The JSON reader would skip a byte-order mark; a JSON text never starts with one.
    if (support::starts_with(bytes, "\xEF\xBB\xBF")) return std::nullopt;
    // The reader would take a NUL byte as the end of the text; JSON has no place for one.
    if (support::contains_nul(bytes)) return std::nullopt;
    PreferencesReader reader;
    // The last argument makes the parse strict, so text after the closing brace is refused.
    if (!Json::sax_parse(bytes, &reader, nlohmann::detail::input_format_t::json, true)) return std::nullopt;
    return reader.result();
}

StartupPreferences load_startup_preferences() {
    auto path = startup_preferences_path();
    if (!path) return {};
    std::ifstream in(*path, std::ios::binary);
    if (!in) return {};
    std::ostringstream buf;
    buf << in.rdbuf();
    // An empty file passes this check; its empty text then fails the parse and gives the defaults.
    if (in.bad()) return {};
    return parse_startup_preferences(buf.str()).value_or(StartupPreferences{});
}

std::string startup_preferences_text(const StartupPreferences& prefs) {
    auto b = [](bool v) { return v ? "true" : "false"; };
    return std::string("{\n  \"launchOnStartup\": ") + b(prefs.launch_on_startup) + ",\n  \"startMinimized\": " +
           b(prefs.start_minimized) + "\n}";
}

Status save_startup_preferences(const StartupPreferences& prefs) {
    std::filesystem::path path = QM_TRY(startup_preferences_path());
    Status s = platform::replace_file_atomically(path, startup_preferences_text(prefs));
    if (!s) return err("Could not save startup preferences: " + s.error());
    return {};
}

Status set_autostart(bool enabled, const platform::AutostartOps& ops) {
    auto key = ops.open_key();
    if (!key) return err("Could not open autostart registry key: " + key.error());
    if (enabled) {
        // Looked up only when enabling, so that a path that cannot be read does not stop the entry
        // from being removed.
        auto exe = ops.executable_path();
        if (!exe) return err("Could not read application path: " + exe.error());
        Status s = ops.set_value(*key, *exe);
        if (!s) return err("Could not enable autostart: " + s.error());
        return {};
    }
    // An entry that is not there is already what was asked for; any other failure would leave
    // the program starting at sign-in while the file says it does not.
    auto removed = ops.delete_value(*key);
    if (!removed) return err("Could not disable autostart: " + removed.error());
    return {};
}

Result<StartupPreferences> set_startup_preferences(StartupPreferences prefs,
                                                   const platform::AutostartOps& ops) {
    // Starting with the system implies starting minimized: {true, false} is stored as {true,
    // true}, while {false, false} stays.
    StartupPreferences stored{.launch_on_startup = prefs.launch_on_startup,
                              .start_minimized = prefs.start_minimized || prefs.launch_on_startup};
    QM_TRY(set_autostart(stored.launch_on_startup, ops));
    QM_TRY(save_startup_preferences(stored));
    // The adjusted pair, which can differ from the one passed in.
    return stored;
}

OrderedJson to_json(const StartupPreferences& prefs) {
    OrderedJson j = OrderedJson::object();
    j["launchOnStartup"] = prefs.launch_on_startup;
    j["startMinimized"] = prefs.start_minimized;
    return j;
}

}  // namespace quillmar::commands::platform_commands
