// The slot grid: one round bubble per slot, shaded by the slot's state, a ring round the bubble
// under the mouse and its number inside or beside it.
#include <algorithm>
#include <cstdio>

#include "objects/preset/preset.h"
#include "rux_attr.h"
#include "rux_jfont.h"
#include "rux_jgraphics.h"
#include "rux_jtextlayout.h"
#include "rux_patcherview.h"
#include "rux_uiconvert.h"
#include "patcher/interface/classattr.h"

namespace rux {

namespace {

enum class State { empty, stored, active, clicked };

// The order of the tests matters: a clicked slot shows as clicked even when it is also the current
// one. An empty slot shows as clicked only while a shift-click is armed on it, so the user sees
// where the store will go. Slots count from 1, so a clicked value of 0 matches none.
State state_of(const t_preset *x, long s) {
    const bool used = preset_slot_used(x, s);
    if (s == x->clicked && (used || x->storearmed)) return State::clicked;
    if (!used) return State::empty;
    return s == x->current ? State::active : State::stored;
}

// The three gradients of one row, made when first needed and released at the row's end.
class RowPatterns {
public:
    explicit RowPatterns(const t_preset *x) : x_(x) {}
    ~RowPatterns() { release(); }
    // Copying is ruled out because two copies would destroy the same patterns.
    RowPatterns(const RowPatterns &) = delete;
    RowPatterns &operator=(const RowPatterns &) = delete;
    // To be called before the first get of a row: the gradients use absolute heights, so those of
    // the row above would not fit.
    void start_row(double top) {
        release();
        top_ = top;
    }
    // Not meant for State::empty, which would fall through to the clicked colours; empty bubbles
    // take a plain colour instead. The result is null when the pattern could not be made.
    t_jpattern *get(State s) {
        const int i = s == State::stored ? 0 : s == State::active ? 1 : 2;
        if (!made_[i]) {
            const t_jrgba *from = i == 0 ? &x_->stored1 : i == 1 ? &x_->active1 : &x_->clicked1;
            const t_jrgba *to = i == 0 ? &x_->stored2 : i == 1 ? &x_->active2 : &x_->clicked2;
            // Runs straight down the bubble: with a top of 15 and a bubblesize of 9 it goes from
            // 15 to 24. As x plays no part, all bubbles in the row can share it.
            made_[i] = jgraphics_pattern_create_linear(0, top_, 0, top_ + static_cast<double>(x_->bubblesize));
            if (made_[i]) {
                jgraphics_pattern_add_color_stop_rgba(made_[i], 0, from->red, from->green, from->blue, from->alpha);
                jgraphics_pattern_add_color_stop_rgba(made_[i], 1, to->red, to->green, to->blue, to->alpha);
            }
        }
        return made_[i];
    }

private:
    void release() {
        for (t_jpattern *&p : made_)
            if (p) {
                jgraphics_pattern_destroy(p);
                // Cleared so that the next get makes a new pattern and a second release does not
                // destroy this one again.
                p = nullptr;
            }
    }
    const t_preset *x_;
    double top_ = 0;
    t_jpattern *made_[3] = {nullptr, nullptr, nullptr};
};

void draw_label(t_preset *x, t_jgraphics *g, long slot, double bx, double by, double w, double h) {
    char text[32];
    std::snprintf(text, sizeof(text), "%ld", slot);
    t_jfont *font = jbox_createfont(&x->box.header);
    if (!font) return;
    double tw = 0;
    double th = 0;
    // The width has to be measured first, as preset_label_place chooses between inside, right and
    // left by it.
    jfont_text_measure(font, text, &tw, &th);
    const t_preset_label place = preset_label_place(x, bx, by, w, h, tw, x->box.fontsize);
    if (t_jtextlayout *layout = jtextlayout_create()) {
        jtextlayout_set(layout, text, font, place.rect.x, place.rect.y, place.rect.width, place.rect.height,
                        static_cast<t_jgraphics_text_justification>(place.justification), JGRAPHICS_TEXTLAYOUT_NOWRAP);
        jtextlayout_settextcolor(layout, &x->textcolor);
        jtextlayout_draw(layout, g);
        jtextlayout_destroy(layout);
    }
    jfont_destroy(font);
}

}  // namespace

// The margin is taken off once and only whole cells count. With the defaults in a box of 100 by 40
// the pitch is 12, (100 - 3) / 12 gives 8 columns and (40 - 3) / 12 gives 3 rows, so 24 slots. The
// pitch is at least 1, which keeps the division valid, and a box smaller than its margin gets 0
// cells.
t_preset_grid preset_grid(const t_preset *x, double width, double height) {
    t_preset_grid grid{0, 0, std::max(1L, x->bubblesize + x->spacing)};
    grid.columns = std::max(0L, static_cast<long>((width - static_cast<double>(x->margin)) / static_cast<double>(grid.pitch)));
    grid.rows = std::max(0L, static_cast<long>((height - static_cast<double>(x->margin)) / static_cast<double>(grid.pitch)));
    return grid;
}

// Returns 0 only when there is no grid. A point in the gap after a bubble counts for that bubble,
// and one beyond the edge for the nearest row or column. In the 8 by 3 grid with pitch 12 and
// margin 3, the point 30, 16 is column 2 and row 1, so slot 8 * 1 + 2 + 1 = 11.
long preset_hittest(const t_preset *x, const t_preset_grid &g, double px, double py) {
    if (g.columns < 1 || g.rows < 1) return 0;
    auto cell = [&](double p, long count) {
        const double f = (p - static_cast<double>(x->margin)) / static_cast<double>(g.pitch);
        return f <= 0 ? 0L : static_cast<long>(std::min(f, static_cast<double>(count - 1)));
    };
    return g.columns * cell(py, g.rows) + cell(px, g.columns) + 1;
}

// Puts the number inside the bubble if it fits with some room, otherwise to the right, or to the
// left when the right side has no space. With bubble 9, spacing 3, text 6 wide, font 11 and box
// width 100, a bubble at 3 gets its label at 3 + 9 + 3 = 15. One at 87 would need 107, more than
// 98, so its label goes to 87 - 6 - 3 = 78.
t_preset_label preset_label_place(const t_preset *x, double bx, double by, double w, double h, double tw, double fs) {
    const double bs = static_cast<double>(x->bubblesize);
    const double spacing = static_cast<double>(x->spacing);
    const long centred = JGRAPHICS_TEXT_JUSTIFICATION_CENTERED;
    if (bs > tw + 1 && bs > fs + 2) return {{bx, by, bs, bs}, centred};
    const bool right = bx + bs + tw + 5 <= w - 2;
    double top = by;
    // Moves a label up that would run out at the bottom: at 35 with font 11 in a box 40 high it
    // starts at 29.
    if (top + fs > h) top = h - fs;
    // Text smaller than the bubble is centred in a square of the bubble's size beside it; larger
    // text gets a rectangle of its own size.
    if (tw < bs && fs < bs) return {{right ? bx + bs + spacing : bx - bs - spacing, top, bs, bs}, centred};
    return {{right ? bx + bs + spacing : bx - tw - spacing, top, tw, fs},
            JGRAPHICS_TEXT_JUSTIFICATION_LEFT | JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED};
}

// A box has one rectangle for each mode of the view; without a view the patching one is used.
// Painting and hit testing both take their size from here, so they agree on the grid.
t_rect preset_box_rect(t_preset *x, t_object *view) {
    t_rect r{0, 0, 0, 0};
    const bool presentation = view && object_attr_getlong(view, PATCHER_SYM("presentation"));
    object_attr_get_rect(x, presentation ? PATCHER_SYM("presentation_rect") : PATCHER_SYM("patching_rect"), &r);
    return r;
}

void preset_paint_grid(t_preset *x, t_jgraphics *g, double width, double height) {
    if (!g) return;
    const t_preset_grid grid = preset_grid(x, width, height);
    const double bs = static_cast<double>(x->bubblesize);
    const long count = grid.columns * grid.rows;
    RowPatterns patterns(x);
    bool hovered = false;
    double hx = 0;
    double hy = 0;
    // With no columns count is 0 and the loop does not run, so the divisions by grid.columns
    // inside it are never by zero.
    for (long s = 1; s <= count; ++s) {
        const long row = (s - 1) / grid.columns;
        const long column = (s - 1) % grid.columns;
        const double bx = static_cast<double>(column * grid.pitch + x->margin);
        const double by = static_cast<double>(row * grid.pitch + x->margin);
        if (column == 0) patterns.start_row(by);
        const State state = state_of(x, s);
        if (state == State::empty) jgraphics_set_source_jrgba(g, &x->emptycolor);
        else if (t_jpattern *p = patterns.get(state)) jgraphics_set_source(g, p);
        jgraphics_ellipse(g, bx, by, bs, bs);
        jgraphics_fill(g);
        // The ring lies one unit outside the bubble. Its position is kept for the label, which is
        // drawn after the loop so that later bubbles do not cover it.
        if (s == x->hover) {
            jgraphics_ellipse(g, bx - 1, by - 1, bs + 2, bs + 2);
            jgraphics_set_source_jrgba(g, &x->circlecolor);
            jgraphics_set_line_width(g, static_cast<double>(x->spacing));
            jgraphics_stroke(g);
            hovered = true;
            hx = bx;
            hy = by;
        }
    }
    if (hovered && x->showtrack) draw_label(x, g, x->hover, hx, hy, width, height);
}

void *preset_paint(t_preset *x, t_object *view) {
    t_jgraphics *g = patcherview_get_jgraphics(view);
    if (!g) return nullptr;
    const t_rect r = preset_box_rect(x, view);
    preset_paint_grid(x, g, r.width, r.height);
    return nullptr;
}

// Hands the frame and background over to the box drawing; preset_paint_grid draws only the
// bubbles, the ring and the label.
void *preset_getdrawparams(t_preset *x, t_object *, t_jboxdrawparams *p) {
    if (!p) return nullptr;
    p->corner_radius = 8;
    p->border_thickness = 2;
    p->border_color = x->bordercolor;
    p->fill_color = x->bgcolor;
    return nullptr;
}

}  // namespace rux
