/*
 * Builds a form body from name and value pairs. Each side goes through the component encoder byte
 * by byte, and the raw "=" and "&" are added outside it, so those inside a name or value come out
 * escaped.
 */
#include "support/url_form.hpp"

namespace quillmar::support {

namespace {
bool kept_as_is(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' ||
           c == '-' || c == '.' || c == '_';
}
}  // namespace

std::string form_urlencode_component(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        // A plain char may be negative, and c >> 4 would then index outside kHex.
        const auto c = static_cast<unsigned char>(ch);
        if (kept_as_is(c)) {
            out.push_back(ch);
        } else if (c == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    return out;
}

std::string form_urlencode(const FormPairs& pairs) {
    std::string out;
    for (const auto& [name, value] : pairs) {
        // An earlier pair leaves at least "=", so {"", ""} then {"a", "b"} gives "=&a=b".
        if (!out.empty()) out.push_back('&');
        out += form_urlencode_component(name);
        out.push_back('=');
        out += form_urlencode_component(value);
    }
    return out;
}

}  // namespace quillmar::support
