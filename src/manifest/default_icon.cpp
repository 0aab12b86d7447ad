// The default window icon, drawn at compile time: a rounded amber square with a grid of darker
// squares and a white "play" triangle, on a transparent background. 4x4 supersampling gives
// smooth edges at 32 px.
#include "manifest/app_manifest.hpp"

namespace quillmar::manifest {
namespace {

struct Rgba {
    double r, g, b, a;
};

constexpr bool in_rounded_square(double x, double y) {
    constexpr double lo = 1.0, hi = 31.0, radius = 7.0;
    if (x < lo || x > hi || y < lo || y > hi) return false;
    double cx = x < lo + radius ? lo + radius : (x > hi - radius ? hi - radius : x);
    double cy = y < lo + radius ? lo + radius : (y > hi - radius ? hi - radius : y);
    double dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy <= radius * radius;
}

constexpr bool in_grid_cell(double x, double y) {
    // Three cells of 6 px with 2 px gaps, from 5 to 27 on both axes.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double x0 = 5.0 + i * 8.0, y0 = 5.0 + j * 8.0;
            if (x >= x0 && x < x0 + 6.0 && y >= y0 && y < y0 + 6.0) return true;
        }
    return false;
}

constexpr double edge(double ax, double ay, double bx, double by, double px, double py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

constexpr bool in_play_triangle(double x, double y) {
    constexpr double ax = 12.5, ay = 9.0, bx = 24.0, by = 16.0, cx = 12.5, cy = 23.0;
    double e1 = edge(ax, ay, bx, by, x, y), e2 = edge(bx, by, cx, cy, x, y), e3 = edge(cx, cy, ax, ay, x, y);
    return (e1 >= 0 && e2 >= 0 && e3 >= 0) || (e1 <= 0 && e2 <= 0 && e3 <= 0);
}

constexpr Rgba sample(double x, double y) {
    if (!in_rounded_square(x, y)) return {0, 0, 0, 0};
    double t = (y - 1.0) / 30.0;  // amber gradient, light at the top
    Rgba c{251 + (217 - 251) * t, 191 + (119 - 191) * t, 36 + (6 - 36) * t, 255};
    if (in_grid_cell(x, y)) {
        constexpr double k = 0.45;  // darker squares: blend towards deep brown
        c = {c.r + (120 - c.r) * k, c.g + (53 - c.g) * k, c.b + (15 - c.b) * k, 255};
    }
    if (in_play_triangle(x, y)) c = {255, 255, 255, 255};
    return c;
}

constexpr std::uint8_t to_byte(double v) {
    double r = v + 0.5;
    return static_cast<std::uint8_t>(r < 0 ? 0 : (r > 255 ? 255 : r));
}

constexpr Icon draw_icon() {
    Icon icon;
    constexpr int ss = 4;
    for (int py = 0; py < kIconSide; ++py)
        for (int px = 0; px < kIconSide; ++px) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < ss; ++sy)
                for (int sx = 0; sx < ss; ++sx) {
                    Rgba s = sample(px + (sx + 0.5) / ss, py + (sy + 0.5) / ss);
                    // Premultiplied accumulation keeps transparent samples from darkening edges.
                    r += s.r * s.a;
                    g += s.g * s.a;
                    b += s.b * s.a;
                    a += s.a;
                }
            std::size_t i = static_cast<std::size_t>((py * kIconSide + px) * 4);
            if (a > 0) {
                icon.rgba[i] = to_byte(r / a);
                icon.rgba[i + 1] = to_byte(g / a);
                icon.rgba[i + 2] = to_byte(b / a);
            }
            icon.rgba[i + 3] = to_byte(a / (ss * ss));
        }
    return icon;
}

constexpr Icon kDefaultIcon = draw_icon();

}  // namespace

const Icon& default_window_icon() { return kDefaultIcon; }

}  // namespace quillmar::manifest
