#pragma once
// RFC 4648 Base64, standard alphabet, padded. Decoding is strict (canonical padding, zero
// trailing bits, no white space) and reports the exact error texts users see.
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace quillmar::support {

std::string base64_encode(std::string_view bytes);
// Errors: "Invalid symbol B, offset I.", "Invalid input length: N",
// "Invalid last symbol B, offset I.", "Invalid padding".
Result<std::string> base64_decode(std::string_view text);

}  // namespace quillmar::support
