/*
 * Turns bytes into padded Base64 text and back. Both directions move three bytes and four symbols
 * at a time through a 24-bit value and handle the leftover apart; the decoder's table is built
 * from the encoder's alphabet, so the two agree. Decoding checks in a fixed order, which decides
 * the error reported: invalid symbols, characters after the first "=", symbol count, padding
 * count, then unused bits.
 */
#include "support/base64.hpp"

#include <array>

namespace quillmar::support {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each byte's value as a symbol, or -1: one look-up per byte, no branch on what the byte is (a
// stored library's payloads are megabytes of it).
constexpr std::array<signed char, 256> kSymbolValues = [] {
    // Bytes outside the alphabet, "=" among them, keep -1. Valid values are 0 to 63 and so never
    // negative, which base64_decode relies on.
    std::array<signed char, 256> values{};
    values.fill(-1);
    for (int v = 0; v < 64; ++v) values[static_cast<unsigned char>(kAlphabet[v])] = static_cast<signed char>(v);
    return values;
}();

int symbol_value(unsigned char c) { return kSymbolValues[c]; }

std::string invalid_symbol(unsigned char c, std::size_t offset) {
    return "Invalid symbol " + std::to_string(c) + ", offset " + std::to_string(offset) + ".";
}
}  // namespace

std::string base64_encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Without the cast, a byte from 0x80 up could be negative, and its sign bits would spoil the
    // other symbols of the group.
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    for (; i + 3 <= bytes.size(); i += 3) {
        unsigned v = (b(i) << 16) | (b(i + 1) << 8) | b(i + 2);
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
        out.push_back(kAlphabet[v & 63]);
    }
    std::size_t rest = bytes.size() - i;
    // The missing bytes count as zero bits: "a" gives the values 24 and 16, hence "YQ==".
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
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    // Of the symbols left over, two make one byte and three make two; a single one holds only 6
    // bits and is refused below.
    const std::size_t tail = symbols % 4;

    // One pass decodes the whole groups and notes whether any symbol was invalid; the error,
    // which comes before those of the padding, then names the first.
    std::string out(symbols / 4 * 3 + (tail ? tail - 1 : 0), '\0');
    char* o = out.data();
    int invalid = 0;
    std::size_t i = 0;
    for (; i + 4 <= symbols; i += 4) {
        const int a = symbol_value(in[i]), b = symbol_value(in[i + 1]), c = symbol_value(in[i + 2]),
                  d = symbol_value(in[i + 3]);
        // The OR turns negative as soon as one value is -1, so one test after the loops covers all
        // symbols. Bytes written from a bad group are dropped with out.
        invalid |= a | b | c | d;
        const unsigned v = (static_cast<unsigned>(a) << 18) | (static_cast<unsigned>(b) << 12) |
                           (static_cast<unsigned>(c) << 6) | static_cast<unsigned>(d);
        *o++ = static_cast<char>(v >> 16);
        *o++ = static_cast<char>((v >> 8) & 0xFF);
        *o++ = static_cast<char>(v & 0xFF);
    }
    for (std::size_t k = i; k < symbols; ++k) invalid |= symbol_value(in[k]);
    if (invalid < 0) {
        for (std::size_t k = 0; k < symbols; ++k) {
            if (symbol_value(in[k]) < 0) return err(invalid_symbol(in[k], k));
        }
    }

    std::size_t pad = text.size() - symbols;
    for (std::size_t k = symbols; k < text.size(); ++k) {
        unsigned char c = in[k];
        if (c != '=') {
            // A symbol after padding: the padding stood where none may.
            if (symbol_value(c) >= 0) return err(invalid_symbol('=', symbols));
            return err(invalid_symbol(c, k));
        }
    }
    if (tail == 1) return err("Invalid input length: " + std::to_string(symbols));
    std::size_t needed = tail == 0 ? 0 : 4 - tail;
    // Names the first surplus "=": "YQ===" reports offset 4.
    if (pad > needed) return err(invalid_symbol('=', symbols + needed));
    if (pad < needed) return err("Invalid padding");

    if (tail) {
        unsigned v = 0;
        for (std::size_t k = 0; k < tail; ++k) v = (v << 6) | symbol_value(static_cast<unsigned char>(text[i + k]));
        std::size_t last = i + tail - 1;
        unsigned char last_c = static_cast<unsigned char>(text[last]);
        int last_v = symbol_value(last_c);
        if (tail == 2) {
            // Two symbols hold 12 bits and the byte uses 8, so the low 4 must be zero: "YR==" ends
            // in 17 and is refused, which leaves "YQ==" as the only text for "a".
            if (last_v & 0x0F) return err("Invalid last symbol " + std::to_string(last_c) + ", offset " + std::to_string(last) + ".");
            *o++ = static_cast<char>(v >> 4);
        } else {
            // Three symbols hold 18 bits for 16, so the low 2 must be zero: "YWI=" passes, "YWJ="
            // does not.
            if (last_v & 0x03) return err("Invalid last symbol " + std::to_string(last_c) + ", offset " + std::to_string(last) + ".");
            *o++ = static_cast<char>(v >> 10);
            *o++ = static_cast<char>((v >> 2) & 0xFF);
        }
    }
    return out;
}

}  // namespace quillmar::support
