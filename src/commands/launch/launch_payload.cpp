/*
 * Turns the JSON request of a launch into one of the LaunchPayload alternatives and a launch
 * result back into JSON. The shared tagged-record reader picks the kind and hands over a field
 * reader, from which read_members fills the matching struct. The first failing read returns its
 * error straight away.
 */
#include "commands/launch/launch_payload.hpp"

#include <iterator>

#include "support/json_record.hpp"

namespace quillmar::commands::launch {

namespace {

constexpr std::string_view kSteamFields[] = {"steam_app_id"};
constexpr std::string_view kUriFields[] = {"uri"};
constexpr std::string_view kLocalFields[] = {"executable_path", "working_dir", "launch_args"};
// In the order of LaunchPayload's alternatives.
constexpr support::TaggedKind kKinds[] = {
    {"steam", kSteamFields, "struct variant LaunchPayload::Steam"},
    {"uri", kUriFields, "struct variant LaunchPayload::Uri"},
    {"local", kLocalFields, "struct variant LaunchPayload::Local"},
};
// Catches a kind added on one side only. It compares counts, not order, so swapped entries still
// compile and would mislabel payloads.
static_assert(std::size(kKinds) == std::variant_size_v<LaunchPayload>);
constexpr support::TaggedEnum kPayload{"internally tagged enum LaunchPayload", kKinds};

// kind_index is the position in kKinds, so the case numbers must follow that table: 0 steam, 1
// uri, and the default takes local.
Result<LaunchPayload> read_members(const support::TaggedRecord& t) {
    const support::RecordReader& m = t.fields;
    switch (t.kind_index) {
        case 0: return LaunchPayload(SteamLaunch{QM_TRY(m.u32("steam_app_id"))});
        case 1: return LaunchPayload(UriLaunch{QM_TRY(m.text("uri"))});
        default: {
            LocalLaunch local;
            local.executable_path = QM_TRY(m.text("executable_path"));
            local.working_dir = QM_TRY(m.optional_text("working_dir"));
            local.launch_args = QM_TRY(m.optional_text("launch_args"));
            return LaunchPayload(std::move(local));
        }
    }
}

}  // namespace

Result<LaunchPayload> decode_launch_payload(const Json& value) {
    const support::TaggedRecord t = QM_TRY(support::read_tagged_record(value, kPayload));
    LaunchPayload payload = QM_TRY(read_members(t));
    QM_TRY(t.fields.no_extra());  // a wrong member is reported before a wrong length
    return payload;
}

std::string_view launch_kind_name(const LaunchPayload& payload) { return kKinds[payload.index()].name; }

// The pid member is written even without a pid, so a Steam launch replies {"pid":null}.
OrderedJson to_json(const LaunchResult& result) {
    OrderedJson j = OrderedJson::object();
    j["pid"] = result.pid ? OrderedJson(*result.pid) : OrderedJson(nullptr);
    return j;
}

}  // namespace quillmar::commands::launch
