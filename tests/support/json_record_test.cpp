// Records in their object and array forms, and tagged records, with the reasons a mismatch gives.
#include "support/json_record.hpp"

#include <gtest/gtest.h>

namespace quillmar::support {
namespace {

Json parse(const char* text) { return Json::parse(text); }

constexpr std::string_view kDiagFields[] = {"level", "module", "event", "errorCode", "context", "stack"};

struct DiagInput {
    std::string level, module, event;
    std::optional<std::string> error_code;
    Json context;
    std::optional<std::string> stack;
};

Result<DiagInput> decode_diag(const Json& v) {
    RecordReader r = QM_TRY(RecordReader::open(v, kDiagFields));
    DiagInput d;
    d.level = QM_TRY(r.text("level"));
    d.module = QM_TRY(r.text("module"));
    d.event = QM_TRY(r.text("event"));
    d.error_code = QM_TRY(r.optional_text("errorCode"));
    if (const Json* c = r.get("context")) d.context = *c;
    d.stack = QM_TRY(r.optional_text("stack"));
    return d;
}

TEST(RecordReader, ReadsObjectAndArrayFormsAlike) {
    for (const char* text : {R"({"level":"INFO","module":"ui","event":"e","errorCode":null,"context":{"k":1},"extra":5})",
                             R"(["INFO","ui","e",null,{"k":1}])"}) {
        auto d = decode_diag(parse(text));
        ASSERT_TRUE(d.ok()) << text << ": " << d.error();
        EXPECT_EQ(d->level, "INFO");
        EXPECT_EQ(d->event, "e");
        EXPECT_EQ(d->error_code, std::nullopt);
        EXPECT_EQ(d->context, parse(R"({"k":1})"));
        EXPECT_EQ(d->stack, std::nullopt);
    }
}

TEST(RecordReader, Failures) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {R"({"module":"m"})", "missing field `level`"},
        {R"({"level":"I","module":"m"})", "missing field `event`"},
        {R"({"level":"I","module":"m","event":null})", "field `event`: invalid type: null, expected a string"},
        {R"({"level":"I","module":"m","event":"e","stack":3})", "field `stack`: invalid type: integer `3`, expected a string"},
        {R"(["I","m"])", "missing field `event`"},
        {R"(["I","m","e",null,null,null,"seventh"])", "invalid length 7, expected at most 6 elements"},
        {R"("text")", "invalid type: string, expected a record"},
    };
    for (const auto& c : cases) {
        auto d = decode_diag(parse(c.text));
        ASSERT_FALSE(d.ok()) << c.text;
        EXPECT_NE(d.error().find(c.error), std::string::npos) << c.text << " -> " << d.error();
    }
}

constexpr std::string_view kSteam[] = {"steam_app_id"};
constexpr std::string_view kUri[] = {"uri"};
constexpr std::string_view kLocal[] = {"executable_path", "working_dir", "launch_args"};
constexpr TaggedKind kLaunchKinds[] = {{"steam", kSteam}, {"uri", kUri}, {"local", kLocal}};

TEST(TaggedRecord, ReadsTheKindsMembersInBothForms) {
    struct Case {
        const char* text;
        std::size_t kind;
    } cases[] = {
        {R"({"kind":"steam","steam_app_id":440,"other":1})", 0},
        {R"(["steam",440])", 0},
        {R"({"uri":"x","kind":"uri"})", 1},
        {R"(["local","C:\\g.exe",null])", 2},
    };
    for (const auto& c : cases) {
        auto t = read_tagged_record(parse(c.text), kLaunchKinds);
        ASSERT_TRUE(t.ok()) << c.text << ": " << t.error();
        EXPECT_EQ(t->kind_index, c.kind);
        EXPECT_EQ(t->kind, kLaunchKinds[c.kind].name);
    }
    const Json steam_value = parse(R"(["steam",440])");
    auto steam = read_tagged_record(steam_value, kLaunchKinds);
    EXPECT_EQ(*steam->fields.u32("steam_app_id"), 440u);
    const Json local_value = parse(R"(["local","C:\\g.exe"])");
    auto local = read_tagged_record(local_value, kLaunchKinds);
    EXPECT_EQ(*local->fields.text("executable_path"), "C:\\g.exe");
    EXPECT_EQ(*local->fields.optional_text("launch_args"), std::nullopt);
}

TEST(TaggedRecord, Failures) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {R"({"kind":"Steam","steam_app_id":440})", "unknown variant `Steam`, expected one of `steam`, `uri`, or `local`"},
        {R"({"steam_app_id":440})", "missing field `kind`"},
        {R"({"kind":3})", "field `kind`: invalid type: integer `3`"},
        {R"([])", "missing field `kind`"},
        {R"(["uri","a","b"])", "invalid length 3, expected at most 2 elements"},
        {R"(7)", "expected a record"},
    };
    for (const auto& c : cases) {
        auto t = read_tagged_record(parse(c.text), kLaunchKinds);
        ASSERT_FALSE(t.ok()) << c.text;
        EXPECT_NE(t.error().find(c.error), std::string::npos) << c.text << " -> " << t.error();
    }
    // A missing member of the kind is reported when the member is read.
    const Json no_id = parse(R"({"kind":"steam"})");
    auto t = read_tagged_record(no_id, kLaunchKinds);
    ASSERT_TRUE(t.ok());
    EXPECT_EQ(t->fields.u32("steam_app_id").error(), "missing field `steam_app_id`");
}

TEST(TaggedRecord, TwoKindsAreJoinedWithOr) {
    constexpr TaggedKind kinds[] = {{"a", {}}, {"b", {}}};
    EXPECT_EQ(read_tagged_record(parse(R"({"kind":"c"})"), kinds).error(), "unknown variant `c`, expected `a` or `b`");
}

}  // namespace
}  // namespace quillmar::support
