#pragma once
// Reading JSON values and records by kind, with the reasons the web UI is shown on a mismatch.
//
//   std::uint32_t pid = QM_TRY(support::json_u32(v));          // 5.0 and 1e2 fail, as does -1
//
// Records (an object, or the array of its members' values in declaration order):
//
//   constexpr std::string_view kFields[] = {"gameId", "coverUrl", "headerUrl"};
//   RecordReader r = QM_TRY(RecordReader::open(v, kFields));
//   ArtInput in{QM_TRY(r.text("gameId")), QM_TRY(r.optional_text("coverUrl")), ...};
//
// Tagged records carry "kind" (first in the array form), each kind with its own members:
//
//   constexpr std::string_view kSteam[] = {"steam_app_id"};
//   constexpr TaggedKind kKinds[] = {{"steam", kSteam}, {"uri", kUri}};
//   TaggedRecord t = QM_TRY(read_tagged_record(v, kKinds));   // t.kind, t.fields.u32(...)
//
// A tagged record that is a named enum (the command payloads) reads the same, with the JSON
// reader's enum texts in its errors; the caller ends with t.fields.no_extra():
//
//   constexpr TaggedKind kKinds[] = {{"steam", kSteam, "struct variant LaunchPayload::Steam"}, ...};
//   constexpr TaggedEnum kPayload{"internally tagged enum LaunchPayload", kKinds};
//   TaggedRecord t = QM_TRY(read_tagged_record(v, kPayload));
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "support/json.hpp"
#include "support/result.hpp"

namespace quillmar::support {

struct TaggedKind;
struct TaggedEnum;
struct TaggedRecord;

// Value readers for record members (same rules as the argument kinds); the error is the reason.
Result<std::string> json_text(const Json& v, std::string_view what = {});
Result<std::uint32_t> json_u32(const Json& v, std::string_view what = {});
Result<std::int64_t> json_i64(const Json& v, std::string_view what = {});
Result<bool> json_bool(const Json& v, std::string_view what = {});

// The members of one record, looked up by name in either form. Absent and null are alike for
// the optional readers; the required readers fail with "missing field `name`".
class RecordReader {
public:
    // `fields` lists the members in declaration order; it and `value` must outlive the reader. An array
    // longer than the list fails; a shorter one leaves the trailing members absent.
    static Result<RecordReader> open(const Json& value, std::span<const std::string_view> fields);

    // The member's value, or null when it is absent (a JSON null is returned as itself).
    const Json* get(std::string_view field) const;

    Result<std::string> text(std::string_view field) const;
    Result<std::optional<std::string>> optional_text(std::string_view field) const;
    Result<std::uint32_t> u32(std::string_view field) const;
    Result<std::int64_t> i64(std::string_view field) const;
    Result<bool> boolean(std::string_view field) const;
    Result<std::optional<bool>> optional_boolean(std::string_view field) const;

    // Fails when the array form holds more members than declared. Records check this when they
    // are opened; a named enum's variant leaves it to its caller (after its members or before).
    Status no_extra() const;

private:
    friend Result<TaggedRecord> read_tagged_record(const Json& value, std::span<const TaggedKind> kinds);
    friend Result<TaggedRecord> read_tagged_record(const Json& value, const TaggedEnum& named);
    RecordReader(const Json* value, std::span<const std::string_view> fields, std::size_t offset,
                 std::string_view variant = {})
        : value_(value), fields_(fields), offset_(offset), variant_(variant) {}
    template <class T, class F>
    Result<T> required(std::string_view field, F&& decode) const;
    std::string missing(std::string_view field) const;
    std::string member_error(std::string_view field, const std::string& reason) const;

    const Json* value_;
    std::span<const std::string_view> fields_;
    std::size_t offset_;        // array form: index of the first member (1 after a tag)
    std::string_view variant_;  // set for a named enum's variant: its errors are the enum texts
};

struct TaggedKind {
    std::string_view name;                    // the value of "kind", compared exactly
    std::span<const std::string_view> fields;  // the kind's members, "kind" itself excluded
    std::string_view variant = {};            // in a TaggedEnum, the kind as its errors name it
};

// A tagged record that errors name as an enum: "internally tagged enum LaunchPayload", each kind
// with its variant name.
struct TaggedEnum {
    std::string_view name;
    std::span<const TaggedKind> kinds;
};

struct TaggedRecord {
    std::size_t kind_index = 0;  // index into the kinds given to read_tagged_record
    std::string_view kind;
    RecordReader fields;
};

// Reads the tag "kind" and opens the members of that kind (`value` must outlive the result). An unknown kind fails with a message
// that names every expected kind.
Result<TaggedRecord> read_tagged_record(const Json& value, std::span<const TaggedKind> kinds);

// The same for a named enum, with its texts: "invalid length 0, expected <enum>" for an empty
// array, "expected variant identifier" for a tag that is no string; its members' errors are the
// reasons alone, and a short array names the variant and its member count.
Result<TaggedRecord> read_tagged_record(const Json& value, const TaggedEnum& named);

}  // namespace quillmar::support
