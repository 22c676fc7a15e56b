// Where a window opened on behalf of a dialog goes: beside it, not over it.
#ifndef TOLVANE_WINDOW_PLACEMENT_H
#define TOLVANE_WINDOW_PLACEMENT_H

// A rectangle of the screen in pixels, right and bottom excluded.
struct ScreenRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

// The outer rectangle for a window of `width` × `height` opened beside
// `dialog` within `screen` (its work area), `gap` pixels away from it: right
// of it, else left, below or above, wherever the whole window fits. Where it
// fits nowhere, the side that shows the most of it takes it, shrunk to that
// room. Where that is less than `minWidth` × `minHeight`, a window of that
// least size goes where it covers the least of the dialog. Never outside
// `screen` where it fits in it.
ScreenRect placeBeside(const ScreenRect& dialog, int width, int height, const ScreenRect& screen,
                       int gap, int minWidth, int minHeight);

// The help window beside the dialogs, in pixels at 96 dpi: the size it opens
// at, the least it is shrunk to, and its distance from the dialogs.
namespace helpWindow {
constexpr int width = 760;
constexpr int height = 520;
constexpr int leastWidth = 400;
constexpr int leastHeight = 240;
constexpr int gap = 8;
} // namespace helpWindow

#endif
