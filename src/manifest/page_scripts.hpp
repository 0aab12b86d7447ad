#pragma once
// What the asset-table generator reads from and marks in a built page: its inline scripts (whose
// hashes go into the page's policy) and its style elements (which get a nonce placeholder).
//
//   for (auto s : manifest::inline_scripts(html)) hashes.push_back(manifest::script_hash(s));
//   html = manifest::mark_style_nonces(html);
#include <string>
#include <string_view>
#include <vector>

namespace quillmar::manifest {

// The exact text between the start and end tag of every script element without a "src"
// attribute, in page order. Comments are skipped.
std::vector<std::string_view> inline_scripts(std::string_view html);

// "'sha256-" + Base64(SHA-256(bytes)) + "'".
std::string script_hash(std::string_view bytes);

// Gives every style element that has no nonce attribute the style nonce placeholder.
std::string mark_style_nonces(std::string_view html);

}  // namespace quillmar::manifest
