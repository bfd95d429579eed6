/*
 * Paints the toolbar strip and the two icons in code, on a Canvas: a grid of palette indices with
 * a parallel see-through mask. Each button starts as a light-grey 16 x 15 canvas and is built from
 * fill, frame, line, circle, diamond and the shared page helper. DrawToolBarStrip pastes the eight
 * buttons side by side and packs them into a 4-bit bitmap. The icons start fully see-through on
 * black, and every pixel drawn clears its mask byte, so only the drawn shapes show.
 */
#include "app/pictures.h"

#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

// The palette indices the pictures use.
enum Colour : BYTE {
    kBlack = 0,
    kDarkRed = 1,
    kDarkGreen = 2,
    kDarkYellow = 3,
    kDarkBlue = 4,
    kDarkCyan = 6,
    kLightGrey = 7,
    kGrey = 8,
    kRed = 9,
    kGreen = 10,
    kYellow = 11,
    kBlue = 12,
    kWhite = 15,
};

// A small paint box over palette indices with a see-through mask.
class Canvas {
public:
    // Pixels and mask hold one byte per pixel, row by row. With clear set, every mask byte starts
    // at 1, so the canvas is see-through until it is drawn on.
    Canvas(int width, int height, BYTE background, bool clear)
        : width_(width)
        , height_(height)
        , pixels_(static_cast<size_t>(width * height), background)
        , mask_(static_cast<size_t>(width * height), clear ? 1 : 0)
    {}

    void set(int x, int y, BYTE colour)
    {
        // Points off the canvas are dropped, so shapes and pastes may run past the edges without
        // checks of their own.
        if (x < 0 || y < 0 || x >= width_ || y >= height_)
            return;
        size_t i = static_cast<size_t>(y * width_ + x);
        pixels_[i] = colour;
        mask_[i] = 0;
    }
    // Inclusive corners.
    void fill(int x0, int y0, int x1, int y1, BYTE colour)
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                set(x, y, colour);
    }
    void frame(int x0, int y0, int x1, int y1, BYTE colour)
    {
        line(x0, y0, x1, y0, colour);
        line(x0, y1, x1, y1, colour);
        line(x0, y0, x0, y1, colour);
        line(x1, y0, x1, y1, colour);
    }
    void line(int x0, int y0, int x1, int y1, BYTE colour)
    {
        // Bresenham, all octants.
        int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
        // dy is kept negative so that one error term covers every slope, and e2 decides whether x,
        // y or both step. From (0, 0) to (2, 1): err starts at 1, and the pixels set are (0, 0),
        // (1, 1) and (2, 1).
        int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        for (;;) {
            set(x0, y0, colour);
            if (x0 == x1 && y0 == y1)
                break;
            int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }
    // Every pixel whose centre lies within r (filled) or on the ring between
    // r - 1 and r (outline) of (cx, cy).
    void circle(double cx, double cy, double r, BYTE colour, bool filled)
    {
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                // Distances are measured to pixel centres. For the cut button's outline circle at
                // (5.5, 11.5) with r 2.5, a pixel is kept when its centre lies more than 1.5 and
                // at most 2.5 from that point.
                double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                if (d <= r && (filled || d > r - 1.0))
                    set(x, y, colour);
            }
        }
    }
    // A filled diamond with corners at (cx +- rx, cy) and (cx, cy +- ry).
    void diamond(double cx, double cy, double rx, double ry, BYTE colour)
    {
        // A pixel is inside when |dx| / rx + |dy| / ry is at most 1, using the distance from its
        // centre.
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                if (std::abs(x + 0.5 - cx) / rx + std::abs(y + 0.5 - cy) / ry <= 1.0)
                    set(x, y, colour);
    }
    // Copies another canvas in at (left, top), mask and all.
    void paste(const Canvas& other, int left, int top)
    {
        // Each pasted pixel goes through set, so it lands opaque whatever the other canvas's mask
        // held.
        for (int y = 0; y < other.height_; ++y)
            for (int x = 0; x < other.width_; ++x)
                set(left + x, top + y, other.pixels_[static_cast<size_t>(y * other.width_ + x)]);
    }

    AfxBitmap4 bitmap() const
    {
        AfxBitmap4 out{width_, height_, {}};
        // Rows are rowBytes() apart and start zeroed, so any bytes past the last pixel of a row
        // stay 0.
        out.bits.assign(static_cast<size_t>(out.rowBytes() * height_), 0);
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                BYTE& b = out.bits[static_cast<size_t>(y * out.rowBytes() + x / 2)];
                BYTE v = pixels_[static_cast<size_t>(y * width_ + x)];
                // Even x goes into the high nibble and odd x into the low one, each keeping the
                // other half of the byte. For x = 3 and index 7, byte 1 of the row becomes (b &
                // 0xF0) | 7.
                b = static_cast<BYTE>(x % 2 == 0 ? (b & 0x0F) | (v << 4) : (b & 0xF0) | v);
            }
        }
        return out;
    }
    AfxIconImage icon() const { return AfxIconImage{bitmap(), mask_}; }

private:
    int width_;
    int height_;
    std::vector<BYTE> pixels_;
    std::vector<BYTE> mask_;
};

constexpr int kButtonWidth = 16;
constexpr int kButtonHeight = 15;

Canvas button() { return Canvas(kButtonWidth, kButtonHeight, kLightGrey, false); }

// A page with its top-right corner folded over.
void page(Canvas& c, int x0, int y0, int x1, int y1)
{
    c.fill(x0, y0, x1, y1, kWhite);
    c.frame(x0, y0, x1, y1, kBlack);
    // The fold is a third of the page's width, at least 2 pixels. For the New button's page, from
    // x 3 to 12, it is 3.
    int fold = std::max(2, (x1 - x0) / 3);
    for (int i = 0; i < fold; ++i)
        c.line(x1 - fold + 1 + i, y0, x1, y0 + fold - 1 - i, i == 0 ? kBlack : kLightGrey);
    c.line(x1 - fold, y0, x1 - fold, y0 + fold, kBlack);
    c.line(x1 - fold, y0 + fold, x1, y0 + fold, kBlack);
}

Canvas newButton()
{
    Canvas c = button();
    page(c, 3, 1, 12, 13);
    return c;
}

Canvas openButton()
{
    Canvas c = button();
    c.fill(1, 4, 13, 12, kYellow);
    c.frame(1, 4, 13, 12, kDarkYellow);
    c.fill(1, 2, 6, 3, kYellow);
    c.frame(1, 2, 6, 4, kDarkYellow);
    c.line(3, 7, 15, 7, kDarkYellow); // the open flap
    c.line(3, 7, 1, 12, kDarkYellow);
    c.line(15, 7, 13, 12, kDarkYellow);
    return c;
}

Canvas saveButton()
{
    Canvas c = button();
    c.fill(1, 1, 14, 13, kDarkBlue);
    c.fill(3, 2, 12, 6, kWhite);
    c.fill(4, 9, 11, 13, kLightGrey);
    c.fill(8, 10, 9, 12, kDarkBlue);
    c.frame(1, 1, 14, 13, kBlack);
    return c;
}

Canvas cutButton()
{
    Canvas c = button();
    c.line(4, 1, 9, 9, kBlack);
    c.line(11, 1, 6, 9, kBlack);
    c.circle(5.5, 11.5, 2.5, kBlack, false);
    c.circle(10.5, 11.5, 2.5, kBlack, false);
    return c;
}

Canvas copyButton()
{
    Canvas c = button();
    page(c, 1, 1, 8, 10);
    page(c, 6, 4, 14, 14);
    return c;
}

Canvas pasteButton()
{
    Canvas c = button();
    c.fill(1, 2, 11, 14, kDarkYellow);
    c.frame(1, 2, 11, 14, kBlack);
    c.fill(4, 1, 8, 3, kGrey);
    c.frame(4, 1, 8, 3, kBlack);
    page(c, 7, 6, 14, 14);
    return c;
}

Canvas printButton()
{
    Canvas c = button();
    page(c, 4, 0, 11, 6);
    c.fill(1, 6, 14, 11, kGrey);
    c.frame(1, 6, 14, 11, kBlack);
    c.set(12, 8, kGreen);
    c.fill(4, 10, 11, 14, kWhite);
    c.frame(4, 10, 11, 14, kBlack);
    return c;
}

Canvas aboutButton()
{
    Canvas c = button();
    // A question mark in a speech bubble.
    c.fill(2, 1, 13, 10, kWhite);
    c.frame(2, 1, 13, 10, kBlack);
    c.line(4, 11, 4, 13, kBlack);
    c.line(4, 13, 7, 10, kBlack);
    c.line(6, 3, 9, 3, kBlue);
    c.line(5, 4, 5, 4, kBlue);
    c.line(10, 4, 10, 5, kBlue);
    c.line(9, 6, 8, 6, kBlue);
    c.line(8, 7, 8, 7, kBlue);
    c.set(8, 9, kBlue);
    return c;
}

} // namespace

AfxBitmap4 DrawToolBarStrip()
{
    // The order here is the strip's order from left to right, 16 pixels per button.
    Canvas (*const buttons[])() = {newButton,  openButton,  saveButton,  cutButton,
                                   copyButton, pasteButton, printButton, aboutButton};
    Canvas strip(kButtonWidth * 8, kButtonHeight, kLightGrey, false);
    int left = 0;
    for (auto draw : buttons) {
        strip.paste(draw(), left, 0);
        left += kButtonWidth;
    }
    return strip.bitmap();
}

AfxIconImage DrawApplicationIcon(int size)
{
    Canvas c(size, size, kBlack, true);
    // Sizes are written for a 32-pixel icon and scaled by s. At size 16, s is 0.5 and the outer
    // circle's radius is 7.75.
    double s = size / 32.0;
    c.circle(size / 2.0, size / 2.0, 15.5 * s, kGreen, true);
    c.circle(size / 2.0, size / 2.0, 15.5 * s, kDarkGreen, false);
    c.circle(size / 2.0, size / 2.0, 12.0 * s, kWhite, false);
    c.diamond(size / 2.0, size / 2.0, 9.0 * s, 8.0 * s, kRed);
    c.diamond(size / 2.0, size / 2.0, 4.0 * s, 3.5 * s, kYellow);
    // The corner square runs from 3s to 6s on both axes, truncated. At size 16 that is pixels 1 to
    // 3.
    c.fill(static_cast<int>(3 * s), static_cast<int>(3 * s), static_cast<int>(6 * s), static_cast<int>(6 * s), kWhite);
    return c.icon();
}

AfxIconImage DrawDocumentIcon(int size)
{
    Canvas c(size, size, kBlack, true);
    double s = size / 32.0;
    int x0 = static_cast<int>(5 * s), x1 = static_cast<int>(26 * s);
    // The page's bottom edge mirrors its top edge. At size 32 it spans rows 1 to 30, and columns 5
    // to 26.
    int y0 = static_cast<int>(1 * s), y1 = size - 1 - static_cast<int>(1 * s);
    page(c, x0, y0, x1, y1);
    // Both diamonds share a centre half a pixel right of the page's middle and 2s below it. At
    // size 32 that centre is (16, 17.5).
    c.diamond((x0 + x1) / 2.0 + 0.5, (y0 + y1) / 2.0 + 2 * s, 6.0 * s, 6.0 * s, kDarkCyan);
    c.diamond((x0 + x1) / 2.0 + 0.5, (y0 + y1) / 2.0 + 2 * s, 2.5 * s, 2.5 * s, kRed);
    return c.icon();
}
