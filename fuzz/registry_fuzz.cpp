// The .reg hive reader. Two modes, chosen by the first byte: the input is a hive file as is
// (nothing may crash, every key found opens), or it describes one key with typed values that
// are written the way Wine writes them and must read back exactly.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_check.hpp"
#include "platform/registry.hpp"
#include "support/text.hpp"

using namespace quillmar;
using platform::Registry;
using platform::RegistryHive;

namespace {

// Wine's escaping of key and value names and string data.
std::string escape(std::string_view utf8) {
    std::string out;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t start = pos;
        const char32_t cp = support::decode_utf8_at(utf8, pos);
        if (cp < 0x20 || cp == 0x7f) {
            char buf[8];
            // Four digits are written for each control character, so a newline becomes \x000a and
            // a hex digit after it in the text cannot be taken for part of the escape.
            std::snprintf(buf, sizeof buf, "\\x%04x", static_cast<unsigned>(cp));
            out += buf;
        } else if (cp == '\\' || cp == '"' || cp == '[' || cp == ']') {
            // A bare quote would end the string, and a bare bracket could end the key header
            // early.
            out += '\\';
            out += static_cast<char>(cp);
        } else {
            out.append(utf8.substr(start, pos - start));
        }
    }
    return out;
}

std::string hex_list(std::string_view bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned char>(bytes[i]));
        // Lines break after 16 bytes: the 17th is preceded by a comma, a backslash, a newline and
        // two spaces, which the reader has to join again. Empty input gives an empty list.
        if (i) out += (i % 16 == 0) ? ",\\\n  " : ",";
        out += buf;
    }
    return out;
}

// Valid UTF-8 without NUL (a string value's text ends at its first NUL).
std::string clean_text(std::string s) {
    // Invalid bytes are replaced first, so escape and utf16le, which both decode the result, see
    // the same characters.
    s = support::utf8_lossy(s);
    std::erase(s, '\0');
    return s;
}

std::string utf16le(std::string_view utf8) {
    std::string out;
    std::size_t pos = 0;
    auto unit = [&](unsigned u) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    };
    while (pos < utf8.size()) {
        char32_t cp = support::decode_utf8_at(utf8, pos);
        // Characters above U+FFFF become a surrogate pair: U+1F600 leaves 0xF600, which gives the
        // units 0xD83D and 0xDE00, stored as the bytes 3D D8 00 DE.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        } else {
            unit(cp);
        }
    }
    return out;
}

struct Expected {
    std::string name;
    std::uint32_t type;
    std::string data;
};

void structured(FuzzedDataProvider& fdp, const std::filesystem::path& file) {
    // Key path: non-empty components without a separator.
    std::vector<std::string> parts;
    const int depth = fdp.ConsumeIntegralInRange(1, 4);
    for (int i = 0; i < depth; ++i) {
        std::string c = clean_text(fdp.ConsumeRandomLengthString(16));
        // A backslash inside a component would split it in two, and an empty component would leave
        // nothing between two separators, so "k" takes its place.
        std::erase(c, '\\');
        parts.push_back(c.empty() ? "k" : c);
    }
    std::string key_path, key_written;
    for (const auto& p : parts) {
        // The path is built twice: open_key takes plain names with a single backslash between
        // them, the file header escaped names with a doubled one.
        key_path += (key_path.empty() ? "" : "\\") + p;
        key_written += (key_written.empty() ? "" : "\\\\") + escape(p);
    }
    std::string hive = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n[" + key_written +
                       "] 1700000000\n#time=1d9\n";
    std::vector<Expected> expected;
    const int count = fdp.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < count; ++i) {
        // A distinct prefix keeps names apart under case folding.
        std::string name = "v" + std::to_string(i) + "_" + clean_text(fdp.ConsumeRandomLengthString(12));
        std::string line = "\"" + escape(name) + "\"=";
        std::string payload = fdp.ConsumeRandomLengthString(64);
        switch (fdp.ConsumeIntegralInRange(0, 4)) {
            case 0: {
                payload = clean_text(payload);
                line += "\"" + escape(payload) + "\"";
                // The stored data ends with a two-byte terminator: "A" is expected as 41 00 00 00.
                expected.push_back({name, platform::kRegSz, utf16le(payload) + std::string(2, '\0')});
                break;
            }
            case 1: {
                payload = clean_text(payload);
                line += "str(2):\"" + escape(payload) + "\"";
                expected.push_back({name, platform::kRegExpandSz, utf16le(payload) + std::string(2, '\0')});
                break;
            }
            case 2: {
                const std::uint32_t n = fdp.ConsumeIntegral<std::uint32_t>();
                char buf[16];
                std::snprintf(buf, sizeof buf, "dword:%08x", n);
                line += buf;
                std::string bytes;
                // The text shows the number high digit first, the data holds it low byte first:
                // dword:0000012c must read back as 2C 01 00 00.
                for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<char>((n >> (8 * b)) & 0xFF));
                expected.push_back({name, platform::kRegDword, bytes});
                break;
            }
            case 3:
                line += "hex:" + hex_list(payload);
                expected.push_back({name, platform::kRegBinary, payload});
                break;
            default:
                line += "hex(7):" + hex_list(payload);
                expected.push_back({name, platform::kRegMultiSz, payload});
                break;
        }
        hive += line + "\n";
    }
    // A second key follows, so the value count below also shows that the reader ends the first key
    // at the next header.
    hive += "\n[Other\\\\Key] 1700000000\n\"x\"=\"y\"\n";
    fuzz::write_file(file, hive);

    Registry reg({}, file);
    const platform::RegistryKey* key = reg.open_key(RegistryHive::local_machine, key_path);
    QM_FUZZ_CHECK(key != nullptr);
    QM_FUZZ_CHECK(key->values.size() == expected.size());
    // Values must come back in file order, and a lookup by name must return the very same entry,
    // hence the address comparison.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const platform::RegistryValue& v = key->values[i];
        QM_FUZZ_CHECK(v.name == expected[i].name);
        QM_FUZZ_CHECK(v.type == expected[i].type);
        QM_FUZZ_CHECK(v.data == expected[i].data);
        QM_FUZZ_CHECK(key->value(expected[i].name) == &v);
    }
}

void raw(std::string_view text, const std::filesystem::path& file) {
    fuzz::write_file(file, text);
    Registry reg(file, file);
    // Open whatever the headers name, in both hives and all views.
    std::size_t pos = 0;
    int opened = 0;
    // The cap of 64 headers bounds the work per input, as each header is opened four times, in two
    // views of two hives.
    while (pos < text.size() && opened < 64) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        if (line.starts_with('[')) {
            // From "[ab]" this takes "ab", the bracket's position 3 minus 1 being the length;
            // without a closing bracket the rest of the line is the name.
            std::string name(line.substr(1, line.find(']') == std::string_view::npos ? std::string_view::npos : line.find(']') - 1));
            // Each doubled backslash becomes one; the search goes on after the one that is kept,
            // so four become two.
            for (std::size_t at = name.find("\\\\"); at != std::string::npos; at = name.find("\\\\", at + 1)) {
                name.erase(at, 1);
            }
            for (auto view : {platform::RegistryView::unspecified, platform::RegistryView::wow64_32}) {
                for (auto hive : {RegistryHive::current_user, RegistryHive::local_machine}) {
                    if (const platform::RegistryKey* k = reg.open_key(hive, name, view)) {
                        for (const auto& v : k->values) (void)platform::registry_value_text(v);
                    }
                }
            }
            ++opened;
        }
        pos = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Without a first byte there is no mode to read, and size - 1 below would wrap.
    if (size == 0) return 0;
    const std::filesystem::path file = fuzz::scratch_dir() / "system.reg";
    // The low bit picks the mode, so an input starting with 0x31 is structured and one starting
    // with 0x30 is raw.
    if (data[0] & 1) {
        FuzzedDataProvider fdp(data + 1, size - 1);
        structured(fdp, file);
    } else {
        raw(fuzz::text(data + 1, size - 1), file);
    }
    return 0;
}
