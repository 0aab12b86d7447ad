#include "store_install_resolve/resolve_store_payload.hpp"

#include <array>

#include "support/json_record.hpp"

namespace quillmar::store_install_resolve {

namespace {

constexpr std::string_view kEnumName = "internally tagged enum ResolveStoreExePayload";

struct KindInfo {
    std::string_view kind;
    std::string_view member;
    std::string_view variant;
};
constexpr std::array<KindInfo, 4> kKinds = {{
    {"epic", "epic_catalog_id", "struct variant ResolveStoreExePayload::Epic"},
    {"gog", "gog_product_id", "struct variant ResolveStoreExePayload::Gog"},
    {"ea", "ea_product_id", "struct variant ResolveStoreExePayload::Ea"},
    {"ubisoft", "ubisoft_space_id", "struct variant ResolveStoreExePayload::Ubisoft"},
}};

Result<const KindInfo*> kind_of(const Json& tag) {
    if (!tag.is_string()) return err(support::json_type_error(tag, "variant identifier"));
    const std::string& kind = tag.get_ref<const std::string&>();
    for (const KindInfo& k : kKinds) {
        if (k.kind == kind) return &k;
    }
    return err("unknown variant `" + kind + "`, expected one of `epic`, `gog`, `ea`, `ubisoft`");
}

Result<ResolveStoreExePayload> decode_member(const KindInfo& k, const Json& v) {
    if (k.kind == "gog") return ResolveStoreExePayload(GogRequest{QM_TRY(support::json_u32(v))});
    std::string text = QM_TRY(support::json_text(v));
    if (k.kind == "epic") return ResolveStoreExePayload(EpicRequest{std::move(text)});
    if (k.kind == "ea") return ResolveStoreExePayload(EaRequest{std::move(text)});
    return ResolveStoreExePayload(UbisoftRequest{std::move(text)});
}

}  // namespace

Result<ResolveStoreExePayload> decode_resolve_store_payload(const Json& value) {
    if (value.is_object()) {
        auto tag = value.find("kind");
        if (tag == value.end()) return err("missing field `kind`");
        const KindInfo* k = QM_TRY(kind_of(*tag));
        auto member = value.find(k->member);
        if (member == value.end()) return err("missing field `" + std::string(k->member) + "`");
        return decode_member(*k, *member);
    }
    if (value.is_array()) {
        if (value.empty()) return err("invalid length 0, expected " + std::string(kEnumName));
        const KindInfo* k = QM_TRY(kind_of(value[0]));
        if (value.size() < 2) return err("invalid length 0, expected " + std::string(k->variant) + " with 1 element");
        if (value.size() > 2) {
            return err("invalid length " + std::to_string(value.size() - 1) + ", expected 1 element in sequence");
        }
        return decode_member(*k, value[1]);
    }
    return err(support::json_type_error(value, kEnumName));
}

std::string_view store_kind_name(const ResolveStoreExePayload& payload) { return kKinds[payload.index()].kind; }

}  // namespace quillmar::store_install_resolve
