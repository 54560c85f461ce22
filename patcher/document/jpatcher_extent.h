// The rectangle of all of a patcher's boxes and shown cords in each display a view can have
// (patching or presentation, unlocked or locked), kept in step with each change by the patcher's
// box index: a canvas that sizes itself to its patcher after a box came or went pays for that box,
// not for the patcher. An item that comes only widens the rectangle; one that goes from inside
// leaves it as it is; one that goes from an edge makes that display be measured again, once,
// when it is next asked.
#pragma once

#include "rux_jbox.h"

namespace rux {

// What a box counts for: its two layer rectangles and the flags that hide it in a display.
struct t_extent_box {
    t_rect rect[2];  // patching, presentation
    char hidden = 0;
    char presentation = 0;
    bool operator==(const t_extent_box &o) const;
    bool operator!=(const t_extent_box &o) const { return !(*this == o); }
};

t_extent_box extent_box_of(const t_jbox *b);

class t_extent {
public:
    static constexpr int kDisplays = 4;
    // The display of a view: 0 unlocked patching (also no view), 1 locked patching,
    // 2 unlocked presentation, 3 locked presentation.
    static int display(bool presentation, bool locked) { return (presentation ? 2 : 0) + (locked ? 1 : 0); }
    // Whether the box shows in the display (a view's rules for hidden boxes and presentation).
    static bool shows(const t_extent_box &b, int d);

    void boxin(const t_extent_box &b);
    void boxout(const t_extent_box &b);
    // A cord shows in the patching displays, in the locked one only when not hidden.
    void cordin(const t_rect &bounds, bool hidden);
    void cordout(const t_rect &bounds, bool hidden);

    // The boxes the display shows (no box: the rectangle is empty whatever the cords).
    long counted(int d) const { return counted_[d]; }
    bool valid(int d) const { return valid_[d]; }
    void invalidate() {
        for (bool &v : valid_) v = false;
    }
    // A measure of the display from nothing: start, then widen by every item, then finish.
    void restart(int d);
    void widen(int d, const t_rect &r) { grow(span_[d], r); }
    void finish(int d) { valid_[d] = true; }
    // The display's rectangle (valid displays only).
    t_rect answer(int d) const;

private:
    struct Span {
        double left, top, right, bottom;
    };
    static void grow(Span &s, const t_rect &r);
    void add(int d, const t_rect &r);
    void remove(int d, const t_rect &r);

    Span span_[kDisplays] = {};
    long counted_[kDisplays] = {0, 0, 0, 0};
    bool valid_[kDisplays] = {false, false, false, false};
};

}  // namespace rux
