#pragma once
// The layering of src/ as src/README.md's table gives it, checked against the includes: each
// `#include "folder/..."` must name the including file's own module or one its row may use.
//
//   std::vector<std::string> faults = check_layers("/path/to/src");
//   // "src/commands/oauth/a.cpp:3: #include \"main/b.hpp\": `commands/oauth` may not use `main`"
//
// A row is "| `folder` (notes) | may use |". Its first cell's first name is the folder; "x/*"
// makes each subfolder of x a module of its own under that row. The second cell names the
// folders it may use, each of a row above it (so dependencies point down), or says "any module
// above" (less the names after "except") or "everything". The modules of one family never use
// each other: a row cannot name itself.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace quillmar::layers {

struct LayerTable {
    std::vector<std::string> rows;                         // bottom up: "support", ..., "commands/*", "main"
    std::map<std::string, std::set<std::string>> may_use;  // row -> rows
};

inline std::vector<std::string> backticked(std::string_view text) {
    std::vector<std::string> out;
    for (std::size_t at = text.find('`'); at != std::string_view::npos; at = text.find('`', at)) {
        const std::size_t end = text.find('`', at + 1);
        if (end == std::string_view::npos) break;
        out.emplace_back(text.substr(at + 1, end - at - 1));
        at = end + 1;
    }
    return out;
}

inline std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The table under the header "| folder | may use |"; faults are appended to `faults`.
inline LayerTable parse_layer_table(const std::string& readme, std::vector<std::string>& faults) {
    LayerTable table;
    static const std::regex kHeader(R"(\|\s*folder\s*\|\s*may use\s*\|)");
    static const std::regex kRule(R"(\|[\s:|-]*)");
    std::istringstream in(readme);
    std::string line;
    bool in_table = false;
    while (std::getline(in, line)) {
        const std::string l(trimmed(line));
        if (!in_table) {
            in_table = std::regex_match(l, kHeader);
            continue;
        }
        if (l.empty() || l.front() != '|') break;
        if (std::regex_match(l, kRule)) continue;
        const std::size_t mid = l.find('|', 1);
        if (mid == std::string::npos) continue;
        const std::vector<std::string> names = backticked(std::string_view(l).substr(1, mid - 1));
        const std::string_view uses = std::string_view(l).substr(mid + 1);
        if (names.empty()) {
            faults.push_back("src/README.md: a row names no folder: " + l);
            continue;
        }
        const std::string& row = names.front();
        std::set<std::string> allowed;
        if (trimmed(uses).starts_with("everything")) {
            allowed.insert(table.rows.begin(), table.rows.end());
        } else if (uses.find("any module above") != std::string_view::npos) {
            allowed.insert(table.rows.begin(), table.rows.end());
            const std::size_t except = uses.find("except");
            if (except != std::string_view::npos) {
                const std::string_view rest = uses.substr(except);
                for (const std::string& n : backticked(rest.substr(0, rest.find(';')))) allowed.erase(n);
            }
        } else {
            for (const std::string& n : backticked(uses)) {
                if (std::find(table.rows.begin(), table.rows.end(), n) == table.rows.end()) {
                    faults.push_back("src/README.md: `" + row + "` may use only the rows above it, not `" + n + "`");
                    continue;
                }
                allowed.insert(n);
            }
        }
        table.rows.push_back(row);
        table.may_use[row] = std::move(allowed);
    }
    if (table.rows.empty()) faults.push_back("src/README.md: no table \"| folder | may use |\"");
    return table;
}

// The module of a path below src/ ("commands/launch/x.cpp" -> "commands/launch") and its row
// ("commands/*"); none when no row covers it.
struct Module {
    std::string name;
    std::string row;
};

inline std::optional<Module> module_of(const LayerTable& table, std::string_view path) {
    const std::size_t slash = path.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string top(path.substr(0, slash));
    if (table.may_use.contains(top)) return Module{top, top};
    if (table.may_use.contains(top + "/*")) {
        const std::string_view rest = path.substr(slash + 1);
        const std::size_t next = rest.find('/');
        if (next == std::string_view::npos) return std::nullopt;  // a file beside the family's folders
        return Module{top + "/" + std::string(rest.substr(0, next)), top + "/*"};
    }
    return std::nullopt;
}

inline bool is_source_file(const std::filesystem::path& p) {
    static const std::set<std::string> kExtensions = {".c", ".cc", ".cpp", ".cxx", ".h",
                                                      ".hh", ".hpp", ".hxx", ".inc", ".ipp"};
    return kExtensions.contains(p.extension().string());
}

// Every fault of the tree at `src` (its README.md and its sources), one line each.
inline std::vector<std::string> check_layers(const std::filesystem::path& src) {
    namespace fs = std::filesystem;
    std::vector<std::string> faults;
    std::ifstream readme_file(src / "README.md");
    if (!readme_file) return {"src/README.md: missing"};
    const std::string readme((std::istreambuf_iterator<char>(readme_file)), std::istreambuf_iterator<char>());
    const LayerTable table = parse_layer_table(readme, faults);
    if (table.rows.empty()) return faults;

    for (const std::string& row : table.rows) {
        const std::string folder = row.ends_with("/*") ? row.substr(0, row.size() - 2) : row;
        if (!fs::is_directory(src / folder)) faults.push_back("src/README.md: `" + row + "` is no folder of src/");
    }

    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(src)) {
        if (!e.is_regular_file() || !is_source_file(e.path())) continue;
        files.push_back(e.path().lexically_relative(src).generic_string());
    }
    std::sort(files.begin(), files.end());

    const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    for (const std::string& file : files) {
        const std::optional<Module> from = module_of(table, file);
        if (!from) {
            faults.push_back("src/" + file + ": in no folder of the table of src/README.md");
            continue;
        }
        std::ifstream in(src / file);
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            std::smatch m;
            if (!std::regex_search(line, m, include)) continue;
            const std::string target = m[1];
            const std::string where = "src/" + file + ":" + std::to_string(n) + ": #include \"" + target + "\": ";
            const std::optional<Module> to = module_of(table, target);
            if (!to) {
                faults.push_back(where + "in no folder of the table (includes start with their folder)");
            } else if (to->name != from->name && !table.may_use.at(from->row).contains(to->row)) {
                faults.push_back(where + "`" + from->name + "` may not use `" + to->name + "`");
            }
        }
    }
    return faults;
}

}  // namespace quillmar::layers
