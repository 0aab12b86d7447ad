/*
 * Turns JSON values into typed C++ values, or into an error text saying what was found and what
 * was expected. A record is read through one lookup that hides whether it came as an object,
 * searched by name, or as an array, indexed by the name's place in the declared list. For a tagged
 * record the kind is settled first, since it decides which list applies, and the reader then
 * starts behind the tag. The reader holds only pointers and views, so the value and the lists must
 * outlive it.
 */
#include "support/json_record.hpp"

#include <limits>

namespace quillmar::support {

namespace {

constexpr std::string_view kRecordExpected = "a record (an object or an array of its members)";

std::string type_error(const Json& v, std::string_view expected) { return json_type_error(v, expected); }

std::string elements_text(std::size_t n) { return n == 1 ? "1 element" : std::to_string(n) + " elements"; }

// The index of the kind named by the tag "kind". `enum_name` empty: a record's texts; otherwise
// the named enum's.
Result<std::size_t> find_kind(const Json& value, std::span<const TaggedKind> kinds, std::string_view enum_name) {
    const bool named = !enum_name.empty();
    const Json* tag = nullptr;
    if (value.is_object()) {
        auto it = value.find("kind");
        if (it != value.end()) tag = &*it;
    } else if (value.is_array()) {
        // An empty array has no tag. A named enum reports the length here, while a plain record
        // leaves `tag` null and gets the missing `kind` error below.
        if (!value.empty()) tag = &value[0];
        else if (named) return err("invalid length 0, expected " + std::string(enum_name));
    } else {
        return err(type_error(value, named ? enum_name : kRecordExpected));
    }
    if (!tag) return err("missing field `kind`");
    if (!tag->is_string()) {
        return err(named ? type_error(*tag, "variant identifier") : "field `kind`: " + type_error(*tag, "a kind name"));
    }
    const std::string& name = tag->get_ref<const std::string&>();
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (kinds[i].name != name) continue;
        // The subtraction cannot wrap, since a tag was found and the array holds at least that
        // element. With one declared member, an array of three gives 2 > 1 and fails with "invalid
        // length 3, expected at most 2 elements", the tag counted in both numbers. A named enum
        // leaves surplus elements to no_extra().
        if (!named && value.is_array() && value.size() - 1 > kinds[i].fields.size()) {
            return err("invalid length " + std::to_string(value.size()) + ", expected at most " +
                       std::to_string(kinds[i].fields.size() + 1) + " elements");
        }
        return i;
    }
    // Two kinds are joined by "or"; a longer list is "one of" them, with ", or " before the last
    // in a record's text.
    std::string expected;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (i) expected += kinds.size() == 2 ? " or " : (!named && i + 1 == kinds.size() ? ", or " : ", ");
        expected += "`" + std::string(kinds[i].name) + "`";
    }
    return err("unknown variant `" + name + "`, expected " +
               (kinds.size() > 2 ? "one of " + expected : expected));
}

}  // namespace

Result<std::string> json_text(const Json& v, std::string_view) {
    if (!v.is_string()) return err(type_error(v, "a string"));
    return v.get<std::string>();
}

Result<std::uint32_t> json_u32(const Json& v, std::string_view) {
    // The unsigned test must come first: is_number_integer() is true for unsigned numbers too, and
    // reading one above the int64_t range as signed would turn it negative. The parser stores
    // non-negative integers as unsigned, so the second branch serves negative numbers and values
    // built in code from signed integers.
    if (v.is_number_unsigned()) {
        auto n = v.get<std::uint64_t>();
        if (n > std::numeric_limits<std::uint32_t>::max()) {
            return err("invalid value: integer `" + std::to_string(n) + "`, expected u32");
        }
        return static_cast<std::uint32_t>(n);
    }
    if (v.is_number_integer()) {
        auto n = v.get<std::int64_t>();
        if (n < 0 || n > static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max())) {
            return err("invalid value: integer `" + std::to_string(n) + "`, expected u32");
        }
        return static_cast<std::uint32_t>(n);
    }
    return err(type_error(v, "u32"));
}

Result<std::int64_t> json_i64(const Json& v, std::string_view) {
    if (v.is_number_unsigned()) {
        auto n = v.get<std::uint64_t>();
        // 9223372036854775807 is the largest value that passes; one more would turn negative in
        // the cast below.
        if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return err("invalid value: integer `" + std::to_string(n) + "`, expected i64");
        }
        return static_cast<std::int64_t>(n);
    }
    if (v.is_number_integer()) return v.get<std::int64_t>();
    return err(type_error(v, "i64"));
}

Result<bool> json_bool(const Json& v, std::string_view) {
    if (!v.is_boolean()) return err(type_error(v, "a boolean"));
    return v.get<bool>();
}

// Only an array's length is checked; an object may carry undeclared members without an error.
Result<RecordReader> RecordReader::open(const Json& value, std::span<const std::string_view> fields) {
    if (value.is_array()) {
        if (value.size() > fields.size()) {
            return err("invalid length " + std::to_string(value.size()) + ", expected at most " +
                       std::to_string(fields.size()) + " elements");
        }
    } else if (!value.is_object()) {
        return err(type_error(value, kRecordExpected));
    }
    return RecordReader(&value, fields, 0);
}

// An object is searched directly, whether or not the name is declared; in an array an undeclared
// name counts as absent. With a tag in front (offset 1) and fields a and b, the array ["k", 5]
// gives a at index 1, while b lands on index 2, past the end, and yields null.
const Json* RecordReader::get(std::string_view field) const {
    if (value_->is_object()) {
        auto it = value_->find(field);
        return it == value_->end() ? nullptr : &*it;
    }
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (fields_[i] != field) continue;
        std::size_t at = offset_ + i;
        return at < value_->size() ? &(*value_)[at] : nullptr;
    }
    return nullptr;
}

std::string RecordReader::missing(std::string_view field) const {
    // The tag is left out of the count: a tag and one of two members reads "invalid length 1,
    // expected <variant> with 2 elements".
    if (!variant_.empty() && value_->is_array()) {
        return "invalid length " + std::to_string(value_->size() - offset_) + ", expected " + std::string(variant_) +
               " with " + elements_text(fields_.size());
    }
    return "missing field `" + std::string(field) + "`";
}

std::string RecordReader::member_error(std::string_view field, const std::string& reason) const {
    return variant_.empty() ? "field `" + std::string(field) + "`: " + reason : reason;
}

// A JSON null counts as present here, so it reaches `decode` and fails as a wrong type, not as a
// missing field.
template <class T, class F>
Result<T> RecordReader::required(std::string_view field, F&& decode) const {
    const Json* v = get(field);
    if (!v) return err(missing(field));
    Result<T> r = decode(*v);
    if (!r) return err(member_error(field, r.error()));
    return r;
}

Result<std::string> RecordReader::text(std::string_view field) const {
    return required<std::string>(field, [](const Json& v) { return json_text(v); });
}

Result<std::optional<std::string>> RecordReader::optional_text(std::string_view field) const {
    const Json* v = get(field);
    if (!v || v->is_null()) return std::optional<std::string>{};
    auto r = json_text(*v);
    if (!r) return err(member_error(field, r.error()));
    return std::optional<std::string>(std::move(r).value());
}

Result<std::uint32_t> RecordReader::u32(std::string_view field) const {
    return required<std::uint32_t>(field, [](const Json& v) { return json_u32(v); });
}

Result<std::int64_t> RecordReader::i64(std::string_view field) const {
    return required<std::int64_t>(field, [](const Json& v) { return json_i64(v); });
}

Result<bool> RecordReader::boolean(std::string_view field) const {
    return required<bool>(field, [](const Json& v) { return json_bool(v); });
}

Result<std::optional<bool>> RecordReader::optional_boolean(std::string_view field) const {
    const Json* v = get(field);
    if (!v || v->is_null()) return std::optional<bool>{};
    auto r = json_bool(*v);
    if (!r) return err(member_error(field, r.error()));
    return std::optional<bool>(*r);
}

Status RecordReader::no_extra() const {
    // The subtraction cannot wrap: the offset is 1 only for an array in which find_kind found a
    // tag.
    if (!value_->is_array() || value_->size() - offset_ <= fields_.size()) return ok_status();
    return err("invalid length " + std::to_string(value_->size() - offset_) + ", expected " +
               elements_text(fields_.size()) + " in sequence");
}

Result<TaggedRecord> read_tagged_record(const Json& value, std::span<const TaggedKind> kinds) {
    // The empty enum name selects the record texts and makes find_kind reject surplus elements
    // itself.
    const std::size_t i = QM_TRY(find_kind(value, kinds, {}));
    return TaggedRecord{i, kinds[i].name, RecordReader(&value, kinds[i].fields, value.is_array() ? 1 : 0)};
}

Result<TaggedRecord> read_tagged_record(const Json& value, const TaggedEnum& named) {
    const std::size_t i = QM_TRY(find_kind(value, named.kinds, named.name));
    const TaggedKind& k = named.kinds[i];
    return TaggedRecord{i, k.name, RecordReader(&value, k.fields, value.is_array() ? 1 : 0, k.variant)};
}

}  // namespace quillmar::support
