#include "WindowPlacement.h"

#include <algorithm>
#include <array>

namespace {

// `start` moved so that [start, start + length) lies within [low, high),
// or starts at `low` where it is longer.
int clampInto(int start, int length, int low, int high) {
    return std::max(low, std::min(start, high - length));
}

// The part of the screen on one side of the dialog, `gap` away from it.
std::array<ScreenRect, 4> sidesOf(const ScreenRect& dialog, const ScreenRect& screen, int gap) {
    return {{
        {dialog.right + gap, screen.top, screen.right, screen.bottom}, // right
        {screen.left, screen.top, dialog.left - gap, screen.bottom},   // left
        {screen.left, dialog.bottom + gap, screen.right, screen.bottom}, // below
        {screen.left, screen.top, screen.right, dialog.top - gap},     // above
    }};
}

// The window of that size in `room`, aligned with the dialog's top or left
// edge where it can be, and against the dialog's side.
ScreenRect within(const ScreenRect& room, int width, int height, const ScreenRect& dialog,
                  int side) {
    ScreenRect r;
    switch (side) {
    case 0: r.left = room.left; break;
    case 1: r.left = room.right - width; break;
    default: r.left = clampInto(dialog.left, width, room.left, room.right); break;
    }
    switch (side) {
    case 2: r.top = room.top; break;
    case 3: r.top = room.bottom - height; break;
    default: r.top = clampInto(dialog.top, height, room.top, room.bottom); break;
    }
    r.right = r.left + width;
    r.bottom = r.top + height;
    return r;
}

long long area(int width, int height) {
    return width > 0 && height > 0 ? static_cast<long long>(width) * height : 0;
}

} // namespace

ScreenRect placeBeside(const ScreenRect& dialog, int width, int height, const ScreenRect& screen,
                       int gap, int minWidth, int minHeight) {
    const std::array<ScreenRect, 4> sides = sidesOf(dialog, screen, gap);
    for (int side = 0; side < 4; ++side)
        if (sides[side].width() >= width && sides[side].height() >= height)
            return within(sides[side], width, height, dialog, side);

    // The side that shows the most of the window.
    int best = 0;
    long long bestArea = -1;
    for (int side = 0; side < 4; ++side) {
        const long long shown = area(std::min(width, sides[side].width()),
                                     std::min(height, sides[side].height()));
        if (shown > bestArea) {
            best = side;
            bestArea = shown;
        }
    }
    const ScreenRect& room = sides[best];
    const int w = std::min(width, room.width());
    const int h = std::min(height, room.height());
    if (w >= minWidth && h >= minHeight)
        return within(room, w, h, dialog, best);

    // Not even the least window fits beside it: the least window, pushed
    // into the screen, on the side where it covers the least of the dialog.
    ScreenRect least;
    long long leastCovered = -1;
    for (int side = 0; side < 4; ++side) {
        const int sw = std::clamp(sides[side].width(), std::min(minWidth, width), width);
        const int sh = std::clamp(sides[side].height(), std::min(minHeight, height), height);
        const ScreenRect r = within(sides[side], sw, sh, dialog, side);
        const int left = clampInto(r.left, sw, screen.left, screen.right);
        const int top = clampInto(r.top, sh, screen.top, screen.bottom);
        const long long covered =
            area(std::min(left + sw, dialog.right) - std::max(left, dialog.left),
                 std::min(top + sh, dialog.bottom) - std::max(top, dialog.top));
        if (leastCovered < 0 || covered < leastCovered) {
            least = {left, top, left + sw, top + sh};
            leastCovered = covered;
        }
    }
    return least;
}
