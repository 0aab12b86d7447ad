/*
 * Runs blocking HTTP requests through libcurl, with a fresh easy handle for each. A streamed
 * request builds its header list, picks its proxy, sets the options and performs the transfer,
 * during which libcurl calls on_header and on_body; these fill a Transfer on the stack and feed
 * the sink. Afterwards the flags in that Transfer decide between an outcome and an error. The
 * buffered request is the streamed one with a sink that appends to a string. The URL functions
 * supply the loopback test used when a proxy is picked. The default proxy setting and libcurl's
 * initialisation are shared by the whole process.
 */
#include "platform/http_client.hpp"

#include <curl/curl.h>

#include <atomic>
#include <limits>
#include <memory>
#include <mutex>

#include "platform/system_proxy.hpp"
#include "support/contains_nul.hpp"
#include "support/text.hpp"

namespace quillmar::platform {

namespace {

// Read when an HttpClientOptions is constructed, so a later change leaves existing clients as they
// are. Atomic, so threads may set and read it without a lock.
std::atomic<HttpProxy> g_default_proxy{HttpProxy::off};

// The proxy for one request, in libcurl's form; "" for none.
Result<std::string> proxy_for(const HttpClient& client, const std::string& url) {
    if (client.options.proxy == HttpProxy::off) return std::string();
    auto target = http_url_target(url);
    if (!target || is_loopback_host(target->host)) return std::string();  // a bad URL fails later
    // A failed lookup fails the request instead of quietly going direct; a lookup that names no
    // proxy becomes "", which means a direct connection.
    auto proxy = system_proxy_for(url);
    if (!proxy) return err(proxy.error());
    return proxy->value_or(std::string());
}

// curl_global_init is not safe against concurrent first use on every libcurl build; the
// process keeps the library initialised until it ends.
Status ensure_curl_initialised() {
    static std::once_flag once;
    static CURLcode code = CURLE_OK;
    // Concurrent first callers wait here until the one initialisation is done. Its result is kept,
    // so after a failure later calls report the same error and do not try again.
    std::call_once(once, [] { code = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (code != CURLE_OK) {
        return err(std::string("could not initialise the HTTP client: ") + curl_easy_strerror(code));
    }
    return ok_status();
}

bool is_token_char(unsigned char c) {
    if (c >= '0' && c <= '9') return true;
    // Setting bit 0x20 folds upper case onto lower: 'A' (0x41) becomes 'a' (0x61). The neighbours
    // '@' and '[' become 0x60 and 0x7B, just outside the range, and bytes from 0x80 up stay above
    // it.
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// Rejects what would end a header line early or smuggle in another one.
Status check_header(std::string_view name, std::string_view value) {
    if (name.empty()) return err("invalid HTTP header name: empty");
    for (char c : name) {
        if (!is_token_char(static_cast<unsigned char>(c))) {
            // The rejected name may hold arbitrary bytes, so it is made valid UTF-8 before it goes
            // into the message.
            return err("invalid HTTP header name: " + support::utf8_lossy(name));
        }
    }
    for (char c : value) {
        // NUL is refused too because the line is handed to libcurl as a C string, which would end
        // there. The name has passed the token check by now and can be quoted as it is.
        if (c == '\r' || c == '\n' || c == '\0') return err("invalid HTTP header value for " + std::string(name));
    }
    return ok_status();
}

struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

// Adds one checked header at the end of the list, which keeps the caller's order. On an error the
// list still owns what it held before.
Status append_header(Slist& list, std::string_view name, std::string_view value) {
    QM_TRY(check_header(name, value));
    // "Name:" alone would tell libcurl to drop the header; "Name;" sends it empty.
    std::string line = value.empty() ? std::string(name) + ";" : std::string(name) + ": " + std::string(value);
    curl_slist* next = curl_slist_append(list.get(), line.c_str());
    if (!next) return err("could not build the HTTP request: out of memory");
    // Appending to a list that is not empty returns the same head pointer. Ownership has to be
    // given up first, or reset would free the very list it is about to hold.
    list.release();
    list.reset(next);
    return ok_status();
}

// What one exchange shares between the two callbacks and stream_http_request. The pointers are
// borrowed and need to stay valid only while the transfer runs. The flags record why a callback
// stopped it, since libcurl itself reports just a write error in each case.
struct Transfer {
    CURL* easy = nullptr;
    const HttpStreamSink* sink = nullptr;
    const std::function<void(std::optional<std::uint64_t>)>* on_length = nullptr;
    std::uint64_t max_body_bytes = 0;
    bool headers_done = false;
    bool stopped_at_status = false;
    bool too_large = false;
    bool sink_failed = false;
    HttpStreamOutcome out;
};

// libcurl calls this once per header line. Nothing is done until the blank line that closes a
// block, when the status and length can be asked of the handle. Returning fewer bytes than were
// given makes libcurl abort the transfer.
size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const size_t len = size * count;
    if (t.headers_done) return len;  // trailers
    const std::string_view line(data, len);
    if (line != "\r\n" && line != "\n") return len;
    long code = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &code);
    if (code < 200) return len;  // an interim 1xx block; the final one follows
    t.headers_done = true;
    t.out.status = static_cast<std::uint16_t>(code);
    // libcurl reports -1 when the server announced no length; content_length then stays empty,
    // which keeps it distinct from an announced length of 0.
    curl_off_t length = -1;
    if (curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0) {
        t.out.content_length = static_cast<std::uint64_t>(length);
    }
    if (t.on_length && *t.on_length) (*t.on_length)(t.out.content_length);
    if (t.sink->on_status && !t.sink->on_status(t.out.status)) {
        t.stopped_at_status = true;
        return 0;
    }
    return len;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const size_t len = size * count;
    // Subtracting avoids the overflow that adding could cause, and cannot wrap, as body_bytes
    // grows only after this check. With a limit of 10 and 8 bytes delivered, a chunk of 3 exceeds
    // the remaining 2 and is dropped whole, so the sink keeps 8.
    if (len > t.max_body_bytes - t.out.body_bytes) {
        t.too_large = true;
        return 0;
    }
    if (t.sink->on_data && !t.sink->on_data(std::string_view(data, len))) {
        t.sink_failed = true;
        return 0;
    }
    t.out.body_bytes += len;
    return len;
}

// Prefers the detailed text libcurl wrote for this transfer. The buffer starts zeroed, so an empty
// one means there is no detail and the generic text for the code is used.
std::string curl_text(CURLcode code, const char* buffer) {
    if (buffer && buffer[0]) return buffer;
    return curl_easy_strerror(code);
}

// Returns from the enclosing function when an option is refused, so it fits only functions
// returning a Result or Status. The unique_ptr owners there free the handle and the header list.
#define QM_CURL_SET(easy, option, value)                                                       \
    do {                                                                                       \
        if (CURLcode qm_rc_ = curl_easy_setopt(easy, option, value); qm_rc_ != CURLE_OK) {     \
            return err(std::string("could not build the HTTP request: ") + curl_easy_strerror(qm_rc_)); \
        }                                                                                      \
    } while (0)

}  // namespace

Result<HttpClient> build_http_client(HttpClientOptions options) {
    QM_TRY(ensure_curl_initialised());
    // Zero must not reach libcurl, which takes it to mean no time-out at all.
    if (options.total_timeout.count() <= 0) return err("HTTP client time-out must be positive");
    // Checked here so that a bad user agent fails when the client is built, not at its first
    // request.
    if (options.user_agent) QM_TRY(check_header("User-Agent", *options.user_agent));
    return HttpClient{std::move(options)};
}

Result<HttpStreamOutcome> stream_http_request(const HttpClient& client, const HttpRequest& request,
                                              std::uint64_t max_body_bytes, const HttpStreamSink& sink) {
    // The empty function means nobody wants the length; on_header tests for that before calling.
    return stream_http_request(client, request, max_body_bytes, sink, {});
}

Result<HttpStreamOutcome> stream_http_request(const HttpClient& client, const HttpRequest& request,
                                              std::uint64_t max_body_bytes, const HttpStreamSink& sink,
                                              const std::function<void(std::optional<std::uint64_t>)>& on_length) {
    // HttpClient is a plain struct that can be filled in without build_http_client, so
    // initialisation is ensured here as well.
    QM_TRY(ensure_curl_initialised());
    // The URL goes to libcurl as a C string, which a NUL would cut short, sending the request to a
    // different address.
    if (support::contains_nul(request.url)) return err("error sending request: URL contains a NUL byte");
    if (request.method == HttpMethod::Get && request.body) return err("error sending request: a GET request has no body");

    // Declared before the handle so that it is destroyed after it: libcurl keeps a pointer to this
    // list and does not copy it.
    Slist headers;
    for (const auto& h : request.headers) QM_TRY(append_header(headers, h.name, h.value));
    if (client.options.user_agent) QM_TRY(append_header(headers, "User-Agent", *client.options.user_agent));
    // No "Expect: 100-continue" round trip before a larger body.
    if (request.method == HttpMethod::Post) {
        // A name with a colon and no value tells libcurl to leave its own header out.
        // append_header cannot be used, as it would turn the empty value into "Expect;" and send
        // the header.
        curl_slist* next = curl_slist_append(headers.get(), "Expect:");
        if (!next) return err("could not build the HTTP request: out of memory");
        headers.release();
        headers.reset(next);
    }

    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) return err("could not build the HTTP request: libcurl gave no handle");
    CURL* e = easy.get();
    char error_buffer[CURL_ERROR_SIZE] = {0};

    Transfer t;
    t.easy = e;
    t.sink = &sink;
    t.on_length = &on_length;
    t.max_body_bytes = max_body_bytes;

    QM_CURL_SET(e, CURLOPT_ERRORBUFFER, error_buffer);
    QM_CURL_SET(e, CURLOPT_URL, request.url.c_str());
    QM_CURL_SET(e, CURLOPT_PROTOCOLS_STR, "http,https");
    QM_CURL_SET(e, CURLOPT_FOLLOWLOCATION, 0L);
    // libcurl's own reading of the environment differs from the web view's (upper-case
    // HTTP_PROXY, http_proxy for https, no_proxy matching): the proxy is always named here.
    auto proxy = proxy_for(client, request.url);
    if (!proxy) return err("error sending request: " + proxy.error());
    QM_CURL_SET(e, CURLOPT_PROXY, proxy->c_str());
    // "*" exempts all hosts from proxying; "" exempts none. Setting it either way keeps a no_proxy
    // variable in the environment from changing the choice made above.
    QM_CURL_SET(e, CURLOPT_NOPROXY, proxy->empty() ? "*" : "");
    // Keeps libcurl from using signals for its time-outs, which is unsuitable in a program with
    // several threads.
    QM_CURL_SET(e, CURLOPT_NOSIGNAL, 1L);
    QM_CURL_SET(e, CURLOPT_TIMEOUT_MS, static_cast<long>(client.options.total_timeout.count()));
    QM_CURL_SET(e, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 requires the certificate to match the host name in the URL; the option above checks that
    // its chain leads to a trusted authority.
    QM_CURL_SET(e, CURLOPT_SSL_VERIFYHOST, 2L);
    QM_CURL_SET(e, CURLOPT_HTTPHEADER, headers.get());
    QM_CURL_SET(e, CURLOPT_HEADERFUNCTION, on_header);
    QM_CURL_SET(e, CURLOPT_HEADERDATA, &t);
    QM_CURL_SET(e, CURLOPT_WRITEFUNCTION, on_body);
    QM_CURL_SET(e, CURLOPT_WRITEDATA, &t);
    if (request.method == HttpMethod::Post) {
        // libcurl reads the body during perform: point at the request's own bytes.
        static const std::string kNoBody;
        // A POST without a body still needs a non-null pointer, otherwise libcurl would ask its
        // read callback for the data, by default from standard input.
        const std::string& body = request.body ? *request.body : kNoBody;
        QM_CURL_SET(e, CURLOPT_POST, 1L);
        // The explicit size lets the body contain NUL bytes; without it libcurl would measure the
        // data with strlen.
        QM_CURL_SET(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        QM_CURL_SET(e, CURLOPT_POSTFIELDS, body.data());
    } else {
        QM_CURL_SET(e, CURLOPT_HTTPGET, 1L);
    }

    // Blocks until the exchange ends. Both callbacks, and through them the sink, run on this
    // thread during the call.
    const CURLcode rc = curl_easy_perform(e);
    if (rc == CURLE_OK) {
        if (!t.headers_done) return err("error sending request: the server sent no status");
        t.out.end = HttpStreamEnd::Complete;
        return t.out;
    }
    // The stop flags come before the general failure case: a callback that stopped the transfer
    // also makes rc an error, and would otherwise be reported as a broken connection.
    if (t.stopped_at_status) {
        t.out.end = HttpStreamEnd::StoppedAtStatus;
        return t.out;
    }
    if (t.too_large) {
        t.out.end = HttpStreamEnd::TooLarge;
        t.out.error = "response body larger than " + std::to_string(max_body_bytes) + " bytes";
        return t.out;
    }
    if (t.sink_failed) {
        t.out.end = HttpStreamEnd::SinkFailed;
        return t.out;
    }
    // Before the final status there is no reply to describe, so the call fails. After it, the
    // failure travels in the outcome together with the status and the count of bytes already
    // delivered.
    if (!t.headers_done) return err("error sending request: " + curl_text(rc, error_buffer));
    t.out.end = HttpStreamEnd::ReadFailed;
    t.out.error = "error reading response body: " + curl_text(rc, error_buffer);
    return t.out;
}

#undef QM_CURL_SET

Result<HttpResponse> send_http_request(const HttpClient& client, const HttpRequest& request) {
    HttpResponse response;
    HttpStreamSink sink;
    sink.on_data = [&response](std::string_view chunk) {
        response.body.append(chunk);
        return true;
    };
    // The largest 64-bit limit means no limit in practice, so the whole reply is held in memory.
    HttpStreamOutcome out =
        QM_TRY(stream_http_request(client, request, std::numeric_limits<std::uint64_t>::max(), sink));
    response.status = out.status;
    // This sink has no on_status and accepts all chunks, so in practice an incomplete end is a
    // read failure, which has its error text set. The part of the body already received is kept.
    if (out.end != HttpStreamEnd::Complete) response.body_error = out.error;
    return response;
}

Result<std::string> response_text(const HttpResponse& response) {
    // Tested first because a body that broke off may end inside a UTF-8 character, and the
    // decoding error would then hide the real cause.
    if (response.body_error) return err(*response.body_error);
    if (auto bad = support::check_utf8(response.body)) {
        return err("error decoding response body: " + support::utf8_error_text(*bad));
    }
    return response.body;
}

// The views point at string literals, so they stay valid for the life of the program. Codes not
// listed, such as 306, give none.
std::optional<std::string_view> http_reason_phrase(std::uint16_t status) {
    switch (status) {
        case 100: return "Continue";
        case 101: return "Switching Protocols";
        case 102: return "Processing";
        case 103: return "Early Hints";
        case 200: return "OK";
        case 201: return "Created";
        case 202: return "Accepted";
        case 203: return "Non-Authoritative Information";
        case 204: return "No Content";
        case 205: return "Reset Content";
        case 206: return "Partial Content";
        case 207: return "Multi-Status";
        case 208: return "Already Reported";
        case 226: return "IM Used";
        case 300: return "Multiple Choices";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 304: return "Not Modified";
        case 305: return "Use Proxy";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 402: return "Payment Required";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 406: return "Not Acceptable";
        case 407: return "Proxy Authentication Required";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 410: return "Gone";
        case 411: return "Length Required";
        case 412: return "Precondition Failed";
        case 413: return "Payload Too Large";
        case 414: return "URI Too Long";
        case 415: return "Unsupported Media Type";
        case 416: return "Range Not Satisfiable";
        case 417: return "Expectation Failed";
        case 418: return "I'm a teapot";
        case 421: return "Misdirected Request";
        case 422: return "Unprocessable Entity";
        case 423: return "Locked";
        case 424: return "Failed Dependency";
        case 426: return "Upgrade Required";
        case 428: return "Precondition Required";
        case 429: return "Too Many Requests";
        case 431: return "Request Header Fields Too Large";
        case 451: return "Unavailable For Legal Reasons";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        case 505: return "HTTP Version Not Supported";
        case 506: return "Variant Also Negotiates";
        case 507: return "Insufficient Storage";
        case 508: return "Loop Detected";
        case 510: return "Not Extended";
        case 511: return "Network Authentication Required";
        default: return std::nullopt;
    }
}

void set_default_http_proxy(HttpProxy proxy) { g_default_proxy.store(proxy); }

HttpProxy default_http_proxy() { return g_default_proxy.load(); }

namespace {
// Four decimal octets, the first 127 (the client's parser writes IPv4 hosts this way).
bool is_loopback_ipv4(std::string_view host) {
    int first = -1;
    std::size_t pos = 0;
    for (int k = 0; k < 4; ++k) {
        if (k > 0) {
            if (pos >= host.size() || host[pos] != '.') return false;
            ++pos;
        }
        const std::size_t start = pos;
        int value = 0;
        while (pos < host.size() && pos - start < 3 && host[pos] >= '0' && host[pos] <= '9') {
            value = value * 10 + (host[pos++] - '0');
        }
        if (pos == start || value > 255) return false;
        if (k == 0) first = value;
    }
    return pos == host.size() && first == 127;
}
}  // namespace

// Compares the whole host, ignoring ASCII case, so "localhost.example" does not count. IPv6 must
// come without brackets, as http_url_target gives it.
bool is_loopback_host(std::string_view host) {
    const std::string lower = support::ascii_lower(host);
    return lower == "localhost" || lower == "::1" || is_loopback_ipv4(lower);
}

Result<HttpUrlTarget> http_url_target(std::string_view url) {
    QM_TRY(ensure_curl_initialised());
    if (support::contains_nul(url)) return err("invalid URL: it contains a NUL byte");
    struct UrlDeleter {
        void operator()(CURLU* u) const { curl_url_cleanup(u); }
    };
    std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
    if (!handle) return err("invalid URL: out of memory");
    const std::string text(url);
    if (CURLUcode rc = curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), 0); rc != CURLUE_OK) {
        return err(std::string("invalid URL: ") + curl_url_strerror(rc));
    }
    // Copies one part of the parsed URL into a string. libcurl allocates the text it returns, so
    // it has to be released with curl_free; on an error there is nothing to release.
    auto part = [&](CURLUPart which) -> Result<std::string> {
        char* value = nullptr;
        if (CURLUcode rc = curl_url_get(handle.get(), which, &value, 0); rc != CURLUE_OK) {
            return err(std::string("invalid URL: ") + curl_url_strerror(rc));
        }
        std::string out(value);
        curl_free(value);
        return out;
    };
    HttpUrlTarget target;
    target.scheme = support::ascii_lower(QM_TRY(part(CURLUPART_SCHEME)));
    target.host = QM_TRY(part(CURLUPART_HOST));
    if (target.host.size() >= 2 && target.host.front() == '[' && target.host.back() == ']') {
        target.host = target.host.substr(1, target.host.size() - 2);
    }
    return target;
}

}  // namespace quillmar::platform
