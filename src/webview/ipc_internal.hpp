#pragma once
// Internals of the IPC channel shared by app.cpp and ipc.cpp.
#include <atomic>
#include <functional>
#include <string>

#include "webview/ipc.hpp"
#include "webview/scheme.hpp"

namespace quillmar::webview {

struct Responder::State {
    std::string command;
    std::string origin;
    std::atomic<bool> done{false};
    std::function<void(SchemeResponse)> finish;            // main thread only
    std::function<void(std::function<void()>)> post;       // to the main thread
    ~State();
    void deliver(SchemeResponse reply);
};

SchemeResponse ipc_reply(bool ok, std::string json_text, std::string_view origin);
SchemeResponse ipc_error_reply(std::string_view text, std::string_view origin);

}  // namespace quillmar::webview
