/*
 * Checks that a tray image's byte count fits its stated width and height.
 */
#include "webview/tray.hpp"

namespace quillmar::webview {

Result<void> check_image(const Image& image) {
    if (image.width == 0 || image.height == 0) return err("tray icon image has no pixels");
    // Widened before multiplying: in 32 bits, 65536 x 65536 would wrap to 0.
    const std::uint64_t want = std::uint64_t{image.width} * image.height * 4;
    if (image.rgba.size() != want) {
        return err("tray icon image of " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                   " needs " + std::to_string(want) + " RGBA bytes, got " + std::to_string(image.rgba.size()));
    }
    return {};
}

}  // namespace quillmar::webview
