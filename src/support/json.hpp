#pragma once
// JSON for the whole program (nlohmann/json).
//
//   Json        sorted members (std::map): assembled objects such as log contexts
//   OrderedJson insertion order: records of a fixed shape (log lines, replies)
//
//   auto v = parse_json_bounded(text);           // outside input: bounded nesting depth
//   std::string s = dump_json(v);                 // compact; invalid UTF-8 replaced by U+FFFD
//   record["context"] = to_ordered(context);      // the two types convert only by name
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace quillmar {
using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;
}  // namespace quillmar

namespace quillmar::support {

// Deepest nesting accepted from outside input (a deeply nested value would otherwise exhaust
// the stack when it is destroyed).
inline constexpr int kMaxJsonDepth = 128;

// Parses `text`; the error is the reader's message (or one naming the depth limit).
Result<Json> parse_json_bounded(std::string_view text, int max_depth = kMaxJsonDepth);
Result<OrderedJson> parse_ordered_json_bounded(std::string_view text, int max_depth = kMaxJsonDepth);

// The same value in the other type, converted at every depth. to_ordered keeps each object's
// members in ascending byte order of their names (the order they are written in from then on);
// to_sorted sorts them so, and the insertion order is lost.
OrderedJson to_ordered(const Json& value);
Json to_sorted(const OrderedJson& value);

// Compact JSON text; strings with invalid UTF-8 get U+FFFD instead of throwing.
std::string dump_json(const Json& value);
std::string dump_json(const OrderedJson& value);
// Indented with two spaces (files people may read).
std::string dump_json_pretty(const Json& value);
std::string dump_json_pretty(const OrderedJson& value);

// The argument reader's type error: "invalid type: <what v is>, expected <expected>", where
// numbers show themselves so "5.0" and "-1" are visible ("integer `3`", "sequence", "map").
std::string json_type_error(const Json& v, std::string_view expected);

}  // namespace quillmar::support
