// The console window: one console object per process, made when the console is first shown.
// Posted lines reach it from any thread through a ring of 10,000 entries (tools/console.h has
// the posting side); the main thread drains the ring into the rows of its list box (ruxviewer.h).
#pragma once

#include "rux_types.h"

extern "C" {
// Registers "postrow", "ruxviewer" and "jruxwindow" and defines the console's preferences
// ("ruxwindow_rect", "ruxwindow_fontname", "ruxwindow_fontsize").
void jruxwindow_initclass(void);
// Start-up's part (ui_initclasses): defines the preferences now, before the preferences file is
// read, and leaves the three classes to be registered when one is first looked up or the console
// is first made.
void jruxwindow_deferclass(void);
// Makes the console and its window on first use and brings the window up; moves the lines
// posted before into the console. Without a display the console and its list live all the same
// (the window has no native window), so posted lines become rows there too.
void jruxwindow_show(void);
}

namespace rux {

// The console object, or null while the console was never shown.
t_object *jruxwindow_get();
// The column widths the console holds (read from "ruxwindow.ruxpref" when it was made, replaced
// by the list's when the window is hidden and at quit), or null.
t_dictionary *jruxwindow_getcolumnwidths();
// The quit task: writes the held column widths as "ruxwindow.ruxpref" and frees the console;
// lines posted afterwards wait in the pending list again.
void jruxwindow_quit();
// Frees the console without saving anything (tests).
void jruxwindow_release();

// Runs one drain of the ring on the calling (main) thread, as the console's qelem does.
void jruxwindow_drain();
// The console's list box ("ruxviewer"), its window patcher, or null.
t_object *jruxwindow_viewer();
t_object *jruxwindow_patcher();

// What the scheduling of drains did (tests): how often the drain qelem was set, how often the
// clock was started, and whether a clock is pending.
struct ConsoleDrainSchedule {
    long qelemsets = 0;
    long clocksets = 0;
    bool clockpending = false;
};
ConsoleDrainSchedule jruxwindow_drainschedule();

// The remembered window rectangle (x, y, width, height) and the console font.
void jruxwindow_getrect(double rect[4]);
t_symbol *jruxwindow_fontname();
double jruxwindow_fontsize();

}  // namespace rux
