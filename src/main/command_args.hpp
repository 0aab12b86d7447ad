#pragma once
// Reading IPC command arguments by key and kind, and turning command results into replies.
//
//   Result<std::string> url = read_text(args, "url");
//   Result<std::uint32_t> pid = read_u32(args, "pid");
//   return to_reply(open_url_in_system_browser(QM_TRY(read_text(args, "url"))));
//
// Integers must be integer literals in range (5.0 and 1e2 fail); one bad element fails a list;
// an absent key fails every kind but optional text. Errors name the key and the command.
//
// Records (an object, or the array of its members' values in declaration order):
//
//   constexpr std::string_view kFields[] = {"gameId", "coverUrl", "headerUrl"};
//   auto input = read_record_arg<ArtInput>(args, "input", [](const Json& v) -> Result<ArtInput> {
//       RecordReader r = QM_TRY(RecordReader::open(v, kFields));
//       return ArtInput{QM_TRY(r.text("gameId")), QM_TRY(r.optional_text("coverUrl")), ...};
//   });
//
// Tagged records carry "kind" (first in the array form), each kind with its own members:
//
//   constexpr std::string_view kSteam[] = {"steam_app_id"};
//   constexpr TaggedKind kKinds[] = {{"steam", kSteam}, {"uri", kUri}};
//   TaggedRecord t = QM_TRY(read_tagged_record(v, kKinds));   // t.kind, t.fields.u32(...)
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.hpp"
#include "support/result.hpp"

namespace quillmar::main_app {

struct TaggedKind;
struct TaggedRecord;

// A command's outcome: the JSON value of the reply, or the error text the page receives.
using CommandResult = Result<OrderedJson>;

struct CommandArgs {
    std::string_view command;
    const Json* body = nullptr;  // null when the call carried raw bytes instead of JSON
};

std::string arg_error(std::string_view command, std::string_view key, std::string_view reason);

Result<std::string> read_text(const CommandArgs& args, std::string_view key);
Result<std::optional<std::string>> read_optional_text(const CommandArgs& args, std::string_view key);
Result<std::uint32_t> read_u32(const CommandArgs& args, std::string_view key);
Result<std::int64_t> read_i64(const CommandArgs& args, std::string_view key);
Result<std::vector<std::string>> read_text_list(const CommandArgs& args, std::string_view key);
Result<std::vector<std::uint32_t>> read_u32_list(const CommandArgs& args, std::string_view key);
Result<std::vector<std::int64_t>> read_i64_list(const CommandArgs& args, std::string_view key);
// The member's value for a record argument (object, or the array form), to be decoded by the
// record's own reader; absent or null fails. Wrap the reader's error with arg_error, or use
// read_record_arg, which does both.
Result<Json> read_record(const CommandArgs& args, std::string_view key);

template <class T, class Decode>
Result<T> read_record_arg(const CommandArgs& args, std::string_view key, Decode&& decode) {
    Json value = QM_TRY(read_record(args, key));
    Result<T> r = decode(static_cast<const Json&>(value));
    if (!r) return err(arg_error(args.command, key, r.error()));
    return r;
}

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

private:
    friend Result<TaggedRecord> read_tagged_record(const Json& value, std::span<const TaggedKind> kinds);
    RecordReader(const Json* value, std::span<const std::string_view> fields, std::size_t offset)
        : value_(value), fields_(fields), offset_(offset) {}
    template <class T, class F>
    Result<T> required(std::string_view field, F&& decode) const;

    const Json* value_;
    std::span<const std::string_view> fields_;
    std::size_t offset_;  // array form: index of the first member (1 after a tag)
};

struct TaggedKind {
    std::string_view name;                    // the value of "kind", compared exactly
    std::span<const std::string_view> fields;  // the kind's members, "kind" itself excluded
};

struct TaggedRecord {
    std::size_t kind_index = 0;  // index into the kinds given to read_tagged_record
    std::string_view kind;
    RecordReader fields;
};

// Reads the tag "kind" and opens the members of that kind (`value` must outlive the result). An unknown kind fails with a message
// that names every expected kind.
Result<TaggedRecord> read_tagged_record(const Json& value, std::span<const TaggedKind> kinds);

inline CommandResult to_reply(Status s) {
    if (!s) return std::move(s).take_error();
    return OrderedJson(nullptr);
}
template <class T>
CommandResult to_reply(Result<T> r) {
    if (!r) return std::move(r).take_error();
    return OrderedJson(std::move(r).value());
}
template <class T>
CommandResult to_reply(Result<std::optional<T>> r) {
    if (!r) return std::move(r).take_error();
    if (!r.value()) return OrderedJson(nullptr);
    return OrderedJson(std::move(*r.value()));
}

}  // namespace quillmar::main_app
