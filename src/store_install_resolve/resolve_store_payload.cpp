/*
 * Turns the tagged JSON request into the matching variant alternative and names that alternative
 * again for logging. The kKinds table serves both directions: a row's position is the variant
 * index, and its field list supplies the member to read.
 */
#include "store_install_resolve/resolve_store_payload.hpp"

#include <iterator>

#include "support/json_record.hpp"

namespace quillmar::store_install_resolve {

namespace {

constexpr std::string_view kEpicFields[] = {"epic_catalog_id"};
constexpr std::string_view kGogFields[] = {"gog_product_id"};
constexpr std::string_view kEaFields[] = {"ea_product_id"};
constexpr std::string_view kUbisoftFields[] = {"ubisoft_space_id"};
// In the order of ResolveStoreExePayload's alternatives.
constexpr support::TaggedKind kKinds[] = {
    {"epic", kEpicFields, "struct variant ResolveStoreExePayload::Epic"},
    {"gog", kGogFields, "struct variant ResolveStoreExePayload::Gog"},
    {"ea", kEaFields, "struct variant ResolveStoreExePayload::Ea"},
    {"ubisoft", kUbisoftFields, "struct variant ResolveStoreExePayload::Ubisoft"},
};
// Catches a missing or surplus row but not a swapped one: rows in another order still compile, and
// store_kind_name would then give the wrong name.
static_assert(std::size(kKinds) == std::variant_size_v<ResolveStoreExePayload>);
constexpr support::TaggedEnum kPayload{"internally tagged enum ResolveStoreExePayload", kKinds};

}  // namespace

Result<ResolveStoreExePayload> decode_resolve_store_payload(const Json& value) {
    const support::TaggedRecord t = QM_TRY(support::read_tagged_record(value, kPayload));
    QM_TRY(t.fields.no_extra());  // a wrong length is reported before a wrong member
    const std::string_view member = kKinds[t.kind_index].fields[0];
    // GOG's identifier is a 32-bit number, so it has to branch off before the shared text read
    // below.
    if (t.kind_index == 1) return ResolveStoreExePayload(GogRequest{QM_TRY(t.fields.u32(member))});
    std::string id = QM_TRY(t.fields.text(member));
    if (t.kind_index == 0) return ResolveStoreExePayload(EpicRequest{std::move(id)});
    if (t.kind_index == 2) return ResolveStoreExePayload(EaRequest{std::move(id)});
    // Index 3 is what remains here. A fifth kind would also end up as a Ubisoft request unless it
    // gets a branch of its own above.
    return ResolveStoreExePayload(UbisoftRequest{std::move(id)});
}

std::string_view store_kind_name(const ResolveStoreExePayload& payload) { return kKinds[payload.index()].name; }

}  // namespace quillmar::store_install_resolve
