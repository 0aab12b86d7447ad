/*
 * Shrinks a window's wanted size and minimum to the work area, each side on its own, and never
 * enlarges what was asked for.
 */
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

WindowSizes fit_framed_window_sizes(WindowSizes wanted, WindowFrame frame, WindowSize work_area) {
    // Tested before the subtraction: max would turn an unknown area of 0 into 1 pixel, and the
    // window would shrink to that instead of staying as asked.
    if (work_area.width <= 0 || work_area.height <= 0) return wanted;
    // A work area smaller than the frame leaves the window at least a pixel.
    return fit_window_sizes(wanted, {std::max(1, work_area.width - frame.left - frame.right),
                                     std::max(1, work_area.height - frame.top - frame.bottom)});
}

}  // namespace quillmar::webview
