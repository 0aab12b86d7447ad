#include "diagnostics/redact/redact.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <array>
#include <memory>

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

constexpr const char* kBearerPattern = R"((?i)\bBearer\s+[A-Za-z0-9._~+/=-]+)";
constexpr const char* kJwtPattern = R"(\beyJ[A-Za-z0-9_-]{10,}\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\b)";
constexpr const char* kEmailPattern = R"(\b[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}\b)";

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
const Pattern& bearer_pattern() {
    static const Pattern p = compile_pattern(kBearerPattern);
    return p;
}
const Pattern& jwt_pattern() {
    static const Pattern p = compile_pattern(kJwtPattern);
    return p;
}
const Pattern& email_pattern() {
    static const Pattern p = compile_pattern(kEmailPattern);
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

// Replaces every non-overlapping match, left to right, with `replacement` inserted literally.
std::string replace_all(const Pattern& pattern, std::string_view text,
                        std::string_view replacement) {
    MatchState& ms = match_state();
    const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    std::string out;
    std::size_t copied = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        int rc = pcre2_match(pattern.code, subject, text.size(), start, 0, ms.data, ms.context);
        if (rc == PCRE2_ERROR_NOMATCH) break;
        if (rc < 0) {
            PCRE2_UCHAR msg[256];
            pcre2_get_error_message(rc, msg, sizeof msg);
            support::panic(std::string("redaction match failed: ") + reinterpret_cast<char*>(msg));
        }
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(ms.data);
        std::size_t begin = ov[0], end = ov[1];
        if (out.empty() && copied == 0) out.reserve(text.size());
        out.append(text.substr(copied, begin - copied));
        out.append(replacement);
        copied = end;
        // Every pattern consumes at least one character; guard anyway against an empty match.
        start = end > begin ? end : end + 1;
    }
    if (copied == 0) return std::string(text);
    out.append(text.substr(copied));
    return out;
}

// Every match of a pattern holds this literal (case-insensitively for the bearer pattern);
// texts without it skip the regex engine entirely.
bool may_hold_bearer(std::string_view text) {
    static constexpr std::string_view kWord = "bearer";
    if (text.size() < kWord.size()) return false;
    for (std::size_t i = 0; i + kWord.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < kWord.size() && (text[i + k] | 0x20) == kWord[k]) ++k;
        if (k == kWord.size()) return true;
    }
    return false;
}

}  // namespace

bool is_sensitive_member_name(std::string_view name) {
    if (name.size() < 4 || name.size() > 16) return false;
    const std::string lower = support::ascii_lower(name);
    for (std::string_view s : kSensitiveNames) {
        if (s == lower) return true;
    }
    return false;
}

std::string redact_text(std::string_view text) {
    std::string out(text);
    if (may_hold_bearer(out)) out = replace_all(bearer_pattern(), out, "Bearer [REDACTED]");
    if (support::contains(out, "eyJ")) out = replace_all(jwt_pattern(), out, kRedacted);
    if (support::contains(out, "@")) out = replace_all(email_pattern(), out, kRedacted);
    if (out.size() <= kRedactMaxTextBytes) return out;
    std::string cut(support::utf8_prefix(out, kRedactMaxTextBytes));
    cut.append("\xE2\x80\xA6");  // …
    return cut;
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
