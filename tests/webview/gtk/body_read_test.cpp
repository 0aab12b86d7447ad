// Reading a request body on the main loop from a stream that gives its chunks, ends, or fails as
// a table says: a body is handed on whole or not at all.
#include "webview/gtk/body_read.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace quillmar::webview {
namespace {
namespace body_read_test {

// What one read of the stream gives: bytes, or an error with this text.
struct Step {
    std::string bytes;
    const char* error = nullptr;
};

struct ScriptedStream {
    GInputStream parent;
    const std::vector<Step>* steps;
    std::size_t next;
};
struct ScriptedStreamClass {
    GInputStreamClass parent_class;
};

G_DEFINE_TYPE(ScriptedStream, scripted_stream, G_TYPE_INPUT_STREAM)

gssize scripted_read(GInputStream* stream, void* buffer, gsize count, GCancellable*, GError** error) {
    auto* s = reinterpret_cast<ScriptedStream*>(stream);
    if (s->next == s->steps->size()) return 0;  // the end
    const Step& step = (*s->steps)[s->next++];
    if (step.error) {
        g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED, step.error);
        return -1;
    }
    const gsize n = std::min(count, step.bytes.size());
    std::memcpy(buffer, step.bytes.data(), n);
    return static_cast<gssize>(n);
}

void scripted_stream_class_init(ScriptedStreamClass* k) { G_INPUT_STREAM_CLASS(k)->read_fn = scripted_read; }
void scripted_stream_init(ScriptedStream* s) { s->next = 0; }

BodyRead read_all(const std::vector<Step>& steps, std::size_t limit) {
    auto* stream = static_cast<ScriptedStream*>(g_object_new(scripted_stream_get_type(), nullptr));
    stream->steps = &steps;
    std::optional<BodyRead> got;
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    read_body(G_INPUT_STREAM(stream), limit, 0, [&](BodyRead b) {
        got = std::move(b);
        g_main_loop_quit(loop);
    });
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    return std::move(*got);
}

TEST(BodyRead, ABodyIsHandedOnWholeOrNotAtAll) {
    struct Case {
        std::vector<Step> steps;
        std::string bytes;
        bool too_large;
        std::optional<std::string> failure;
    } cases[] = {
        {{}, "", false, std::nullopt},
        {{{"{\"a\":"}, {"1}"}}, "{\"a\":1}", false, std::nullopt},
        {{{"{\"a\":"}, {"", "Connection reset by peer"}}, "", false, "Connection reset by peer"},
        {{{"", "Operation was cancelled"}}, "", false, "Operation was cancelled"},
        {{{"12345678"}, {"9"}}, "", true, std::nullopt},
        {{{"12345678"}}, "12345678", false, std::nullopt},
    };
    for (const Case& c : cases) {
        const BodyRead got = read_all(c.steps, 8);
        SCOPED_TRACE(c.steps.size());
        EXPECT_EQ(got.bytes, c.bytes);
        EXPECT_EQ(got.too_large, c.too_large);
        EXPECT_EQ(got.failure, c.failure);
    }
}

}  // namespace body_read_test
}  // namespace
}  // namespace quillmar::webview
