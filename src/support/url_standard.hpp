#pragma once
// The pieces of the URL Standard that both URL readers apply (absolute_url.cpp decides what
// parses, url.cpp builds the parts): the input clean-up, which schemes are special, and a
// domain's ASCII form.
//
//   cleaned_url_input(" \thttp://a\n/b ") == "http://a/b"
//   is_special_scheme("https")             // true: the host is a domain, the path hierarchical
//   domain_to_ascii("bücher.example")->ascii == "xn--bcher-kva.example"
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmar::support {

// The input without leading and trailing C0 controls and spaces, and without any tab or newline.
std::string cleaned_url_input(std::string_view input);

// ftp, file, http, https, ws and wss (lower-case, as the readers hold schemes).
bool is_special_scheme(std::string_view scheme);

struct DomainAscii {
    std::string ascii;
    std::uint32_t errors = 0;  // ICU's UIDNA_ERROR_* bits; the caller decides which ones matter
};

// UTS #46 ToASCII with the URL Standard's options (CheckBidi, CheckJoiners, nontransitional;
// CheckHyphens and VerifyDnsLength are the caller's, through `errors`). None when ICU cannot run
// the conversion at all.
std::optional<DomainAscii> domain_to_ascii(std::string_view domain);

}  // namespace quillmar::support
