#include "support/base64.hpp"

#include <array>

namespace quillmar::support {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int symbol_value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

std::string invalid_symbol(unsigned char c, std::size_t offset) {
    return "Invalid symbol " + std::to_string(c) + ", offset " + std::to_string(offset) + ".";
}
}  // namespace

std::string base64_encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    for (; i + 3 <= bytes.size(); i += 3) {
        unsigned v = (b(i) << 16) | (b(i + 1) << 8) | b(i + 2);
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
        out.push_back(kAlphabet[v & 63]);
    }
    std::size_t rest = bytes.size() - i;
    if (rest == 1) {
        unsigned v = b(i) << 16;
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.append("==");
    } else if (rest == 2) {
        unsigned v = (b(i) << 16) | (b(i + 1) << 8);
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
        out.push_back('=');
    }
    return out;
}

Result<std::string> base64_decode(std::string_view text) {
    // Symbols run up to the first "=", which must start the padding.
    std::size_t symbols = text.find('=');
    if (symbols == std::string_view::npos) symbols = text.size();
    for (std::size_t i = 0; i < symbols; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (symbol_value(c) < 0) return err(invalid_symbol(c, i));
    }
    std::size_t pad = text.size() - symbols;
    for (std::size_t i = symbols; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c != '=') {
            // A symbol after padding: the padding stood where none may.
            if (symbol_value(c) >= 0) return err(invalid_symbol('=', symbols));
            return err(invalid_symbol(c, i));
        }
    }
    std::size_t tail = symbols % 4;
    if (tail == 1) return err("Invalid input length: " + std::to_string(symbols));
    std::size_t needed = tail == 0 ? 0 : 4 - tail;
    if (pad > needed) return err(invalid_symbol('=', symbols + needed));
    if (pad < needed) return err("Invalid padding");

    std::string out;
    out.reserve(symbols / 4 * 3 + 2);
    std::size_t i = 0;
    for (; i + 4 <= symbols; i += 4) {
        unsigned v = 0;
        for (int k = 0; k < 4; ++k) v = (v << 6) | symbol_value(static_cast<unsigned char>(text[i + k]));
        out.push_back(static_cast<char>(v >> 16));
        out.push_back(static_cast<char>((v >> 8) & 0xFF));
        out.push_back(static_cast<char>(v & 0xFF));
    }
    if (tail) {
        unsigned v = 0;
        for (std::size_t k = 0; k < tail; ++k) v = (v << 6) | symbol_value(static_cast<unsigned char>(text[i + k]));
        std::size_t last = i + tail - 1;
        unsigned char last_c = static_cast<unsigned char>(text[last]);
        int last_v = symbol_value(last_c);
        if (tail == 2) {
            if (last_v & 0x0F) return err("Invalid last symbol " + std::to_string(last_c) + ", offset " + std::to_string(last) + ".");
            out.push_back(static_cast<char>(v >> 4));
        } else {
            if (last_v & 0x03) return err("Invalid last symbol " + std::to_string(last_c) + ", offset " + std::to_string(last) + ".");
            out.push_back(static_cast<char>(v >> 10));
            out.push_back(static_cast<char>((v >> 2) & 0xFF));
        }
    }
    return out;
}

}  // namespace quillmar::support
