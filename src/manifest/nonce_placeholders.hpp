#pragma once
// Marker texts that the asset-table generator puts in the nonce attribute of page elements and
// that serving replaces with a fresh nonce per response. Both sides must use the same texts.
#include <string_view>

namespace quillmar::manifest {

inline constexpr std::string_view SCRIPT_NONCE_PLACEHOLDER = "__QM_SCRIPT_NONCE__";
inline constexpr std::string_view STYLE_NONCE_PLACEHOLDER = "__QM_STYLE_NONCE__";

}  // namespace quillmar::manifest
