#pragma once
// The .reg text format Wine keeps its hives in ("WINE REGISTRY Version 2"): key header lines,
// and below each the key's values in Wine's escaped, typed form.
//
//   [Software\\Valve\\Steam] 1700000000
//   "SteamPath"="c:/program files (x86)/steam"
//   "Multi"=hex(7):61,00,00,00,00,00
//   "Count"=dword:0000000a
//
//   std::string path;
//   if (reg_header_path(line, path)) ...           // "software\\valve\\steam"
//   decode_reg_values(body, key);                   // the lines below the header
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/registry.hpp"

namespace quillmar::platform {

// Splits `text` into lines (without "\r\n"), one at a time.
class RegLines {
public:
    explicit RegLines(std::string_view text) : text_(text) {}
    bool next(std::string_view& line);
    // Where the next line starts (the text's size after the last).
    std::size_t pos() const { return pos_ < text_.size() ? pos_ : text_.size(); }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// A key path with "\" between names, each name lower-cased in full Unicode, empty names dropped:
// the form in which key paths are compared.
std::string reg_lower_path(std::string_view path);

// The lower-cased path a key header line ("[" ...) names, in `out`; false when it names none.
bool reg_header_path(std::string_view line, std::string& out);

// Appends the values of the lines of `body` to `key`, in their order; a value this reader cannot
// decode is skipped, the rest still read.
void decode_reg_values(std::string_view body, RegistryKey& key);

}  // namespace quillmar::platform
