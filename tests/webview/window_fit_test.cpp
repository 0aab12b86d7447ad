/*
 * Checks how a wanted window size and its minimum shrink to a screen's work area, first without
 * and then with a window frame. Both tests walk a table and hand each result to expect_sizes,
 * which names the screen in a failure. A work area of 0x0 counts as unknown and leaves the sizes
 * as asked.
 */
#include "webview/window_fit.hpp"

#include <gtest/gtest.h>

namespace quillmar::webview {
namespace {

void expect_sizes(const WindowSizes& got, const WindowSizes& want, const char* screen) {
    EXPECT_EQ(got.size.width, want.size.width) << screen;
    EXPECT_EQ(got.size.height, want.size.height) << screen;
    EXPECT_EQ(got.min.width, want.min.width) << screen;
    EXPECT_EQ(got.min.height, want.min.height) << screen;
}

TEST(WindowFit, FirstSizeAndMinimumStayInsideTheWorkArea) {
    const WindowSizes spec{{1280, 800}, {1024, 768}};
    // Each side is cut on its own to the smaller of wanted and available. With 1366x736 the width
    // stays 1280, while the height 800 and the minimum 768 both become 736. A minimum of 0 means
    // none and stays 0.
    struct Case {
        const char* screen;
        WindowSizes wanted;
        WindowSize work_area;
        WindowSizes fitted;
    } cases[] = {
        {"large screen: as asked", spec, {1920, 1040}, spec},
        {"exactly the size asked", spec, {1280, 800}, spec},
        {"1366x768 with a 32 px panel", spec, {1366, 736}, {{1280, 736}, {1024, 736}}},
        {"1366x768, no panel", spec, {1366, 768}, {{1280, 768}, {1024, 768}}},
        {"1024x600 netbook", spec, {1024, 600}, {{1024, 600}, {1024, 600}}},
        {"800x600", spec, {800, 600}, {{800, 600}, {800, 600}}},
        {"narrow, tall", spec, {900, 1400}, {{900, 800}, {900, 768}}},
        {"no minimum asked", {{1280, 800}, {0, 0}}, {1024, 600}, {{1024, 600}, {0, 0}}},
        {"a minimum of one side", {{1280, 800}, {0, 700}}, {1366, 650}, {{1280, 650}, {0, 650}}},
        {"work area unknown", spec, {0, 0}, spec},
    };
    for (const auto& c : cases) {
        expect_sizes(fit_window_sizes(c.wanted, c.work_area), c.fitted, c.screen);
    }
}

TEST(WindowFit, AFramedWindowFitsWithItsFrame) {
    const WindowSizes signin{{600, 700}, {0, 0}};
    const WindowFrame frame{2, 2, 30, 4};
    // Fitted sizes exclude the frame, whose last two values take 30 + 4 = 34 from the height: 728
    // leaves 694. Where the frame leaves no room, a side stops at 1.
    struct Case {
        const char* screen;
        WindowSize work_area;
        WindowSizes fitted;
    } cases[] = {
        {"room for the frame: as asked", {1920, 1040}, signin},
        {"1366x768 less a 40 px panel", {1366, 728}, {{600, 694}, {0, 0}}},
        {"900x640", {900, 640}, {{600, 606}, {0, 0}}},
        {"smaller than the frame", {3, 20}, {{1, 1}, {0, 0}}},
        {"work area unknown", {0, 0}, signin},
    };
    for (const auto& c : cases) {
        expect_sizes(fit_framed_window_sizes(signin, frame, c.work_area), c.fitted, c.screen);
    }
}

}  // namespace
}  // namespace quillmar::webview
