// The web context every window of the backend shares.
#include <webkit2/webkit2.h>

#include <string>

#include "webview/gtk/gtk_backend_state.hpp"
#include "webview/gtk/web_proxy.hpp"

namespace quillmar::webview::gtk {

WebKitWebContext* make_context(const WebsiteDataFolders& folders) {
    WebKitWebContext* context = nullptr;
    if (!folders.data && !folders.cache) {
        context = webkit_web_context_get_default();
    } else {
        const std::string data = folders.data ? folders.data->string() : std::string();
        const std::string cache = folders.cache ? folders.cache->string() : std::string();
        WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
            "base-data-directory", folders.data ? data.c_str() : nullptr, "base-cache-directory",
            folders.cache ? cache.c_str() : nullptr, nullptr);
        context = webkit_web_context_new_with_website_data_manager(manager);
        g_object_unref(manager);
    }
    apply_web_view_proxy(webkit_web_context_get_website_data_manager(context));
    return context;  // lives until the process ends, as the default context would
}

}  // namespace quillmar::webview::gtk
