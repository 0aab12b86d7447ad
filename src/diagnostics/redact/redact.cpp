#include "diagnostics/redact/redact.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

#include "support/panic.hpp"
#include "support/text.hpp"

namespace quillmar::diagnostics {

namespace {

constexpr std::array<std::string_view, 23> kSensitiveNames = {
    "code",
    "token",
    "email",
    "passwd",
    "cookie",
    "secret",
    "apikey",
    "userid",
    "api_key",
    "user_id",
    "password",
    "sessionid",
    "set-cookie",
    "session_id",
    "accesstoken",
    "displayname",
    "access_token",
    "refreshtoken",
    "database_url",
    "refresh_token",
    "authorization",
    "client_secret",
    "connectionstring",
};

// Names that sign-in flows and signed links carry secrets under in a query or fragment; as
// members of a context they are left alone ("state" and "key" name ordinary values there).
constexpr std::array<std::string_view, 12> kSensitiveQueryNames = {
    "id_token", "authorizationcode", "exchangecode", "code_verifier", "pkceverifier", "state",
    "session",  "key",               "sig",          "signature",     "jwt",          "auth",
};

// The rules are matched by hand, each in one pass over the text; as expressions,
//   (?i)\bBearer\s+[A-Za-z0-9._~+/=-]+
//   \beyJ[A-Za-z0-9_-]{10,}\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\b
//   \b[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}\b
// with Unicode word characters and white space. The engine rescans the same run of characters
// from every start inside it (many "-eyJ" heads before a long run of "-" took seconds per
// megabyte), and even where it is linear, a call per match costs more than the whole pass.
// One word character, and one white-space character, in the engine's Unicode sense; asked only
// for characters outside ASCII.
constexpr const char* kWordCharPattern = R"(\w)";
constexpr const char* kSpaceCharPattern = R"(\s)";

// A compiled, JIT-compiled pattern. The interpreter is exponential on crafted input, so a
// pattern without JIT code is a fatal setup error, not a slow path.
struct Pattern {
    pcre2_code* code = nullptr;
};

Pattern compile_pattern(const char* source) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source), PCRE2_ZERO_TERMINATED,
                      PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr);
    if (!code) {
        PCRE2_UCHAR msg[256];
        pcre2_get_error_message(error, msg, sizeof msg);
        support::panic(std::string("redaction pattern failed to compile: ") +
                       reinterpret_cast<char*>(msg));
    }
    if (int rc = pcre2_jit_compile(code, PCRE2_JIT_COMPLETE); rc != 0) {
        PCRE2_UCHAR msg[256];
        pcre2_get_error_message(rc, msg, sizeof msg);
        support::panic(std::string("redaction pattern needs the PCRE2 JIT: ") +
                       reinterpret_cast<char*>(msg));
    }
    return Pattern{code};
}

// Compiled once per run (thread-safe static initialisation), then only read.
const Pattern& word_char_pattern() {
    static const Pattern p = compile_pattern(kWordCharPattern);
    return p;
}
const Pattern& space_char_pattern() {
    static const Pattern p = compile_pattern(kSpaceCharPattern);
    return p;
}

// Per-thread match state: match data sized for the largest pattern and a JIT stack that is
// larger than the default 32 KiB.
struct MatchState {
    pcre2_match_data* data = nullptr;
    pcre2_match_context* context = nullptr;
    pcre2_jit_stack* stack = nullptr;
    MatchState() {
        data = pcre2_match_data_create(4, nullptr);
        context = pcre2_match_context_create(nullptr);
        stack = pcre2_jit_stack_create(32 * 1024, 1024 * 1024, nullptr);
        if (!data || !context || !stack) support::panic("out of memory for redaction match state");
        pcre2_jit_stack_assign(context, nullptr, stack);
    }
    ~MatchState() {
        pcre2_jit_stack_free(stack);
        pcre2_match_context_free(context);
        pcre2_match_data_free(data);
    }
    MatchState(const MatchState&) = delete;
    MatchState& operator=(const MatchState&) = delete;
};

MatchState& match_state() {
    thread_local MatchState state;
    return state;
}

struct Span {
    std::size_t begin = 0, end = 0;
};

// The text with every non-overlapping match, left to right, replaced by `replacement` inserted
// literally; nothing when there is no match (most texts: no copy is made). `find(text, from)` is
// the leftmost match at or after `from`, if any; every match is non-empty.
template <class Find>
std::optional<std::string> replace_matches(std::string_view text, std::string_view replacement, Find find) {
    std::optional<std::string> out;
    std::size_t copied = 0;
    for (std::optional<Span> m = find(text, std::size_t{0}); m; m = find(text, m->end)) {
        if (!out) out.emplace().reserve(text.size());
        out->append(text.substr(copied, m->begin - copied));
        out->append(replacement);
        copied = m->end;
    }
    if (out) out->append(text.substr(copied));
    return out;
}

bool is_ascii_letter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool is_ascii_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_ascii_word(unsigned char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == '_'; }

// Base64url: the characters of each token part.
bool is_token_char(unsigned char c) { return is_ascii_word(c) || c == '-'; }
// The local part and the domain of an address.
bool is_local_char(unsigned char c) {
    return is_ascii_word(c) || c == '.' || c == '%' || c == '+' || c == '-';
}
bool is_domain_char(unsigned char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == '.' || c == '-'; }

// The longest UTF-8 sequence: one character never reaches further.
constexpr std::size_t kMaxCharBytes = 4;

// The length of the character outside ASCII that starts at `pos` when it matches `pattern`; none
// otherwise. Invalid UTF-8 matches nothing.
std::optional<std::size_t> pattern_char_at(const Pattern& pattern, std::string_view text, std::size_t pos) {
    MatchState& ms = match_state();
    // The engine is shown the few bytes one character can take, not the rest of the text: with
    // invalid UTF-8 allowed it checks the encoding of all it is given on every call.
    const std::string_view window = text.substr(pos, kMaxCharBytes);
    // An invalid sequence matches nothing: the engine moves on past it, even when anchored.
    if (pcre2_match(pattern.code, reinterpret_cast<PCRE2_SPTR>(window.data()), window.size(), 0, PCRE2_ANCHORED,
                    ms.data, ms.context) <= 0) {
        return std::nullopt;
    }
    const PCRE2_SIZE* match = pcre2_get_ovector_pointer(ms.data);
    if (match[0] != 0) return std::nullopt;
    return match[1];
}

// Whether the character starting at `pos` is a word character (Unicode letters and digits and
// "_"); invalid UTF-8 is not.
bool word_char_at(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return false;
    const auto c = static_cast<unsigned char>(text[pos]);
    if (c < 0x80) return is_ascii_word(c);
    return pattern_char_at(word_char_pattern(), text, pos).has_value();
}

// The end of the white-space character starting at `pos`, if one does.
std::optional<std::size_t> space_char_end(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return std::nullopt;
    const auto c = static_cast<unsigned char>(text[pos]);
    if (c < 0x80) return (c == ' ' || (c >= '\t' && c <= '\r')) ? std::optional<std::size_t>(pos + 1) : std::nullopt;
    if (auto length = pattern_char_at(space_char_pattern(), text, pos)) return pos + *length;
    return std::nullopt;
}

// Whether the character that ends just before `pos` is a word character.
bool word_char_before(std::string_view text, std::size_t pos) {
    if (pos == 0) return false;
    const auto c = static_cast<unsigned char>(text[pos - 1]);
    if (c < 0x80) return is_ascii_word(c);
    std::size_t start = pos - 1;
    while (start > 0 && pos - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    // A stray continuation byte after an ASCII character is invalid UTF-8.
    if (static_cast<unsigned char>(text[start]) < 0x80) return false;
    return pattern_char_at(word_char_pattern(), text, start) == pos - start;
}

bool word_boundary(std::string_view text, std::size_t pos) {
    return word_char_before(text, pos) != word_char_at(text, pos);
}

template <class Pred>
std::size_t run_end(std::string_view text, std::size_t pos, Pred in_run) {
    while (pos < text.size() && in_run(static_cast<unsigned char>(text[pos]))) ++pos;
    return pos;
}

// A JSON Web Token: "eyJ" and at least ten more characters, then two more parts, each joined
// by a full stop, ending at a word boundary. Each part is a whole run of token characters (a full
// stop can only follow the run's end), so a start that fails fails for every later start inside
// the same run: the search goes on after that run, and no character is read more than a few times.
std::optional<Span> find_jwt(std::string_view text, std::size_t from) {
    const std::size_t n = text.size();
    for (std::size_t s = text.find("eyJ", from); s != std::string_view::npos; s = text.find("eyJ", s)) {
        if (word_char_before(text, s)) {
            ++s;
            continue;
        }
        const std::size_t e1 = run_end(text, s + 3, is_token_char);
        const std::size_t next = e1;
        if (e1 - (s + 3) >= 10 && e1 < n && text[e1] == '.') {
            const std::size_t e2 = run_end(text, e1 + 1, is_token_char);
            if (e2 > e1 + 1 && e2 < n && text[e2] == '.') {
                const std::size_t p3 = e2 + 1;
                const std::size_t e3 = run_end(text, p3, is_token_char);
                // The longest third part that ends at a word boundary. Inside the run only a
                // change between "-" and a word character is one.
                if (e3 > p3 && word_boundary(text, e3)) return Span{s, e3};
                for (std::size_t q = e3 > p3 ? e3 - 1 : p3; q > p3; --q) {
                    if ((text[q - 1] == '-') != (text[q] == '-')) return Span{s, q};
                }
            }
        }
        s = next;
    }
    return std::nullopt;
}

// The end of the domain of an address whose "@" is just before `d`: the longest run of domain
// characters that ends with a full stop and two or more letters at a word boundary.
std::optional<std::size_t> address_domain_end(std::string_view text, std::size_t d) {
    const std::size_t f = run_end(text, d, is_domain_char);
    for (std::size_t j = f; j-- > d + 1;) {
        if (text[j] != '.') continue;
        const std::size_t letters_end = run_end(text.substr(0, f), j + 1, is_ascii_letter);
        if (letters_end - (j + 1) >= 2 && !word_char_at(text, letters_end)) return letters_end;
    }
    return std::nullopt;
}

bool is_label_char(unsigned char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == '-'; }

// The end of a domain of one label (a host of the local network: "user@localhost") whose "@"
// is just before `d`: letters, digits and "-" from a letter on, ending at a word boundary. A
// full stop inside makes it a dotted domain, the other rule's; one at its end closes a sentence.
// A colon after it makes it the scheme of a URL, as in a stack frame of WebKit's script engine
// ("render@quillmar-app://..."), unless a port number follows.
std::optional<std::size_t> local_domain_end(std::string_view text, std::size_t d) {
    const std::size_t n = text.size();
    if (d >= n || !is_ascii_letter(static_cast<unsigned char>(text[d]))) return std::nullopt;
    const std::size_t e = run_end(text, d, is_label_char);
    if (e < n && text[e] == '.') {
        const std::size_t after_stops = run_end(text, e, [](unsigned char c) { return c == '.'; });
        if (after_stops < n && is_domain_char(static_cast<unsigned char>(text[after_stops]))) return std::nullopt;
        return e;
    }
    if (word_char_at(text, e)) return std::nullopt;
    if (e < n && text[e] == ':' && !(e + 1 < n && is_ascii_digit(static_cast<unsigned char>(text[e + 1])))) {
        return std::nullopt;
    }
    return e;
}

// An address: a local part starting at a word boundary, "@" and the domain that `domain_end`
// finds. The local part is the whole run of its characters before the "@", so, as for tokens, a
// failed start fails for the rest of its run.
template <std::optional<std::size_t> (*domain_end)(std::string_view, std::size_t)>
std::optional<Span> find_address_with(std::string_view text, std::size_t from) {
    const std::size_t n = text.size();
    for (std::size_t s = text.find('@', from) == std::string_view::npos ? n : from; s < n;) {
        if (!is_local_char(static_cast<unsigned char>(text[s])) || !word_boundary(text, s)) {
            ++s;
            continue;
        }
        const std::size_t e = run_end(text, s, is_local_char);
        if (e < n && text[e] == '@') {
            if (auto end = domain_end(text, e + 1)) return Span{s, *end};
        }
        s = e;
    }
    return std::nullopt;
}

// An e-mail address whose domain ends in a full stop and two or more letters.
std::optional<Span> find_address(std::string_view text, std::size_t from) {
    return find_address_with<address_domain_end>(text, from);
}
// An address of a host without a domain.
std::optional<Span> find_local_address(std::string_view text, std::size_t from) {
    return find_address_with<local_domain_end>(text, from);
}

// The bearer characters of a token after the word.
bool is_bearer_token_char(unsigned char c) {
    static constexpr std::string_view kMore = "._~+/=-";
    return is_ascii_letter(c) || is_ascii_digit(c) || kMore.find(static_cast<char>(c)) != std::string_view::npos;
}

// "Bearer" in any case at a word boundary, white space and a token. A start that fails has no
// other start inside the word or its white space, so the search goes on after them.
std::optional<Span> find_bearer(std::string_view text, std::size_t from) {
    static constexpr std::string_view kWord = "bearer";
    const std::size_t n = text.size();
    for (std::size_t s = text.find_first_of("bB", from); s != std::string_view::npos && s + kWord.size() < n;
         s = text.find_first_of("bB", s)) {
        std::size_t k = 1;
        while (k < kWord.size() && (text[s + k] | 0x20) == kWord[k]) ++k;
        if (k < kWord.size() || word_char_before(text, s)) {
            s += k;
            continue;
        }
        std::size_t p = s + kWord.size();
        while (auto e = space_char_end(text, p)) p = *e;
        if (p > s + kWord.size()) {
            const std::size_t e = run_end(text, p, is_bearer_token_char);
            if (e > p) return Span{s, e};
        }
        s = p;
    }
    return std::nullopt;
}

bool ends_query_value(unsigned char c) {
    static constexpr std::string_view kEnds = "&#;\"'<>\\`)},|";
    return c <= 0x20 || c == 0x7f || kEnds.find(static_cast<char>(c)) != std::string_view::npos;
}
bool ends_query_name(unsigned char c) { return c == '=' || c == '?' || ends_query_value(c); }

// The value of a query or fragment parameter with a sensitive name ("?code=...", "&token=...",
// "#access_token=..."), unless it is empty or already redacted.
std::optional<Span> find_query_value(std::string_view text, std::size_t from) {
    const std::size_t n = text.size();
    for (std::size_t i = from; i < n;) {
        const char c = text[i];
        if (c != '?' && c != '&' && c != '#' && c != ';') {
            ++i;
            continue;
        }
        const std::size_t name_end =
            run_end(text, i + 1, [](unsigned char b) { return !ends_query_name(b); });
        if (name_end < n && text[name_end] == '=' &&
            is_sensitive_query_name(text.substr(i + 1, name_end - i - 1))) {
            const std::size_t value_end =
                run_end(text, name_end + 1, [](unsigned char b) { return !ends_query_value(b); });
            const std::string_view value = text.substr(name_end + 1, value_end - name_end - 1);
            if (!value.empty() && value != kRedacted) return Span{name_end + 1, value_end};
            i = value_end;
            continue;
        }
        i = name_end > i + 1 ? name_end : i + 1;
    }
    return std::nullopt;
}

bool is_blank(unsigned char c) { return c == ' ' || c == '\t'; }
// What a header's value may hold on its line: a control character (the line's end), or a
// quotation mark or reverse solidus (the end of a quoted text) ends it.
bool is_header_value_char(unsigned char c) { return c >= 0x20 && c != 0x7f && c != '"' && c != '\\'; }

// The value of a Cookie or Set-Cookie header quoted in a text ("Cookie: sid=...; theme=dark"):
// the word in any case at a word boundary, a colon, and the rest of the header's line, unless
// that is empty or already redacted. The search goes from colon to colon, each looked at from
// the word before it: colons are rarer than the word's letters, and the blanks looked back over
// are never those of an earlier colon.
std::optional<Span> find_cookie_value(std::string_view text, std::size_t from) {
    static constexpr std::string_view kWord = "cookie";
    for (std::size_t colon = text.find(':', from); colon != std::string_view::npos; colon = text.find(':', colon + 1)) {
        std::size_t w = colon;
        while (w > from && is_blank(static_cast<unsigned char>(text[w - 1]))) --w;
        if (w < from + kWord.size()) continue;
        w -= kWord.size();
        bool word = !word_char_before(text, w);
        for (std::size_t k = 0; word && k < kWord.size(); ++k) word = (text[w + k] | 0x20) == kWord[k];
        if (!word) continue;
        const std::size_t p = run_end(text, colon + 1, is_blank);
        const std::size_t e = run_end(text, p, is_header_value_char);
        const std::string_view value = text.substr(p, e - p);
        if (!value.empty() && value != kRedacted) return Span{p, e};
    }
    return std::nullopt;
}

struct Rule {
    std::string_view name;  // what the export's self-check calls what it found
    std::string_view replacement;
    std::optional<Span> (*find)(std::string_view text, std::size_t from);
};

// Applied in this order, each to the result of the one before.
constexpr Rule kRules[] = {
    {"bearer token", "Bearer [REDACTED]", find_bearer},
    {"JSON web token", kRedacted, find_jwt},
    {"e-mail address", kRedacted, find_address},
    {"e-mail address", kRedacted, find_local_address},
    {"sensitive query parameter", kRedacted, find_query_value},
    {"cookie value", kRedacted, find_cookie_value},
};

// Appends `text` with every rule applied, uncut.
void append_redacted(std::string& out, std::string_view text) {
    std::string_view current = text;
    std::string owned;  // the text as changed so far, once a rule matched
    for (const Rule& rule : kRules) {
        if (auto changed = replace_matches(current, rule.replacement, rule.find)) {
            owned = std::move(*changed);
            current = owned;
        }
    }
    out.append(current);
}

// The leftmost match of any rule.
std::optional<Span> first_match(std::string_view text) {
    std::optional<Span> first;
    for (const Rule& rule : kRules) {
        const std::optional<Span> m = rule.find(text, 0);
        if (m && (!first || m->begin < first->begin)) first = m;
    }
    return first;
}

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // …

// The longest beginning of a redacted text of more than 2000 bytes that, with "…" after it, holds
// nothing the rules replace: a cut can make the start of one out of what was none ("?code=[REDAC",
// or "fn@quill" of a URL), and the cut moves back to before it.
std::string cut_redacted(std::string_view text) {
    std::size_t keep = support::utf8_prefix(text, kRedactMaxTextBytes).size();
    for (;;) {
        std::string cut(text.substr(0, keep));
        cut.append(kEllipsis);
        const std::optional<Span> m = first_match(cut);
        if (!m || keep == 0) return cut;
        std::size_t back = std::min(m->begin, keep);
        if (back == keep) {  // it starts at the "…": one character less
            do --back;
            while (back > 0 && (static_cast<unsigned char>(text[back]) & 0xC0) == 0x80);
        }
        keep = back;
    }
}

}  // namespace

std::optional<std::string_view> redactable_part(std::string_view text) {
    for (const Rule& rule : kRules) {
        if (rule.find(text, 0)) return rule.name;
    }
    return std::nullopt;
}

bool is_sensitive_query_name(std::string_view name) {
    if (is_sensitive_member_name(name)) return true;
    if (name.size() < 3 || name.size() > 17) return false;
    const std::string lower = support::ascii_lower(name);
    for (std::string_view s : kSensitiveQueryNames) {
        if (s == lower) return true;
    }
    return false;
}

bool is_sensitive_member_name(std::string_view name) {
    if (name.size() < 4 || name.size() > 16) return false;
    const std::string lower = support::ascii_lower(name);
    for (std::string_view s : kSensitiveNames) {
        if (s == lower) return true;
    }
    return false;
}

std::string redact_text(std::string_view text) {
    std::string out;
    append_redacted(out, text);
    if (out.size() <= kRedactMaxTextBytes) return out;
    return cut_redacted(out);
}

std::string redact_lines(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        append_redacted(out, text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return out;
        out.push_back('\n');
        start = end + 1;
    }
}

Json redact_json(Json value, unsigned depth) {
    if (depth >= kRedactMaxDepth) return Json(kMaxDepthMarker);
    if (value.is_string()) return Json(redact_text(value.get_ref<const std::string&>()));
    if (value.is_array()) {
        Json out = Json::array();
        for (auto& element : value) out.push_back(redact_json(std::move(element), depth + 1));
        return out;
    }
    if (value.is_object()) {
        Json out = Json::object();
        for (auto& [name, member] : value.items()) {
            if (is_sensitive_member_name(name)) {
                out[name] = kRedacted;
            } else {
                out[name] = redact_json(std::move(member), depth + 1);
            }
        }
        return out;
    }
    return value;
}

}  // namespace quillmar::diagnostics
