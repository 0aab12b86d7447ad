/*
 * Cleans raw URL text, recognises special schemes and converts domains through ICU. The three
 * functions do not call one another, and only the conversion keeps state: one converter shared by
 * its calls.
 */
#include "support/url_standard.hpp"

#include <unicode/bytestream.h>
#include <unicode/idna.h>

#include <memory>

namespace quillmar::support {

// Trimming comes first, so the ends are above 0x20 and dropping inner tabs or newlines exposes no
// new space there. Without the unsigned cast, bytes from 0x80 up could compare as negative and be
// trimmed.
std::string cleaned_url_input(std::string_view input) {
    while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) input.remove_prefix(1);
    while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) input.remove_suffix(1);
    std::string s;
    s.reserve(input.size());
    for (char c : input) {
        if (c != '\t' && c != '\n' && c != '\r') s.push_back(c);
    }
    return s;
}

bool is_special_scheme(std::string_view s) {
    return s == "ftp" || s == "file" || s == "http" || s == "https" || s == "ws" || s == "wss";
}

std::optional<DomainAscii> domain_to_ascii(std::string_view domain) {
    // Built on the first call and kept; if that fails, later calls return nullopt too.
    static const std::unique_ptr<icu::IDNA> idna = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::IDNA> p(icu::IDNA::createUTS46Instance(
            UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                UIDNA_NONTRANSITIONAL_TO_UNICODE,
            status));
        if (U_FAILURE(status)) p.reset();
        return p;
    }();
    if (!idna) return std::nullopt;
    DomainAscii out;
    icu::StringByteSink<std::string> sink(&out.ascii);
    icu::IDNAInfo info;
    UErrorCode status = U_ZERO_ERROR;
    idna->nameToASCII_UTF8(icu::StringPiece(domain.data(), static_cast<int32_t>(domain.size())), sink, info, status);
    // ICU reports faults in the domain through info, not status.
    if (U_FAILURE(status)) return std::nullopt;
    out.errors = info.getErrors();
    return out;
}

}  // namespace quillmar::support
