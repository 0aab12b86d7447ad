#pragma once
// The page's part for windows built with WindowBuilder (navigation.hpp), on the fake backend.
//
//   bool go_on = fake_navigate(*fake, "oauth-x", "http://127.0.0.1:38492/auth/callback?code=1");
//   NewWindowAnswer a = fake_open_popup(*fake, "oauth-x", "https://example.com/popup");
//   fake_page_load(*fake, "oauth-x", "https://example.com/", PageLoad::finished);
//
// A window that is not open, or has no such handler, lets the navigation go on, answers Allow
// and ignores the load. Each drains the main-thread queue afterwards.
#include <string>

#include "webview/fake/fake_backend.hpp"
#include "webview/navigation.hpp"

namespace quillmar::webview {

bool fake_navigate(FakeBackend& fake, const std::string& label, const std::string& url);
NewWindowAnswer fake_open_popup(FakeBackend& fake, const std::string& opener_label, const std::string& url,
                                WindowFeatures features = {});
void fake_page_load(FakeBackend& fake, const std::string& label, const std::string& url, PageLoad event);

// The hooks a window was built with, or null.
std::shared_ptr<const WindowHooks> fake_window_hooks(const FakeBackend& fake, const std::string& label);

}  // namespace quillmar::webview
