#include "support/json.hpp"

#include <array>
#include <cstdint>
#include <cstring>

#include "support/text.hpp"

namespace quillmar::support {

namespace {
struct DepthExceeded {};
struct TreeTooLarge {};

// What the parsed tree takes of the heap, about: a value's slot in its container, and the blocks
// of objects, members, arrays and strings as the allocator hands them out (measured: an array of
// empty objects costs 64 bytes an element, one of {"a":1} 176).
constexpr std::size_t kSlotBytes = 16;
constexpr std::size_t kObjectBytes = 64;
constexpr std::size_t kMemberBytes = 96;
constexpr std::size_t kArrayBytes = 32;
constexpr std::size_t kStringBytes = 48;
constexpr std::size_t kInlineText = 15;  // texts this short live inside the string itself

std::size_t text_bytes(std::size_t length) { return length > kInlineText ? length + 1 + 16 : 0; }

// The plain DOM builder with a nesting count and a running cost of the tree: one pass at the cost
// of an unbounded parse. (The library's callback parser rescans the enclosing container whenever
// a value in it ends, which is quadratic in the number of members.) Syntax errors still reach the
// builder in input order, so whichever fault comes first is the one reported.
template <class J>
class BoundedBuilder : public nlohmann::detail::json_sax_dom_parser<J> {
    using Base = nlohmann::detail::json_sax_dom_parser<J>;

public:
    BoundedBuilder(J& root, JsonBounds bounds) : Base(root, true), bounds_(bounds) {}
    bool null() {
        cost(kSlotBytes);
        return Base::null();
    }
    bool boolean(bool v) {
        cost(kSlotBytes);
        return Base::boolean(v);
    }
    bool number_integer(typename J::number_integer_t v) {
        cost(kSlotBytes);
        return Base::number_integer(v);
    }
    bool number_unsigned(typename J::number_unsigned_t v) {
        cost(kSlotBytes);
        return Base::number_unsigned(v);
    }
    bool number_float(typename J::number_float_t v, const typename J::string_t& s) {
        cost(kSlotBytes);
        return Base::number_float(v, s);
    }
    bool string(typename J::string_t& v) {
        cost(kSlotBytes + kStringBytes + text_bytes(v.size()));
        return Base::string(v);
    }
    bool key(typename J::string_t& k) {
        cost(kMemberBytes + text_bytes(k.size()));
        return Base::key(k);
    }
    bool start_object(std::size_t n) {
        enter(kObjectBytes);
        return Base::start_object(n);
    }
    bool start_array(std::size_t n) {
        enter(kArrayBytes);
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
    void enter(std::size_t container_bytes) {
        if (depth_ >= bounds_.max_depth) throw DepthExceeded{};
        ++depth_;
        cost(kSlotBytes + container_bytes);
    }
    void cost(std::size_t bytes) {
        tree_bytes_ += bytes;
        if (bounds_.max_tree_bytes != 0 && tree_bytes_ > bounds_.max_tree_bytes) throw TreeTooLarge{};
    }
    int depth_ = 0;
    std::size_t tree_bytes_ = 0;
    JsonBounds bounds_;
};

std::string mib_text(std::size_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MiB"; }

template <class J>
Result<J> parse_bounded(std::string_view text, JsonBounds bounds) {
    try {
        J value;
        BoundedBuilder<J> builder(value, bounds);
        J::sax_parse(text.begin(), text.end(), &builder);
        return value;
    } catch (const DepthExceeded&) {
        return err("JSON nesting is deeper than " + std::to_string(bounds.max_depth) + " levels");
    } catch (const TreeTooLarge&) {
        return err("JSON of " + mib_text(text.size()) + " holds too many values: parsed, it would take more than " +
                   mib_text(bounds.max_tree_bytes) + " of memory");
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

Result<Json> parse_json_bounded(std::string_view text, int max_depth) {
    return parse_bounded<Json>(text, {.max_depth = max_depth});
}
Result<Json> parse_json_bounded(std::string_view text, JsonBounds bounds) { return parse_bounded<Json>(text, bounds); }
Result<OrderedJson> parse_ordered_json_bounded(std::string_view text, int max_depth) {
    return parse_bounded<OrderedJson>(text, {.max_depth = max_depth});
}

namespace {

template <class J>
std::string library_dump(const J& v) {
    return v.dump(-1, ' ', false, J::error_handler_t::replace);
}

// What writing each byte inside a text adds to it: 1 for the quotation mark, the reverse solidus
// and the controls with a short escape, 5 for the other controls (\u00XX), 0 for the rest.
constexpr std::array<unsigned char, 256> kEscapeExtra = [] {
    std::array<unsigned char, 256> extra{};
    for (int c = 0; c < 0x20; ++c) extra[c] = 5;
    for (unsigned char c : {'"', '\\', '\b', '\f', '\n', '\r', '\t'}) extra[c] = 1;
    return extra;
}();

// A text as the library writes it (the quotation mark, the reverse solidus and the characters
// below U+0020 escaped, every other character as it is), sized first and then written in place:
// the library looks at each byte on its own, which a reply of many megabytes of texts pays for.
// A text that is not valid UTF-8 goes to the library, whose replacement of it stays the one
// written.
template <class J>
void write_text(std::string& out, const std::string& text) {
    if (!is_valid_utf8(text)) {
        out += library_dump(J(text));
        return;
    }
    std::size_t extra = 0;
    for (char c : text) extra += kEscapeExtra[static_cast<unsigned char>(c)];
    const std::size_t at = out.size();
    out.resize(at + text.size() + extra + 2);
    char* o = out.data() + at;
    *o++ = '"';
    if (extra == 0) {
        std::memcpy(o, text.data(), text.size());
        o += text.size();
    } else {
        static constexpr char kHex[] = "0123456789abcdef";
        for (char ch : text) {
            const auto c = static_cast<unsigned char>(ch);
            if (!kEscapeExtra[c]) {
                *o++ = ch;
                continue;
            }
            *o++ = '\\';
            switch (c) {
                case '"': *o++ = '"'; break;
                case '\\': *o++ = '\\'; break;
                case '\b': *o++ = 'b'; break;
                case '\f': *o++ = 'f'; break;
                case '\n': *o++ = 'n'; break;
                case '\r': *o++ = 'r'; break;
                case '\t': *o++ = 't'; break;
                default:
                    *o++ = 'u', *o++ = '0', *o++ = '0', *o++ = kHex[c >> 4], *o++ = kHex[c & 15];
            }
        }
    }
    *o = '"';
}

// The library's compact form, with its texts written by write_text; numbers, literals and binary
// values are the library's own.
template <class J>
void write_compact(std::string& out, const J& v) {
    switch (v.type()) {
        case J::value_t::object: {
            out.push_back('{');
            for (auto it = v.begin(); it != v.end(); ++it) {
                if (it != v.begin()) out.push_back(',');
                write_text<J>(out, it.key());
                out.push_back(':');
                write_compact(out, it.value());
            }
            out.push_back('}');
            return;
        }
        case J::value_t::array: {
            out.push_back('[');
            for (auto it = v.begin(); it != v.end(); ++it) {
                if (it != v.begin()) out.push_back(',');
                write_compact(out, *it);
            }
            out.push_back(']');
            return;
        }
        case J::value_t::string:
            write_text<J>(out, v.template get_ref<const std::string&>());
            return;
        default:
            out += library_dump(v);
    }
}

// About the length of the compact form, from the sizes of the texts: the writer then grows its
// buffer once, not by doubling through a reply of many megabytes.
template <class J>
std::size_t length_hint(const J& v) {
    switch (v.type()) {
        case J::value_t::object: {
            std::size_t n = 2;
            for (auto it = v.begin(); it != v.end(); ++it) n += it.key().size() + 4 + length_hint(it.value());
            return n;
        }
        case J::value_t::array: {
            std::size_t n = 2;
            for (const J& e : v) n += 1 + length_hint(e);
            return n;
        }
        case J::value_t::string:
            return v.template get_ref<const std::string&>().size() + 2;
        default:
            return 8;
    }
}

template <class J>
std::string compact(const J& v) {
    std::string out;
    const std::size_t hint = length_hint(v);
    out.reserve(hint + hint / 8);  // escapes add to the texts
    write_compact(out, v);
    return out;
}

}  // namespace

std::string dump_json(const Json& v) { return compact(v); }
std::string dump_json(const OrderedJson& v) { return compact(v); }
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
