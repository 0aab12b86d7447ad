/*
 * Keeps the list of confirmed command lines as one JSON document that is read and written whole
 * through the two callbacks of ConfirmationFile. A lookup parses the text into command lines and
 * searches them for an equal one; an addition reads the list, appends to it and writes all of it
 * back. Both take the same process-wide mutex while they use the file. Parsing is strict: one
 * malformed entry makes the whole document count as damaged.
 */
#include "commands/launch/confirmed_launches.hpp"

#include <algorithm>
#include <mutex>

#include "support/json.hpp"

namespace quillmar::commands::launch {

namespace {

constexpr const char* kDamaged = "the file of confirmed launches is damaged";

// One reader-and-writer at a time: two confirmations at once must not lose one of them.
std::mutex& file_mutex() {
    static std::mutex m;
    return m;
}

// The pointer returned points into `object` and is valid only while that lives unchanged; null
// covers both a missing member and one that is not a string.
const Json* text_member(const Json& object, const char* name) {
    auto it = object.find(name);
    return it != object.end() && it->is_string() ? &*it : nullptr;
}

std::optional<LocalCommandLine> line_from_json(const Json& v) {
    if (!v.is_object()) return std::nullopt;
    const Json* program = text_member(v, "program");
    auto dir = v.find("workingDir");
    auto args = v.find("args");
    // workingDir must be present even when there is no folder, as line_to_json writes null for
    // that. An entry without the member is malformed.
    if (!program || dir == v.end() || !(dir->is_null() || dir->is_string()) || args == v.end() || !args->is_array()) {
        return std::nullopt;
    }
    LocalCommandLine line;
    line.program = program->get<std::string>();
    if (dir->is_string()) line.working_dir = dir->get<std::string>();
    for (const Json& a : *args) {
        if (!a.is_string()) return std::nullopt;
        line.args.push_back(a.get<std::string>());
    }
    return line;
}

OrderedJson line_to_json(const LocalCommandLine& line) {
    OrderedJson v;
    v["program"] = line.program;
    v["workingDir"] = line.working_dir ? OrderedJson(*line.working_dir) : OrderedJson(nullptr);
    v["args"] = line.args;
    return v;
}

// The caller must hold file_mutex. The mutex is not recursive, so remember_confirmed, which
// already holds it, calls this and not read_confirmed.
Result<std::vector<LocalCommandLine>> read_unlocked(const ConfirmationFile& file) {
    if (!file.read) return std::vector<LocalCommandLine>{};  // no file to keep them in: none
    std::optional<std::string> plain = QM_TRY(file.read());
    if (!plain) return std::vector<LocalCommandLine>{};
    Result<Json> parsed = support::parse_json_bounded(*plain);
    if (!parsed || !parsed->is_object()) return err(kDamaged);
    auto list = parsed->find("confirmed");
    if (list == parsed->end() || !list->is_array()) return err(kDamaged);
    std::vector<LocalCommandLine> out;
    for (const Json& v : *list) {
        std::optional<LocalCommandLine> line = line_from_json(v);
        if (!line) return err(kDamaged);
        out.push_back(std::move(*line));
    }
    return out;
}

}  // namespace

Result<std::vector<LocalCommandLine>> read_confirmed(const ConfirmationFile& file) {
    std::lock_guard lock(file_mutex());
    return read_unlocked(file);
}

Result<bool> is_confirmed(const ConfirmationFile& file, const LocalCommandLine& line) {
    std::vector<LocalCommandLine> confirmed = QM_TRY(read_confirmed(file));
    return std::find(confirmed.begin(), confirmed.end(), line) != confirmed.end();
}

Status remember_confirmed(const ConfirmationFile& file, const LocalCommandLine& line) {
    if (!file.write) return err("no file of confirmed launches");
    // Held from the read to the write: if it were released between them, another thread's addition
    // could be overwritten by this older list.
    std::lock_guard lock(file_mutex());
    Result<std::vector<LocalCommandLine>> read = read_unlocked(file);
    std::vector<LocalCommandLine> confirmed = read ? std::move(read).value() : std::vector<LocalCommandLine>{};
    if (std::find(confirmed.begin(), confirmed.end(), line) != confirmed.end()) return ok_status();
    confirmed.push_back(line);
    OrderedJson list = OrderedJson::array();
    for (const LocalCommandLine& l : confirmed) list.push_back(line_to_json(l));
    OrderedJson doc;
    doc["confirmed"] = std::move(list);
    return file.write(support::dump_json(doc));
}

}  // namespace quillmar::commands::launch
