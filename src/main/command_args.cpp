/*
 * Turns the JSON body of a command call into typed C++ values, or into an error text that names
 * the command and the key. Each reader finds its key through member and then decodes the value;
 * read_with joins the two steps for required arguments. Lists go through decode_list, which
 * applies one decoder to every element.
 */
#include "main/command_args.hpp"

namespace quillmar::main_app {

std::string arg_error(std::string_view command, std::string_view key, std::string_view reason) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " +
           std::string(reason);
}

namespace {

std::string type_error(const Json& v, std::string_view expected) {
    return support::json_type_error(v, expected);
}

// The pointer refers into the call's body, so it must not outlive it. A null pointer is a success
// and means an absent optional key; a bytes payload fails even for an optional one. A JSON body
// that is not an object counts as lacking the key.
Result<const Json*> member(const CommandArgs& args, std::string_view key, bool optional) {
    if (!args.body) {
        return err(arg_error(args.command, key,
                             "command " + std::string(args.command) + " expected a value for key " +
                                 std::string(key) + " but the IPC call used a bytes payload"));
    }
    if (args.body->is_object()) {
        auto it = args.body->find(key);
        if (it != args.body->end()) return &*it;
    }
    if (optional) return static_cast<const Json*>(nullptr);
    return err(arg_error(args.command, key,
                         "command " + std::string(args.command) + " missing required key " + std::string(key)));
}

template <class T, class F>
Result<T> read_with(const CommandArgs& args, std::string_view key, F&& decode) {
    const Json* v = QM_TRY(member(args, key, false));
    Result<T> r = decode(*v);
    if (!r) return err(arg_error(args.command, key, r.error()));
    return r;
}

// Stops at the first bad element and gives no partial list. For ["a", 5] read as texts, the reason
// starts with "element 1: ", and read_with then adds the key and the command.
template <class T, class F>
Result<std::vector<T>> decode_list(const Json& v, F&& elem) {
    if (!v.is_array()) return err(type_error(v, "a sequence"));
    std::vector<T> out;
    out.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        // The decoders arrive here as plain functions, which lose their default arguments, so the
        // second argument is passed explicitly.
        Result<T> r = elem(v[i], {});
        if (!r) return err("element " + std::to_string(i) + ": " + r.error());
        out.push_back(std::move(r).value());
    }
    return out;
}

}  // namespace

Result<std::string> read_text(const CommandArgs& args, std::string_view key) {
    return read_with<std::string>(args, key, [](const Json& v) { return json_text(v); });
}

Result<std::optional<std::string>> read_optional_text(const CommandArgs& args, std::string_view key) {
    const Json* v = QM_TRY(member(args, key, true));
    // An absent key and an explicit null both give an empty optional; a value of another kind is
    // still an error.
    if (!v || v->is_null()) return std::optional<std::string>{};
    auto r = json_text(*v);
    if (!r) return err(arg_error(args.command, key, r.error()));
    return std::optional<std::string>(std::move(r).value());
}

Result<std::uint32_t> read_u32(const CommandArgs& args, std::string_view key) {
    return read_with<std::uint32_t>(args, key, [](const Json& v) { return json_u32(v); });
}

Result<std::int64_t> read_i64(const CommandArgs& args, std::string_view key) {
    return read_with<std::int64_t>(args, key, [](const Json& v) { return json_i64(v); });
}

Result<std::vector<std::string>> read_text_list(const CommandArgs& args, std::string_view key) {
    return read_with<std::vector<std::string>>(args, key, [](const Json& v) {
        return decode_list<std::string>(v, json_text);
    });
}

Result<std::vector<std::uint32_t>> read_u32_list(const CommandArgs& args, std::string_view key) {
    return read_with<std::vector<std::uint32_t>>(args, key, [](const Json& v) {
        return decode_list<std::uint32_t>(v, json_u32);
    });
}

Result<std::vector<std::int64_t>> read_i64_list(const CommandArgs& args, std::string_view key) {
    return read_with<std::vector<std::int64_t>>(args, key, [](const Json& v) {
        return decode_list<std::int64_t>(v, json_i64);
    });
}

Result<Json> read_record_value(const CommandArgs& args, std::string_view key, NonRecord non_record) {
    return read_with<Json>(args, key, [non_record](const Json& v) -> Result<Json> {
        // Only the outer shape is checked here; the members are left to the record's own reader.
        // The result is a copy of the value, independent of the call's body.
        if (v.is_object() || v.is_array() || non_record == NonRecord::to_reader) return v;
        return err(type_error(v, "a record (an object or an array of its members)"));
    });
}

}  // namespace quillmar::main_app
