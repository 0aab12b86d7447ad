#include "webview/window_fit.hpp"

#include <algorithm>

namespace quillmar::webview {

WindowSizes fit_window_sizes(WindowSizes wanted, WindowSize work_area) {
    if (work_area.width <= 0 || work_area.height <= 0) return wanted;
    WindowSizes out = wanted;
    out.size.width = std::min(wanted.size.width, work_area.width);
    out.size.height = std::min(wanted.size.height, work_area.height);
    out.min.width = std::min(wanted.min.width, work_area.width);
    out.min.height = std::min(wanted.min.height, work_area.height);
    return out;
}

}  // namespace quillmar::webview
