#include "commands/launch/launch_payload.hpp"

#include <span>
#include <vector>

#include "support/json_record.hpp"

namespace quillmar::launch {

namespace {

constexpr std::string_view kEnumName = "internally tagged enum LaunchPayload";

// A value as type errors name it (as the argument readers do).
std::string describe(const Json& v) {
    switch (v.type()) {
        case Json::value_t::boolean: return v.get<bool>() ? "boolean `true`" : "boolean `false`";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "integer `" + v.dump() + "`";
        case Json::value_t::number_float: return "floating point `" + v.dump() + "`";
        case Json::value_t::array: return "sequence";
        case Json::value_t::object: return "map";
        default: return v.type_name();
    }
}

std::string missing_field(std::string_view name) { return "missing field `" + std::string(name) + "`"; }

std::string elements_text(std::size_t n) { return n == 1 ? "1 element" : std::to_string(n) + " elements"; }

// Members of one kind, read from the object form by name or from the array form by position.
class Members {
public:
    Members(const Json& object) : object_(&object) {}
    Members(std::span<const Json> elements, std::string variant, std::size_t declared)
        : elements_(elements), variant_(std::move(variant)), declared_(declared) {}

    // The member at `index` (declaration order) named `name`; null when absent.
    Result<const Json*> get(std::size_t index, std::string_view name, bool required) const {
        if (object_) {
            auto it = object_->find(name);
            if (it == object_->end()) {
                if (required) return err(missing_field(name));
                return static_cast<const Json*>(nullptr);
            }
            return &*it;
        }
        if (index < elements_.size()) return &elements_[index];
        if (!required) return static_cast<const Json*>(nullptr);
        return err("invalid length " + std::to_string(elements_.size()) + ", expected " + variant_ + " with " +
                   elements_text(declared_));
    }

    Status no_extra() const {
        if (object_ || elements_.size() <= declared_) return ok_status();
        return err("invalid length " + std::to_string(elements_.size()) + ", expected " + elements_text(declared_) +
                   " in sequence");
    }

private:
    const Json* object_ = nullptr;
    std::span<const Json> elements_;
    std::string variant_;
    std::size_t declared_ = 0;
};

Result<std::optional<std::string>> optional_text(const Json* v) {
    if (!v || v->is_null()) return std::optional<std::string>{};
    return std::optional<std::string>(QM_TRY(support::json_text(*v, "")));
}

Result<LaunchPayload> decode_kind(std::string_view kind, const Members& m) {
    if (kind == "steam") {
        const Json* id = QM_TRY(m.get(0, "steam_app_id", true));
        std::uint32_t v = QM_TRY(support::json_u32(*id, "steam_app_id"));
        QM_TRY(m.no_extra());
        return LaunchPayload(SteamLaunch{v});
    }
    if (kind == "uri") {
        const Json* uri = QM_TRY(m.get(0, "uri", true));
        std::string v = QM_TRY(support::json_text(*uri, "uri"));
        QM_TRY(m.no_extra());
        return LaunchPayload(UriLaunch{std::move(v)});
    }
    const Json* exe = QM_TRY(m.get(0, "executable_path", true));
    LocalLaunch local;
    local.executable_path = QM_TRY(support::json_text(*exe, "executable_path"));
    local.working_dir = QM_TRY(optional_text(QM_TRY(m.get(1, "working_dir", false))));
    local.launch_args = QM_TRY(optional_text(QM_TRY(m.get(2, "launch_args", false))));
    QM_TRY(m.no_extra());
    return LaunchPayload(std::move(local));
}

Result<std::string> kind_of(const Json& tag) {
    if (!tag.is_string()) return err("invalid type: " + describe(tag) + ", expected variant identifier");
    std::string kind = tag.get<std::string>();
    if (kind != "steam" && kind != "uri" && kind != "local") {
        return err("unknown variant `" + kind + "`, expected one of `steam`, `uri`, `local`");
    }
    return kind;
}

std::string variant_name(std::string_view kind) {
    if (kind == "steam") return "struct variant LaunchPayload::Steam";
    if (kind == "uri") return "struct variant LaunchPayload::Uri";
    return "struct variant LaunchPayload::Local";
}

std::size_t declared_members(std::string_view kind) { return kind == "local" ? 3 : 1; }

}  // namespace

Result<LaunchPayload> decode_launch_payload(const Json& value) {
    if (value.is_object()) {
        auto tag = value.find("kind");
        if (tag == value.end()) return err(missing_field("kind"));
        std::string kind = QM_TRY(kind_of(*tag));
        return decode_kind(kind, Members(value));
    }
    if (value.is_array()) {
        if (value.empty()) return err("invalid length 0, expected " + std::string(kEnumName));
        std::string kind = QM_TRY(kind_of(value[0]));
        const auto& all = value.get_ref<const Json::array_t&>();
        std::span<const Json> rest(all.data() + 1, all.size() - 1);
        return decode_kind(kind, Members(rest, variant_name(kind), declared_members(kind)));
    }
    return err("invalid type: " + describe(value) + ", expected " + std::string(kEnumName));
}

std::string_view launch_kind_name(const LaunchPayload& payload) {
    switch (payload.index()) {
        case 0: return "steam";
        case 1: return "uri";
        default: return "local";
    }
}

OrderedJson to_json(const LaunchResult& result) {
    OrderedJson j = OrderedJson::object();
    j["pid"] = result.pid ? OrderedJson(*result.pid) : OrderedJson(nullptr);
    return j;
}

}  // namespace quillmar::launch
