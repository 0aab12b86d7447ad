// IPC bodies and the argument readers: a body that parses prints and parses back to the same
// value; every reader that accepts a member returns exactly what the member holds; tagged
// records name one of their kinds; the command payloads built on them never crash.
#include <limits>

#include "commands/launch/launch_payload.hpp"
#include "fuzz_check.hpp"
#include "main/command_args.hpp"
#include "store_install_resolve/resolve_store_payload.hpp"
#include "support/json.hpp"

using namespace quillmar;
using namespace quillmar::main_app;

namespace {

constexpr std::string_view kFields[] = {"a", "b", "c"};
constexpr std::string_view kSteam[] = {"steam_app_id"};
constexpr std::string_view kLocal[] = {"executable_path", "working_dir", "launch_args"};
constexpr TaggedKind kKinds[] = {{"steam", kSteam}, {"local", kLocal}, {"none", {}}};

// A null result means the body is no object or lacks the key. The checks test it first, so a
// reader that accepts an absent member fails there instead of dereferencing null. The pointer is
// into the body, which must outlive it.
const Json* member(const Json& body, std::string_view key) {
    if (!body.is_object()) return nullptr;
    auto it = body.find(std::string(key));
    return it == body.end() ? nullptr : &*it;
}

void check_readers(const CommandArgs& args, std::string_view key) {
    const Json* m = member(*args.body, key);
    if (auto t = read_text(args, key)) QM_FUZZ_CHECK(m && m->is_string() && m->get<std::string>() == *t);
    // The outer test is for success, the inner one for a value being present, so an accepted but
    // empty optional is not compared.
    if (auto t = read_optional_text(args, key); t && *t) QM_FUZZ_CHECK(m && m->is_string() && m->get<std::string>() == **t);
    if (auto n = read_u32(args, key)) {
        QM_FUZZ_CHECK(m && m->is_number_integer() && !m->is_number_float());
        QM_FUZZ_CHECK(m->get<std::int64_t>() >= 0 && m->get<std::uint64_t>() == *n);
    }
    if (auto n = read_i64(args, key)) QM_FUZZ_CHECK(m && m->is_number_integer() && m->get<std::int64_t>() == *n);
    if (auto l = read_text_list(args, key)) {
        QM_FUZZ_CHECK(m && m->is_array() && m->size() == l->size());
        for (std::size_t i = 0; i < l->size(); ++i) QM_FUZZ_CHECK((*m)[i] == (*l)[i]);
    }
    if (auto l = read_u32_list(args, key)) {
        QM_FUZZ_CHECK(m && m->is_array() && m->size() == l->size());
        // JSON equality treats 1.0 and 1 as equal, so the integer test is what makes the run fail
        // if the reader accepts a list holding 1.0.
        for (std::size_t i = 0; i < l->size(); ++i) QM_FUZZ_CHECK((*m)[i].is_number_integer() && (*m)[i] == (*l)[i]);
    }
    if (auto l = read_i64_list(args, key)) QM_FUZZ_CHECK(m && m->is_array() && m->size() == l->size());
    if (auto r = read_record_value(args, key, NonRecord::refused)) QM_FUZZ_CHECK(m && *m == *r);
}

void check_record(const Json& v) {
    // The field results are dropped: the calls only have to return, whether a field is absent or
    // of another type.
    if (auto r = RecordReader::open(v, kFields)) {
        for (std::string_view f : kFields) {
            (void)r->text(f);
            (void)r->optional_text(f);
            (void)r->u32(f);
            (void)r->i64(f);
            (void)r->boolean(f);
            (void)r->optional_boolean(f);
        }
        // An array may open as a record with at most one element per field, so one of four
        // elements must be refused.
        if (v.is_array()) QM_FUZZ_CHECK(v.size() <= std::size(kFields));
    }
    if (auto t = read_tagged_record(v, kKinds)) {
        QM_FUZZ_CHECK(t->kind_index < std::size(kKinds) && t->kind == kKinds[t->kind_index].name);
        // The tag is element 0 of an array or the "kind" member of an object. On any other value
        // at() throws, so accepting, say, a bare number stops the run as well.
        const Json& tag = v.is_array() ? v.at(0) : v.at("kind");
        QM_FUZZ_CHECK(tag.is_string() && tag.get<std::string>() == t->kind);
        for (std::string_view f : kKinds[t->kind_index].fields) (void)t->fields.get(f);
    }
    if (auto p = commands::launch::decode_launch_payload(v)) {
        const Json& tag = v.is_array() ? v.at(0) : v.at("kind");
        QM_FUZZ_CHECK(tag == commands::launch::launch_kind_name(*p));
    }
    if (auto p = store_install_resolve::decode_resolve_store_payload(v)) {
        const Json& tag = v.is_array() ? v.at(0) : v.at("kind");
        QM_FUZZ_CHECK(tag == store_install_resolve::store_kind_name(*p));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view in = fuzz::text(data, size);
    auto body = support::parse_json_bounded(in);
    auto ordered = support::parse_ordered_json_bounded(in);
    // Both parsers must accept and refuse the same texts.
    QM_FUZZ_CHECK(body.ok() == ordered.ok());
    if (!body) return 0;

    const std::string printed = support::dump_json(*body);
    auto again = support::parse_json_bounded(printed);
    QM_FUZZ_CHECK(again.ok() && *again == *body);
    // Value equality would let 1 come back as 1.0; comparing the printed text catches such a
    // change.
    QM_FUZZ_CHECK(support::dump_json(*again) == printed);

    const CommandArgs args{"fuzz_command", &*body};
    for (std::string_view key : {"a", "b", "input", "kind"}) check_readers(args, key);
    check_record(*body);
    // Object members are tried as records too, one level down, so {"input": {"kind": "none"}} also
    // reaches the tagged decoders.
    if (body->is_object()) {
        for (const auto& [name, value] : body->items()) check_record(value);
    }
    return 0;
}
