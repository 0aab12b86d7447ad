#pragma once
// A text in double quotes in which every character that could hide, move or fake another shows
// as an escape, so that what a person reads is exactly the text: for a program path or an
// argument in a question the user must be able to trust.
//
//   visible_quote("C:\\My Games\\x.exe")  == "\"C:\\\\My Games\\\\x.exe\""
//   visible_quote("a\u202Eb")             == "\"a\\u{202E}b\""
//
// Escaped: '"' and '\' (with a backslash); controls, format characters (bidirectional
// overrides, zero-width characters), other default-ignorable, unassigned, private-use and
// separator characters, and white space other than the plain space, as \u{XXXX}; bytes that are
// not UTF-8 as \x{XX}; a combining mark where it would join a quote or an escape instead of a
// letter of the text.
#include <string>
#include <string_view>

namespace quillmar::support {

std::string visible_quote(std::string_view text);

}  // namespace quillmar::support
