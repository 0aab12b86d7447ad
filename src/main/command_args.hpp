#pragma once
// Reading IPC command arguments by key and kind, and turning command results into replies.
//
//   Result<std::string> url = read_text(args, "url");
//   Result<std::uint32_t> pid = read_u32(args, "pid");
//
// Integers must be integer literals in range (5.0 and 1e2 fail); one bad element fails a list;
// an absent key fails every kind but optional text. Errors name the key and the command.
//
// Record arguments are read by the record's own reader (support/json_record.hpp):
//
//   auto input = read_record_arg<ArtInput>(args, "input", decode_art_input);
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "support/json.hpp"
#include "support/json_record.hpp"
#include "support/result.hpp"

namespace quillmar::main_app {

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
// A record argument (an object, or the array form of its members), decoded by the record's own
// reader; the reader's error is named against the key and the command. A value that is no record
// (a text, a number, null) is refused as such, or, with NonRecord::to_reader, handed to the reader
// too, for the records whose reader names itself in that error (the store payload's enum, the art
// input). An absent key or a bytes payload fails as for every kind.
enum class NonRecord { refused, to_reader };

Result<Json> read_record_value(const CommandArgs& args, std::string_view key, NonRecord non_record);

template <class T, class Decode>
Result<T> read_record_arg(const CommandArgs& args, std::string_view key, Decode&& decode,
                          NonRecord non_record = NonRecord::refused) {
    Json value = QM_TRY(read_record_value(args, key, non_record));
    Result<T> r = decode(static_cast<const Json&>(value));
    if (!r) return err(arg_error(args.command, key, r.error()));
    return r;
}

// The record readers, under the names the command table uses.
using support::json_bool;
using support::json_i64;
using support::json_text;
using support::json_u32;
using support::read_tagged_record;
using support::RecordReader;
using support::TaggedKind;
using support::TaggedRecord;

namespace detail {
template <class T>
struct is_result : std::false_type {};
template <class T>
struct is_result<Result<T>> : std::true_type {};
template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
struct is_vector : std::false_type {};
template <class T>
struct is_vector<std::vector<T>> : std::true_type {};

// A record of a module's own shape: its module writes the reply (`OrderedJson to_json(const T&)`).
template <class T>
concept HasReplyJson = requires(const T& v) {
    { to_json(v) } -> std::same_as<OrderedJson>;
};
}  // namespace detail

// The JSON of a value a command gives back: a record through its module's to_json, an absent
// value as null, a list element by element, anything else as the library writes it.
template <class T>
OrderedJson reply_json(const T& value) {
    if constexpr (std::is_same_v<T, OrderedJson>) {
        return value;
    } else if constexpr (detail::HasReplyJson<T>) {
        return to_json(value);
    } else if constexpr (detail::is_optional<T>::value) {
        return value ? reply_json(*value) : OrderedJson(nullptr);
    } else if constexpr (detail::is_vector<T>::value) {
        OrderedJson out = OrderedJson::array();
        for (const auto& element : value) out.push_back(reply_json(element));
        return out;
    } else {
        return OrderedJson(value);
    }
}

// The one way a command's outcome becomes its reply: an error stays the error text the page
// receives, a bare success (Status) is null, a value is its reply_json.
//
//   to_reply(auth_clear_token())        // null, or the error
//   to_reply(get_pending_telemetry(..)) // [{"id":1,...}], or the error
//   to_reply(is_process_running(pid))   // true
template <class T>
CommandResult to_reply(T outcome) {
    if constexpr (detail::is_result<T>::value) {
        if (!outcome) return std::move(outcome).take_error();
        if constexpr (std::is_void_v<typename T::value_type>) {
            return OrderedJson(nullptr);
        } else {
            return reply_json(*outcome);
        }
    } else {
        return reply_json(outcome);
    }
}

}  // namespace quillmar::main_app
