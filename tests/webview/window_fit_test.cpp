#include "webview/window_fit.hpp"

#include <gtest/gtest.h>

namespace quillmar::webview {
namespace {

TEST(WindowFit, FirstSizeAndMinimumStayInsideTheWorkArea) {
    const WindowSizes spec{{1280, 800}, {1024, 768}};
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
        const WindowSizes got = fit_window_sizes(c.wanted, c.work_area);
        EXPECT_EQ(got.size.width, c.fitted.size.width) << c.screen;
        EXPECT_EQ(got.size.height, c.fitted.size.height) << c.screen;
        EXPECT_EQ(got.min.width, c.fitted.min.width) << c.screen;
        EXPECT_EQ(got.min.height, c.fitted.min.height) << c.screen;
    }
}

}  // namespace
}  // namespace quillmar::webview
