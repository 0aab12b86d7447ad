#pragma once
// JSON for the whole program (nlohmann/json).
//
//   Json        sorted members (std::map): assembled objects such as log contexts
//   OrderedJson insertion order: records of a fixed shape (log lines, replies)
//
//   auto v = parse_json_bounded(text);           // outside input: bounded nesting depth
//   auto w = parse_json_bounded(body, {.max_tree_bytes = 4 * body.size()});   // and memory
//   std::string s = dump_json(v);                 // compact; invalid UTF-8 replaced by U+FFFD
//   record["context"] = to_ordered(context);      // the two types convert only by name
#include <nlohmann/json.hpp>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

// No conversion between the two types but by name (to_ordered, to_sorted): the library converts
// any basic_json into any other silently, so a value passed, returned or assigned across would
// change its member order with no sign of it in the code. The refusal has to stand right after
// the library's header, before anything instantiates the conversion; the asserts check it holds.
template <>
template <>
nlohmann::json::basic_json(const nlohmann::ordered_json&) = delete;
template <>
template <>
nlohmann::ordered_json::basic_json(const nlohmann::json&) = delete;
static_assert(!std::is_constructible_v<nlohmann::json, const nlohmann::ordered_json&>);
static_assert(!std::is_constructible_v<nlohmann::ordered_json, const nlohmann::json&>);

#include "support/result.hpp"

namespace quillmar {
using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;
}  // namespace quillmar

namespace quillmar::support {

// Deepest nesting accepted from outside input (a deeply nested value would otherwise exhaust
// the stack when it is destroyed).
inline constexpr int kMaxJsonDepth = 128;

// Limits of a parse of outside input beyond its syntax.
struct JsonBounds {
    int max_depth = kMaxJsonDepth;
    // About what the parsed value may take in memory, in bytes (0: no limit). A text of many
    // small values takes far more than its size: an array of empty objects some 20 times.
    std::size_t max_tree_bytes = 0;
};

// Parses `text`; the error is the reader's message (or one naming the limit passed).
Result<Json> parse_json_bounded(std::string_view text, int max_depth = kMaxJsonDepth);
Result<Json> parse_json_bounded(std::string_view text, JsonBounds bounds);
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
