/*
 * Reads a stream to its end through a chain of asynchronous reads, where each finished read either
 * starts the next one or hands the result over. One heap record carries the stream, the limit and
 * the bytes so far along the chain, and only one read is pending at a time.
 */
#include "webview/gtk/body_read.hpp"

#include <gio/gio.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "webview/gtk/c_boundary.hpp"

namespace quillmar::webview {

namespace {

constexpr gsize kChunk = 1u << 20;

struct Reading {
    GInputStream* in;  // ref held
    std::size_t limit;
    std::function<void(BodyRead)> done;
    BodyRead body;
    ~Reading() { g_object_unref(in); }
};

void hand_over(std::unique_ptr<Reading> r) {
    c_boundary([&] { r->done(std::move(r->body)); });
}

void on_chunk(GObject* source, GAsyncResult* result, gpointer data) {
    // Adopts the record, so each early return frees it and drops the stream's reference; release()
    // gives it up only when another read will bring it back.
    std::unique_ptr<Reading> r(static_cast<Reading*>(data));
    GError* error = nullptr;
    GBytes* chunk = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
    if (error) {
        r->body.failure = error->message ? error->message : "the body could not be read";
        g_error_free(error);
        if (chunk) g_bytes_unref(chunk);
        r->body.bytes = std::string();
        return hand_over(std::move(r));
    }
    gsize n = 0;
    const auto* bytes = chunk ? static_cast<const char*>(g_bytes_get_data(chunk, &n)) : nullptr;
    // A body of exactly `limit` passes: with a limit of 10 and 8 bytes held, 2 more are appended
    // and 3 are refused.
    if (n > 0 && r->body.bytes.size() + n > r->limit) {
        g_bytes_unref(chunk);
        r->body.too_large = true;
        r->body.bytes = std::string();
        return hand_over(std::move(r));
    }
    if (n > 0) r->body.bytes.append(bytes, n);
    if (chunk) g_bytes_unref(chunk);
    if (n == 0) return hand_over(std::move(r));  // the end of the body
    Reading* raw = r.release();
    g_input_stream_read_bytes_async(raw->in, kChunk, G_PRIORITY_DEFAULT, nullptr, on_chunk, raw);
}

}  // namespace

void read_body(GInputStream* in, std::size_t limit, std::size_t expected, std::function<void(BodyRead)> done) {
    auto* r = new Reading{in, limit, std::move(done), {}};
    // One buffer of the body's size instead of a doubling one (twice the body at its worst).
    if (expected > 0) r->body.bytes.reserve(std::min(expected, limit));
    g_input_stream_read_bytes_async(in, kChunk, G_PRIORITY_DEFAULT, nullptr, on_chunk, r);
}

}  // namespace quillmar::webview
