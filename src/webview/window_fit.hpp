#pragma once
// A window's first size and minimum, kept inside the part of its monitor that windows may use
// (the work area: the screen less its panels). Sizes are in logical pixels.
//
//   WindowSizes s = fit_window_sizes({{1280, 800}, {1024, 768}}, {1366, 736});
//   // s.size is 1280x736 and s.min 1024x736 on a 1366x768 screen with a 32 px panel
//
// A window larger than the work area would open with its title bar or its bottom out of reach,
// and a minimum larger than it could never be undone by the user. Sizes that fit are kept.
namespace quillmar::webview {

struct WindowSize {
    int width = 0;
    int height = 0;
};

struct WindowSizes {
    WindowSize size;
    WindowSize min;  // 0: no minimum on that side
};

// `work_area` with a side of 0 or less (not known) leaves everything as asked.
WindowSizes fit_window_sizes(WindowSizes wanted, WindowSize work_area);

// The window manager's frame around a window, in pixels on each side.
struct WindowFrame {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

// The same for a window inside `frame`: the window with its frame fits the work area.
WindowSizes fit_framed_window_sizes(WindowSizes wanted, WindowFrame frame, WindowSize work_area);

}  // namespace quillmar::webview
