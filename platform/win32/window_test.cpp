/*
 * Checks the seam from both sides. Sizes the framework sets come back through GetClientRect,
 * handles stop working once unregistered, and each frame reaches only its own window's callback,
 * read row by row using the pitch.
 */
#include "platform/win32/window.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quillon;

namespace {

TEST(WindowSeam, ClientSizeFollowsTheFramework)
{
    // A null presenter is accepted, since this test never presents.
    HWND window = win32::registerWindow(640, 480, nullptr);
    ASSERT_TRUE(IsWindow(window));
    RECT rect{-1, -1, -1, -1};
    ASSERT_TRUE(GetClientRect(window, &rect));
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 640);
    EXPECT_EQ(rect.bottom, 480);

    win32::setWindowClientSize(window, 300, 200);
    ASSERT_TRUE(GetClientRect(window, &rect));
    EXPECT_EQ(rect.right, 300);
    EXPECT_EQ(rect.bottom, 200);

    win32::unregisterWindow(window);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(GetClientRect(window, &rect));
    EXPECT_FALSE(GetClientRect(nullptr, &rect)) << "a headless device has no window";
}

TEST(WindowSeam, PresentReachesTheRightWindow)
{
    std::vector<std::uint32_t> first_seen, second_seen;
    // Builds a callback that appends the first width pixels of each row to out, stepping by pitch
    // so any padding is skipped.
    auto recorder = [](std::vector<std::uint32_t>* out) {
        return [out](const void* pixels, int width, int height, int pitch) {
            const auto* bytes = static_cast<const std::uint8_t*>(pixels);
            for (int y = 0; y < height; ++y) {
                const auto* row = reinterpret_cast<const std::uint32_t*>(bytes + y * pitch);
                out->insert(out->end(), row, row + width);
            }
        };
    };
    HWND first = win32::registerWindow(2, 2, recorder(&first_seen));
    HWND second = win32::registerWindow(2, 2, recorder(&second_seen));
    EXPECT_NE(first, second);

    // Two rows of two pixels with padding between rows.
    const std::uint32_t frame[] = {1, 2, 0xDEAD, 3, 4, 0xDEAD};
    // A pitch of 12 bytes is three pixels per row, so the third value of each row is padding and
    // the recorder sees 1, 2, 3, 4.
    EXPECT_TRUE(win32::presentToWindow(second, frame, 2, 2, 3 * sizeof(std::uint32_t)));
    EXPECT_TRUE(first_seen.empty());
    EXPECT_EQ(second_seen, (std::vector<std::uint32_t>{1, 2, 3, 4}));

    win32::unregisterWindow(second);
    // Once unregistered, the handle fails instead of reaching the old callback.
    EXPECT_FALSE(win32::presentToWindow(second, frame, 2, 2, 12));
    win32::unregisterWindow(first);
}

} // namespace
