#pragma once
// A blocking HTTP(S) client on libcurl: one request per call, a total time-out for the whole
// exchange, headers sent in the order given, redirects never followed, only http and https.
// Proxies: none, unless the client is built to use the system's (see HttpProxy). The default
// for clients built without saying is one setting of the process, `set_default_http_proxy`:
// off, and turned to the system's proxy once, by the program's start (main/run_app.cpp).
//
//   auto client = QM_TRY(build_http_client({.total_timeout = 25s}));
//   auto reply = send_http_request(client, {.method = HttpMethod::Get, .url = url,
//                                           .headers = {{"Accept", "application/json"}}});
//   if (!reply) return err("Could not reach API: " + reply.error());   // nothing came back
//   std::string text = QM_TRY(response_text(*reply));                   // body broke or not UTF-8
//
// Streaming (downloads): the sink sees the status first, then the body in chunks, and the
// transfer stops once more than `max_body_bytes` have arrived.
//
//   auto out = stream_http_request(client, request, 15 * 1024 * 1024, sink);
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.hpp"

namespace quillmar::platform {

enum class HttpProxy {
    off,     // every request goes straight to its host
    system,  // the proxy the system names for the URL (system_proxy.hpp), as the web view uses
};

// The proxy use of clients built from here on; off until the program's start turns it on, so
// that tests never go through a proxy of the machine they run on.
void set_default_http_proxy(HttpProxy proxy);
HttpProxy default_http_proxy();

struct HttpClientOptions {
    // Connecting, sending and reading the whole reply together.
    std::chrono::milliseconds total_timeout{30'000};
    // Sent as "User-Agent" after the request's own headers; none: no User-Agent at all.
    std::optional<std::string> user_agent;
    // A request to this machine (a loopback host) never goes through a proxy: one elsewhere
    // could not reach it, and plain http to it would leave the machine.
    HttpProxy proxy = default_http_proxy();
};

// Options checked, libcurl initialised; each request makes its own connection.
struct HttpClient {
    HttpClientOptions options;
};

enum class HttpMethod { Get, Post };

struct HttpHeader {
    std::string name;
    std::string value;
};

struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    std::string url;
    std::vector<HttpHeader> headers;  // in sending order; CR, LF and NUL are refused
    std::optional<std::string> body;  // sent as is, with its Content-Length
};

struct HttpResponse {
    std::uint16_t status = 0;
    std::string body;                       // the bytes received
    std::optional<std::string> body_error;  // set when the reply broke off after its status
};

// Fails only when libcurl cannot be initialised or the options make no sense.
Result<HttpClient> build_http_client(HttpClientOptions options);

// The error is the "could not send" case: bad URL, no connection, TLS failure, or the time-out
// before the final status arrived. Problems with the body travel in HttpResponse::body_error.
Result<HttpResponse> send_http_request(const HttpClient& client, const HttpRequest& request);

// The whole body as UTF-8 text; fails with the body error or the position of invalid UTF-8.
Result<std::string> response_text(const HttpResponse& response);

struct HttpStreamSink {
    // Called once with the final status; false ends the transfer before any body is read.
    std::function<bool(std::uint16_t status)> on_status;
    // Called for each chunk of the body; false ends the transfer (the sink failed).
    std::function<bool(std::string_view chunk)> on_data;
};

enum class HttpStreamEnd {
    Complete,         // the whole body was handed to the sink
    StoppedAtStatus,  // on_status said stop
    TooLarge,         // more than the limit arrived; the sink got at most the limit
    SinkFailed,       // on_data said stop
    ReadFailed,       // the connection broke or the time-out ran out during the body
};

struct HttpStreamOutcome {
    std::uint16_t status = 0;
    HttpStreamEnd end = HttpStreamEnd::Complete;
    std::uint64_t body_bytes = 0;                 // bytes handed to the sink
    std::optional<std::uint64_t> content_length;  // as the server announced it
    std::string error;                            // for TooLarge and ReadFailed
};

// As send_http_request, the body going to the sink instead of memory.
Result<HttpStreamOutcome> stream_http_request(const HttpClient& client, const HttpRequest& request,
                                              std::uint64_t max_body_bytes, const HttpStreamSink& sink);
// The same, telling `on_length` the length the server announced (none when it did not) just
// before the sink sees the status.
Result<HttpStreamOutcome> stream_http_request(const HttpClient& client, const HttpRequest& request,
                                              std::uint64_t max_body_bytes, const HttpStreamSink& sink,
                                              const std::function<void(std::optional<std::uint64_t>)>& on_length);

// The standard reason phrase of a status ("Not Found" for 404); none for unregistered codes.
std::optional<std::string_view> http_reason_phrase(std::uint16_t status);

struct HttpUrlTarget {
    std::string scheme;  // lower case
    std::string host;    // as the client will connect to it; IPv6 without brackets
};

// The scheme and host that a request to `url` would go to, read by the client's own parser.
Result<HttpUrlTarget> http_url_target(std::string_view url);

// "localhost", "::1" or 127.x.y.z, as http_url_target writes hosts.
bool is_loopback_host(std::string_view host);

}  // namespace quillmar::platform
