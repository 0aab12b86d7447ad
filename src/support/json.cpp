#include "support/json.hpp"

#include <cstdint>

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

// Adds a member the object does not have yet. The sorted map finds its place; the ordered one
// appends, skipping its linear search for the name (the names come from one object, so they are
// unique), which keeps a large object's conversion linear.
void add_new_member(Json::object_t& members, const std::string& name, Json value) {
    members.emplace(name, std::move(value));
}
void add_new_member(OrderedJson::object_t& members, const std::string& name, OrderedJson value) {
    members.OrderedJson::object_t::Container::emplace_back(name, std::move(value));
}

template <class To, class From>
To convert(const From& v) {
    using T = typename From::value_t;
    switch (v.type()) {
        case T::object: {
            To out = To::object();
            auto& members = out.template get_ref<typename To::object_t&>();
            const auto& from = v.template get_ref<const typename From::object_t&>();
            for (const auto& [name, member] : from) add_new_member(members, name, convert<To>(member));
            return out;
        }
        case T::array: {
            To out = To::array();
            auto& elements = out.template get_ref<typename To::array_t&>();
            elements.reserve(v.size());
            for (const From& element : v) elements.push_back(convert<To>(element));
            return out;
        }
        case T::string: return To(v.template get_ref<const std::string&>());
        case T::boolean: return To(v.template get<bool>());
        case T::number_integer: return To(v.template get<std::int64_t>());
        case T::number_unsigned: return To(v.template get<std::uint64_t>());
        case T::number_float: return To(v.template get<double>());
        case T::binary: {
            const auto& b = v.get_binary();
            return b.has_subtype() ? To::binary(b, b.subtype()) : To::binary(b);
        }
        case T::discarded: return To(To::value_t::discarded);
        case T::null: break;
    }
    return To(nullptr);
}
}  // namespace

OrderedJson to_ordered(const Json& v) { return convert<OrderedJson>(v); }
Json to_sorted(const OrderedJson& v) { return convert<Json>(v); }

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
