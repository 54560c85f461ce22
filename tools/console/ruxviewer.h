// The console's list box "ruxviewer" and its rows "postrow". The box shows the rows in a data
// view with three columns ("order", "object", "message"); each row is an object that is its own
// row id. There is at most one ruxviewer in the process.
#pragma once

#include <cstdint>
#include <vector>

#include "rux_jrgba.h"
#include "rux_jbox.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "tools/console/postrow.h"

namespace rux {

struct RuxViewerRows;

constexpr int kRowBatch = 128;
// Without a display nobody sees or clears the rows: the newest this many are kept.
constexpr long kHeadlessRows = 10000;

struct t_ruxviewer {
    t_jbox box;
    t_jrgba brgba;   // plain rows, even positions
    t_jrgba frgba;   // plain rows, odd positions
    t_jrgba frgba3;  // error rows
    t_jrgba frgba4;  // warning rows
    t_jrgba frgba5;  // bug-report rows
    t_jrgba frgba2;  // selection
    double darken;
    t_object *dataview;
    RuxViewerRows *rows;  // the row list, owning the rows, oldest first
    double rowheight;
    t_object *batch[kRowBatch];
    int32_t batchcount;
};

// Registers "postrow" in "nobox" and "ruxviewer" in "box" (once).
void ruxviewer_initclass();
// The process's viewer, or null.
t_ruxviewer *ruxviewer_get();

// Adds a row of the text (copied) for the console's drain and answers it; without a viewer no
// row is made (null). Rows reach the data view in batches of 128.
t_postrow *ruxviewer_addrow(long kind, t_symbol *postname, const char *text, t_object *object);
// Appends one space and the text to the row (after handing the batch on).
void ruxviewer_appendtorow(t_postrow *row, const char *text);
// Hands the batched rows to the data view in one call and shows the last; without a display
// the oldest rows beyond 10,000 then go.
void ruxviewer_flushrows();

// The rows in the order they were added.
long ruxviewer_rowcount(t_ruxviewer *x);
t_postrow *ruxviewer_row(t_ruxviewer *x, long index);
// Removes the rows from the data view and then frees them ("clr", "cut").
void ruxviewer_removerows(t_ruxviewer *x, void **rows, long count);
// Removes every row ("ruxclearall"): the next row's order is 0.
void ruxviewer_clearrows(t_ruxviewer *x);

// Test aid: the sizes of the batches handed to the data view since the last call.
std::vector<long> ruxviewer_takebatchsizes();

}  // namespace rux
