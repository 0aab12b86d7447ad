/*
 * Checks the parts of a window's menu bar, and gathers a window's settings until build() hands
 * them to the App. Plain settings go into config_, while the menu bar, scripts and popup features
 * go into a hooks object that the config later shares. The navigation, new-window and page-load
 * handlers are kept aside until build() wraps them, so they must be set before it is called.
 */
#include "webview/navigation.hpp"

#include <exception>
#include <set>

#include "support/panic.hpp"

namespace quillmar::webview {

Result<MenuItem> make_menu_item(std::string id, std::string text, bool enabled) {
    if (id.empty()) return err("a menu item needs an id");
    if (text.empty()) return err("menu item " + id + " needs a text");
    return MenuItem{std::move(id), std::move(text), enabled};
}

Result<Submenu> make_submenu(std::string text, bool enabled, std::vector<MenuItem> items) {
    if (text.empty()) return err("a submenu needs a text");
    std::set<std::string> ids;
    for (const auto& item : items) {
        if (item.id.empty() || item.text.empty()) return err("submenu " + text + " holds an item without id or text");
        if (!ids.insert(item.id).second) return err("menu item id " + item.id + " is used twice");
    }
    return Submenu{std::move(text), enabled, std::move(items)};
}

Result<WindowMenu> make_window_menu(std::vector<Submenu> submenus) {
    // One set spans all submenus, because make_submenu compares ids only within its own: an id
    // "open" used in two submenus passes there and fails here. A click reports nothing but the id,
    // so it has to be unique in the whole bar.
    std::set<std::string> ids;
    for (const auto& sub : submenus) {
        for (const auto& item : sub.items) {
            if (!ids.insert(item.id).second) return err("menu item id " + item.id + " is used twice");
        }
    }
    return WindowMenu{std::move(submenus)};
}

WindowBuilder::WindowBuilder(App& app, std::string label, support::Url url)
    : app_(&app), url_(std::move(url)), hooks_(std::make_shared<WindowHooks>()) {
    config_.label = std::move(label);
    // The parameter `url` has been moved from by now, so the text comes from the member.
    config_.url = url_.serialize();
}

WindowBuilder& WindowBuilder::title(std::string title) {
    config_.title = std::move(title);
    return *this;
}
WindowBuilder& WindowBuilder::menu(WindowMenu menu) {
    hooks_->menu_bar = std::move(menu);
    return *this;
}
WindowBuilder& WindowBuilder::initialization_script(std::string script) {
    hooks_->init_scripts.push_back(std::move(script));
    return *this;
}
WindowBuilder& WindowBuilder::inner_size(int width, int height) {
    config_.width = width;
    config_.height = height;
    return *this;
}
WindowBuilder& WindowBuilder::window_features(const WindowFeatures& features) {
    hooks_->popup = features;
    // A missing, zero or negative size leaves the one set so far: width 640 with height 0 changes
    // the width alone. The hooks keep the features as they were given.
    if (features.width && *features.width > 0) config_.width = *features.width;
    if (features.height && *features.height > 0) config_.height = *features.height;
    return *this;
}
WindowBuilder& WindowBuilder::on_new_window(NewWindowHandler handler) {
    new_window_ = std::move(handler);
    return *this;
}
WindowBuilder& WindowBuilder::on_navigation(NavigationHandler handler) {
    navigation_ = std::move(handler);
    return *this;
}
WindowBuilder& WindowBuilder::on_page_load(PageLoadHandler handler) {
    page_load_ = std::move(handler);
    return *this;
}

// Each wrapper holds its own copy of the handler, so it does not depend on the builder still being
// there when the page causes an event.
Result<Window> WindowBuilder::build() {
    // The handlers see parsed URLs; nothing they throw reaches the engine.
    if (navigation_) {
        hooks_->navigation = [h = navigation_](const std::string& url) {
            auto parsed = support::parse_url(url);
            if (!parsed) return true;
            try {
                return h(*parsed);
            } catch (...) {
                support::report_escaped_exception(std::current_exception());
                return false;
            }
        };
    }
    if (new_window_) {
        hooks_->new_window = [h = new_window_](const std::string& url, const WindowFeatures& f) {
            auto parsed = support::parse_url(url);
            if (!parsed) return NewWindowAnswer::deny();
            try {
                return h(*parsed, f);
            } catch (...) {
                support::report_escaped_exception(std::current_exception());
                // A handler that threw made no decision, so no window is granted.
                return NewWindowAnswer::deny();
            }
        };
    }
    if (page_load_) {
        App* app = app_;
        hooks_->page_load = [h = page_load_, app, label = config_.label](const std::string& url, PageLoad e) {
            auto parsed = support::parse_url(url);
            if (!parsed) return;
            // The window does not exist yet when this closure is made, so it is looked up by label
            // at each event; if it is not found, the handler is skipped. The captured App pointer
            // must stay valid as long as the hooks can run.
            std::optional<Window> w = app->get_window(label);
            if (!w) return;
            try {
                h(*w, *parsed, e);
            } catch (...) {
                support::report_escaped_exception(std::current_exception());
            }
        };
    }
    config_.bridge = false;
    // The hooks are shared, not copied, so a later call such as initialization_script() on this
    // builder changes the same object.
    config_.hooks = hooks_;
    return app_->create_window(config_);
}

}  // namespace quillmar::webview
