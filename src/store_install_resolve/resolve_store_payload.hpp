#pragma once
// ResolveStoreExePayload: the request of resolve_store_executable, a JSON object tagged by
// "kind" with one identifier member, or the array form [kind, identifier].
//
//   Result<ResolveStoreExePayload> p = decode_resolve_store_payload(
//       Json{{"kind", "gog"}, {"gog_product_id", 1207658924}});
//   store_kind_name(*p) == "gog"
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "support/json.hpp"
#include "support/result.hpp"

namespace quillmar::store_install_resolve {

struct EpicRequest {
    std::string epic_catalog_id;
};
struct GogRequest {
    std::uint32_t gog_product_id = 0;
};
struct EaRequest {
    std::string ea_product_id;
};
struct UbisoftRequest {
    std::string ubisoft_space_id;
};

using ResolveStoreExePayload = std::variant<EpicRequest, GogRequest, EaRequest, UbisoftRequest>;

// The JSON reader's message on failure: the missing member, the unknown kind with the expected
// ones, or the wrong type. Other members are ignored.
Result<ResolveStoreExePayload> decode_resolve_store_payload(const Json& value);

// "epic", "gog", "ea" or "ubisoft".
std::string_view store_kind_name(const ResolveStoreExePayload& payload);

}  // namespace quillmar::store_install_resolve
