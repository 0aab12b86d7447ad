/*
 * Plays the page's part for a fake window. Each entry point looks up the window's hooks by label,
 * runs the matching handler if one is set, and then drains the backend's queue, so work the
 * handler posted is done before the caller sees the answer.
 */
#include "webview/fake/fake_navigation.hpp"

namespace quillmar::webview {

std::shared_ptr<const WindowHooks> fake_window_hooks(const FakeBackend& fake, const std::string& label) {
    auto it = fake.windows.find(label);
    return it == fake.windows.end() ? nullptr : it->second.config.hooks;
}

bool fake_navigate(FakeBackend& fake, const std::string& label, const std::string& url) {
    // Held here: the handler may close (and so erase) this very window.
    auto hooks = fake_window_hooks(fake, label);
    // Only a handler that returns false gives false: a missing window or an empty handler
    // short-circuits to true.
    const bool go_on = !hooks || !hooks->navigation || hooks->navigation(url);
    fake.drain();
    return go_on;
}

NewWindowAnswer fake_open_popup(FakeBackend& fake, const std::string& opener_label, const std::string& url,
                                WindowFeatures features) {
    auto hooks = fake_window_hooks(fake, opener_label);
    features.opener_label = opener_label;
    NewWindowAnswer a = hooks && hooks->new_window ? hooks->new_window(url, features) : NewWindowAnswer::allow();
    fake.drain();
    return a;
}

void fake_page_load(FakeBackend& fake, const std::string& label, const std::string& url, PageLoad event) {
    auto hooks = fake_window_hooks(fake, label);
    if (hooks && hooks->page_load) hooks->page_load(url, event);
    fake.drain();
}

}  // namespace quillmar::webview
