#include "diagnostics/export/export_redaction.hpp"

#include <zlib.h>

#include <algorithm>

#include "diagnostics/log_archive.hpp"
#include "diagnostics/redact/redact.hpp"
#include "support/json.hpp"

namespace quillmar::diagnostics {

namespace {

// Each line of `text` ("\n" kept), handed to `visit`; stops when it returns true.
template <class Visit>
void for_each_line(std::string_view text, Visit&& visit) {
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        const bool ended = end != std::string_view::npos;
        if (!ended) end = text.size();
        if (visit(text.substr(start, end - start), ended)) return;
        start = end + 1;
    }
}

// What redaction would replace in a text as the writer had it: in each of its lines (a stack
// is redacted line by line).
std::optional<std::string_view> redactable_in_lines(std::string_view text) {
    std::optional<std::string_view> found;
    for_each_line(text, [&](std::string_view line, bool) { return (found = redactable_part(line)).has_value(); });
    return found;
}

// Looks at the string values of one record, escapes undone, and at the names of the members
// below the record's own (which the writer replaces when they are sensitive). The record's own
// member names are written as given and are not looked at.
class RecordTexts : public nlohmann::json_sax<Json> {
public:
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t& s) override {
        if (!found) found = redactable_in_lines(s);
        return true;
    }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override {
        if (depth_ == 0) record_is_object_ = true;
        ++depth_;
        return true;
    }
    bool key(string_t& name) override {
        if (!(record_is_object_ && depth_ == 1) && is_sensitive_member_name(name)) sensitive_member = true;
        return true;
    }
    bool end_object() override {
        --depth_;
        return true;
    }
    bool start_array(std::size_t) override {
        ++depth_;
        return true;
    }
    bool end_array() override {
        --depth_;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

    std::optional<std::string_view> found;  // a text redaction would change
    bool sensitive_member = false;          // a member that redaction would replace, maybe already replaced

private:
    int depth_ = 0;
    bool record_is_object_ = false;
};

// Every text through the rules, and the members of sensitive names below the record's own
// replaced; true when anything changed.
bool redact_in_place(OrderedJson& v, bool record_members) {
    bool changed = false;
    if (v.is_string()) {
        std::string& text = v.get_ref<std::string&>();
        std::string redacted = redact_lines(text);
        if (redacted != text) {
            text = std::move(redacted);
            changed = true;
        }
    } else if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!record_members && is_sensitive_member_name(it.key())) {
                if (*it != kRedacted) {
                    *it = kRedacted;
                    changed = true;
                }
            } else {
                changed = redact_in_place(*it, false) || changed;
            }
        }
    } else if (v.is_array()) {
        for (OrderedJson& element : v) changed = redact_in_place(element, false) || changed;
    }
    return changed;
}

// One line as the export packs it; none when it stays as it is.
std::optional<std::string> redacted_line(std::string_view line) {
    RecordTexts texts;
    if (Json::sax_parse(line.begin(), line.end(), &texts)) {
        if (!texts.found && !texts.sensitive_member) return std::nullopt;
        if (Result<OrderedJson> record = support::parse_ordered_json_bounded(line)) {
            if (!redact_in_place(*record, record->is_object())) return std::nullopt;
            return support::dump_json(*record);
        }
    }
    // No record (or one nested too deep to rebuild): the rules run on the line as it is.
    std::string redacted = redact_lines(line);
    if (redacted == line) return std::nullopt;
    return redacted;
}

// The lines of `text` as the export packs them; none when every one stays as it is.
std::optional<std::string> redacted_lines(std::string_view text) {
    std::string out;
    bool changed = false;
    std::size_t kept = 0;  // bytes of `text` before the first line that changed, not yet in `out`
    for_each_line(text, [&](std::string_view line, bool ended) {
        std::optional<std::string> redacted = redacted_line(line);
        if (redacted && !changed) {
            changed = true;
            out.reserve(text.size());
            out.append(text.substr(0, kept));
        }
        if (changed) {
            out.append(redacted ? std::string_view(*redacted) : line);
            if (ended) out.push_back('\n');
        } else {
            kept += line.size() + (ended ? 1 : 0);
        }
        return false;
    });
    if (!changed) return std::nullopt;
    return out;
}

bool begins_as_gzip(std::string_view bytes) { return bytes.size() >= 2 && bytes[0] == '\x1f' && bytes[1] == '\x8b'; }

}  // namespace

// The decompressed bytes of a gzip stream (the log writer's archives), or none when `bytes` is
// no whole one: the records inside are looked at, not their compressed form, in which the address
// rules would find something in every few megabytes of noise.
std::optional<std::string> gunzip(std::string_view bytes) {
    if (bytes.size() < 18 || !begins_as_gzip(bytes)) return std::nullopt;
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
    struct Ender {
        z_stream* z;
        ~Ender() { inflateEnd(z); }
    } ender{&z};
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(std::min<std::size_t>(bytes.size(), 1u << 30));
    std::string out;
    char buf[256 * 1024];
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        const int rc = inflate(&z, Z_NO_FLUSH);
        out.append(buf, sizeof buf - z.avail_out);
        if (rc == Z_STREAM_END) {
            if (z.avail_in == 0) return out;
            if (inflateReset(&z) != Z_OK) return std::nullopt;  // another member follows
        } else if (rc != Z_OK) {
            return std::nullopt;
        }
    }
}

Result<std::string> redacted_for_export(std::string bytes) {
    if (begins_as_gzip(bytes)) {
        const std::optional<std::string> inside = gunzip(bytes);
        if (!inside) return bytes;  // damaged, or no archive at all: as it is
        std::optional<std::string> redacted = redacted_lines(*inside);
        if (!redacted) return bytes;
        return gzip_text(*redacted);
    }
    std::optional<std::string> redacted = redacted_lines(bytes);
    return redacted ? std::move(*redacted) : std::move(bytes);
}

std::optional<std::string_view> redactable_in_text(std::string_view text) {
    std::optional<std::string_view> found;
    for_each_line(text, [&](std::string_view line, bool) {
        RecordTexts texts;
        found = Json::sax_parse(line.begin(), line.end(), &texts) ? texts.found : redactable_part(line);
        return found.has_value();
    });
    return found;
}

}  // namespace quillmar::diagnostics
