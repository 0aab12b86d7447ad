#include "support/json.hpp"

namespace quillmar::support {

namespace {
struct DepthExceeded {};

template <class J>
Result<J> parse_bounded(std::string_view text, int max_depth) {
    try {
        typename J::parser_callback_t cb = [max_depth](int depth, nlohmann::detail::parse_event_t event, J&) {
            if ((event == nlohmann::detail::parse_event_t::object_start ||
                 event == nlohmann::detail::parse_event_t::array_start) &&
                depth >= max_depth) {
                throw DepthExceeded{};
            }
            return true;
        };
        return J::parse(text.begin(), text.end(), cb);
    } catch (const DepthExceeded&) {
        return err("JSON nesting is deeper than " + std::to_string(max_depth) + " levels");
    } catch (const nlohmann::json::exception& e) {
        return err(e.what());
    }
}
}  // namespace

Result<Json> parse_json_bounded(std::string_view text, int max_depth) { return parse_bounded<Json>(text, max_depth); }
Result<OrderedJson> parse_ordered_json_bounded(std::string_view text, int max_depth) {
    return parse_bounded<OrderedJson>(text, max_depth);
}

std::string dump_json(const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); }
std::string dump_json(const OrderedJson& v) { return v.dump(-1, ' ', false, OrderedJson::error_handler_t::replace); }
std::string dump_json_pretty(const Json& v) { return v.dump(2, ' ', false, Json::error_handler_t::replace); }
std::string dump_json_pretty(const OrderedJson& v) {
    return v.dump(2, ' ', false, OrderedJson::error_handler_t::replace);
}

std::string json_type_error(const Json& v, std::string_view expected) {
    std::string what;
    switch (v.type()) {
        case Json::value_t::null: what = "null"; break;
        case Json::value_t::boolean: what = v.get<bool>() ? "boolean `true`" : "boolean `false`"; break;
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: what = "integer `" + v.dump() + "`"; break;
        case Json::value_t::number_float: what = "floating point `" + v.dump() + "`"; break;
        case Json::value_t::string: what = "string"; break;
        case Json::value_t::array: what = "sequence"; break;
        case Json::value_t::object: what = "map"; break;
        default: what = v.type_name(); break;
    }
    return "invalid type: " + what + ", expected " + std::string(expected);
}

}  // namespace quillmar::support
