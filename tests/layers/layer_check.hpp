#pragma once
// The layering of src/ as src/README.md's tables give it, checked against the includes: each
// `#include "folder/..."` must name the including file's own module or one its row may use, and
// each `#include <...>` the C++ library or an outside library its row names.
//
//   std::vector<std::string> faults = check_layers("/path/to/src");
//   // "src/commands/oauth/a.cpp:3: #include \"main/b.hpp\": `commands/oauth` may not use `main`"
//   // "src/support/s.cpp:4: #include <sqlite3.h>: `support` may not use SQLite"
//
// A row is "| `folder` (notes) | may use |". Its first cell's first name is the folder; "x/*"
// makes each subfolder of x a module of its own under that row; the names after it that start
// with "folder/" are its backends. The second cell names the folders it may use, each of a row
// above it (so dependencies point down), or says "any module above" (less the names after
// "except") or "everything". The modules of one family never use each other: a row cannot name
// itself. The same cell names the outside libraries the module's files may include, and after
// "in the backends also" those only its backends may.
//
// The libraries are the rows of "| outside library | its headers |": a name, then its headers
// (`x.h` that header, `x/` every header below x). A header without a dot or a slash is the C++
// library's, allowed everywhere; one no library claims is one of "the system's headers", which a
// cell names like a library.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillmar::layers {

inline constexpr const char* kSystemHeaders = "the system's headers";

struct Library {
    std::string name;
    std::vector<std::string> headers;  // "x.h" or "x/"
};

struct LayerTable {
    std::vector<std::string> rows;                         // bottom up: "support", ..., "commands/*", "main"
    std::map<std::string, std::set<std::string>> may_use;  // row -> rows
    std::vector<Library> libraries;
    std::map<std::string, std::set<std::string>> libraries_of;          // row -> library names
    std::map<std::string, std::vector<std::string>> backends;           // row -> "platform/linux", ...
    std::map<std::string, std::set<std::string>> backend_libraries_of;  // row -> names for the backends only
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

// The rows of the Markdown table under the header line `header`, split at the first '|' after the
// leading one: {first cell, the rest}.
inline std::vector<std::pair<std::string, std::string>> table_rows(const std::string& text,
                                                                   const std::regex& header) {
    static const std::regex kRule(R"(\|[\s:|-]*)");
    std::vector<std::pair<std::string, std::string>> rows;
    std::istringstream in(text);
    std::string line;
    bool in_table = false;
    while (std::getline(in, line)) {
        const std::string l(trimmed(line));
        if (!in_table) {
            in_table = std::regex_match(l, header);
            continue;
        }
        if (l.empty() || l.front() != '|') break;
        if (std::regex_match(l, kRule)) continue;
        const std::size_t mid = l.find('|', 1);
        if (mid == std::string::npos) continue;
        rows.emplace_back(l.substr(1, mid - 1), l.substr(mid + 1));
    }
    return rows;
}

inline std::vector<Library> parse_library_table(const std::string& readme) {
    static const std::regex kHeader(R"(\|\s*outside library\s*\|\s*its headers\s*\|)");
    std::vector<Library> out;
    for (const auto& [name, headers] : table_rows(readme, kHeader)) {
        out.push_back({std::string(trimmed(name)), backticked(headers)});
    }
    return out;
}

// The library names (and "the system's headers") that `text` mentions as words of their own.
inline std::set<std::string> libraries_named(std::string_view text, const std::vector<Library>& libraries) {
    auto word_char = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; };
    auto named = [&](std::string_view name) {
        for (std::size_t at = text.find(name); at != std::string_view::npos; at = text.find(name, at + 1)) {
            const std::size_t end = at + name.size();
            const bool starts = at == 0 || !word_char(text[at - 1]);
            if (starts && (end == text.size() || !word_char(text[end]))) return true;
        }
        return false;
    };
    std::set<std::string> out;
    for (const Library& l : libraries) {
        if (named(l.name)) out.insert(l.name);
    }
    if (named(kSystemHeaders)) out.insert(kSystemHeaders);
    return out;
}

// The tables under the headers "| folder | may use |" and "| outside library | its headers |";
// faults are appended to `faults`.
inline LayerTable parse_layer_table(const std::string& readme, std::vector<std::string>& faults) {
    LayerTable table;
    table.libraries = parse_library_table(readme);
    static const std::regex kHeader(R"(\|\s*folder\s*\|\s*may use\s*\|)");
    static const std::string kBackendsAlso = "in the backends also";
    for (const auto& [first, second] : table_rows(readme, kHeader)) {
        const std::string l = "|" + first + "|" + second;
        const std::vector<std::string> names = backticked(first);
        const std::string_view cell = second;
        const std::size_t backend_part = cell.find(kBackendsAlso);
        const std::string_view uses = cell.substr(0, backend_part);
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
        table.libraries_of[row] = libraries_named(uses, table.libraries);
        if (backend_part != std::string_view::npos) {
            table.backend_libraries_of[row] = libraries_named(cell.substr(backend_part), table.libraries);
        }
        for (std::size_t i = 1; i < names.size(); ++i) {
            if (names[i].starts_with(row + "/")) table.backends[row].push_back(names[i]);
        }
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

// What `map` holds for `key`, or an empty value.
template <class Value>
const Value& entry_of(const std::map<std::string, Value>& map, const std::string& key) {
    static const Value kNone{};
    const auto it = map.find(key);
    return it == map.end() ? kNone : it->second;
}

// The library whose headers hold `header`, or "the system's headers".
inline std::string library_of(const std::vector<Library>& libraries, const std::string& header) {
    for (const Library& l : libraries) {
        for (const std::string& h : l.headers) {
            if (h.ends_with('/') ? header.starts_with(h) : header == h) return l.name;
        }
    }
    return kSystemHeaders;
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
        for (const std::string& backend : entry_of(table.backends, row)) {
            if (!fs::is_directory(src / backend)) {
                faults.push_back("src/README.md: `" + backend + "` is no folder of src/");
            }
        }
    }

    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(src)) {
        if (!e.is_regular_file() || !is_source_file(e.path())) continue;
        files.push_back(e.path().lexically_relative(src).generic_string());
    }
    std::sort(files.begin(), files.end());

    const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    const std::regex outside(R"re(^\s*#\s*include\s*<([^>]+)>)re");
    for (const std::string& file : files) {
        const std::optional<Module> from = module_of(table, file);
        if (!from) {
            faults.push_back("src/" + file + ": in no folder of the table of src/README.md");
            continue;
        }
        // The outside libraries this file may include: its row's, and its backend's too.
        std::string user = from->name;
        std::set<std::string> libraries = table.libraries_of.at(from->row);
        for (const std::string& backend : entry_of(table.backends, from->row)) {
            if (!file.starts_with(backend + "/")) continue;
            user = backend;
            const std::set<std::string>& more = entry_of(table.backend_libraries_of, from->row);
            libraries.insert(more.begin(), more.end());
        }
        std::ifstream in(src / file);
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            std::smatch m;
            if (std::regex_search(line, m, outside)) {
                const std::string header = m[1];
                if (header.find_first_of("./") == std::string::npos) continue;  // the C++ library
                const std::string library = library_of(table.libraries, header);
                if (!libraries.contains(library)) {
                    faults.push_back("src/" + file + ":" + std::to_string(n) + ": #include <" + header + ">: `" + user +
                                     "` may not use " + library);
                }
                continue;
            }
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
