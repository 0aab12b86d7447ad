#pragma once
// application/x-www-form-urlencoded serialisation, as browsers write form bodies.
//
//   form_urlencode({{"grant_type", "authorization_code"}, {"code", "a b+~*"}})
//       == "grant_type=authorization_code&code=a+b%2B%7E*"
//
// Space becomes "+"; ASCII letters, digits and "*-._" stay; every other byte is "%XX" (upper
// case). This differs from curl_easy_escape, which writes space as "%20" and keeps "~".
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillmar::support {

using FormPairs = std::vector<std::pair<std::string, std::string>>;

// One name or value, encoded byte by byte (the input is taken as UTF-8 bytes).
std::string form_urlencode_component(std::string_view bytes);
// Pairs joined by "&", name and value by "=".
std::string form_urlencode(const FormPairs& pairs);

}  // namespace quillmar::support
