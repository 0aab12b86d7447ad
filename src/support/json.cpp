#include "support/json.hpp"

namespace quillmar::support {

namespace {
struct DepthExceeded {};

// The plain DOM builder with a nesting count: one pass at the cost of an unbounded parse. (The
// library's callback parser rescans the enclosing container whenever a value in it ends, which
// is quadratic in the number of members.) Syntax errors still reach the builder in input order,
// so whichever of the two faults comes first is the one reported.
template <class J>
class BoundedBuilder : public nlohmann::detail::json_sax_dom_parser<J> {
    using Base = nlohmann::detail::json_sax_dom_parser<J>;

public:
    BoundedBuilder(J& root, int max_depth) : Base(root, true), max_depth_(max_depth) {}
    bool start_object(std::size_t n) {
        enter();
        return Base::start_object(n);
    }
    bool start_array(std::size_t n) {
        enter();
        return Base::start_array(n);
    }
    bool end_object() {
        --depth_;
        return Base::end_object();
    }
    bool end_array() {
        --depth_;
        return Base::end_array();
    }

private:
    void enter() {
        if (depth_ >= max_depth_) throw DepthExceeded{};
        ++depth_;
    }
    int depth_ = 0;
    int max_depth_;
};

template <class J>
Result<J> parse_bounded(std::string_view text, int max_depth) {
    try {
        J value;
        BoundedBuilder<J> builder(value, max_depth);
        J::sax_parse(text.begin(), text.end(), &builder);
        return value;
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
