/*
 * Looks values up by case-folded name and turns their raw UTF-16LE bytes into UTF-8, going through
 * whole code points so that surrogate pairs are joined before encoding.
 */
#include "platform/registry.hpp"

#include "support/normalize_exe_path.hpp"
#include "support/text.hpp"

namespace quillmar::platform {

// The first match in stored order wins; the pointer aims into `values` and dangles once that
// vector reallocates.
const RegistryValue* RegistryKey::value(std::string_view name) const {
    const std::string wanted = support::lower_case_full(name);
    for (const RegistryValue& v : values) {
        if (support::lower_case_full(v.name) == wanted) return &v;
    }
    return nullptr;
}

namespace {

// UTF-16LE to UTF-8; an unpaired surrogate becomes U+FFFD, an odd last byte is ignored.
std::u32string decode_utf16le(std::string_view bytes) {
    std::u32string out;
    const std::size_t units = bytes.size() / 2;
    auto unit = [&](std::size_t i) {
        // Without the unsigned casts, a byte such as 0xE9 could sign-extend and overwrite the high
        // half.
        return static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    };
    for (std::size_t i = 0; i < units; ++i) {
        const char16_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            const char16_t lo = unit(i + 1);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
                out.push_back(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (lo - 0xDC00));
                ++i;
                continue;
            }
        }
        out.push_back(u >= 0xD800 && u <= 0xDFFF ? U'\uFFFD' : static_cast<char32_t>(u));
    }
    return out;
}

}  // namespace

std::optional<std::string> registry_value_text(const RegistryValue& value) {
    if (value.type != kRegSz && value.type != kRegExpandSz && value.type != kRegMultiSz) return std::nullopt;
    std::u32string cps = decode_utf16le(value.data);
    while (!cps.empty() && cps.back() == U'\0') cps.pop_back();
    std::string out;
    for (char32_t cp : cps) {
        // Trailing NULs are already gone, so "a\0b\0\0" becomes "a\nb" with no final newline;
        // other types keep inner NULs.
        if (cp == U'\0' && value.type == kRegMultiSz) cp = U'\n';
        support::append_utf8(out, cp);
    }
    return out;
}

}  // namespace quillmar::platform
