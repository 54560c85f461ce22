// The console object's record and what its files share: the ring of posted lines, the drain,
// the window and the commands.
#pragma once

#include <cstdint>
#include <mutex>

#include "rux_dictionary.h"
#include "rux_object.h"
#include "rux_qelem.h"
#include "rux_sched.h"
#include "rux_symbol.h"

namespace rux {

// Line-building flags of a posted text.
enum : int {
    kPostBegin = 1,        // finish the line under construction first
    kPostAppend = 2,       // append the text to the line under construction
    kPostEnd = 4,          // turn the line into a row (or extend the open row)
    kPostBeginOnNewPoster = 8,  // begin a line only when the poster changes
};

constexpr int32_t kRingCapacity = 10000;
// A row holds at most this many bytes of text; cuts fall on whole characters.
constexpr size_t kLineChars = 2049;
// Drains run at most once per this many milliseconds of scheduler time while posts arrive.
constexpr double kDrainInterval = 200;

struct t_postentry {
    t_object *object;  // not owned: it may be freed before the entry is drained
    t_symbol *postname;
    char *text;        // owned until the drain takes it
    int8_t kind;
    int8_t flags;
};

struct t_jruxwindow {
    t_object ob;
    t_object *viewer;   // the "ruxviewer" box, or null
    t_object *patcher;  // the window patcher, or null
    t_postentry *entries;
    int32_t capacity;
    int32_t readindex;
    int32_t writeindex;
    int32_t count;
    t_object *openrow;  // the row that later appends extend, or null
    char *linebuffer;   // kLineChars + 1 bytes
    t_object *currentobject;
    int32_t currentkind;
    t_symbol *currentpostname;
    t_qelem *drainqelem;
    t_dictionary *columnwidths;
    char imbedsent;
    t_object *sysqelem;
    t_clock *clock;
    // Read and written by posting threads without the lock (relaxed atomic accesses): a lost
    // update only moves one drain.
    double nextdraintime;
    int32_t clockpending;
    char overflow;
    std::mutex *lock;
    // The length of the text in the line buffer.
    size_t linelength;
};

// The console once it was shown, else null (tools/console.cpp).
t_jruxwindow *console_get();
// Makes the console the one posts reach, after moving the pending lines into its ring; answers
// how many were moved. Main thread.
long console_attach(t_jruxwindow *x);
// Posts wait in the pending list again (the console is being freed). Main thread.
void console_detach();

// Puts an entry into the ring (the text is copied, cut to a row's length); a full ring drops it
// and marks the overflow. Any thread.
void jruxwindow_putpost(t_jruxwindow *x, t_object *object, t_symbol *postname, int kind, int flags,
                        const char *text);
// Schedules a drain: through the sysqelem while message tracing is on, else the qelem at most
// once per 200 ms of scheduler time, with one clock for the rest. Any thread.
void jruxwindow_scheduledrain(t_jruxwindow *x);
// Frees the texts of the entries still in the ring.
void jruxwindow_freering(t_jruxwindow *x);
// The drain's and the clock's functions.
void jruxwindow_drainrun(t_jruxwindow *x);
void jruxwindow_clocktick(t_jruxwindow *x);
// Forgets the open row when it is that row (a row being freed calls it).
void jruxwindow_forgetrow(t_object *row);
// Counters of the drain scheduling.
void jruxwindow_countschedule(bool clock);

// The window (jruxwindow_window.cpp).
void jruxwindow_makewindow(t_jruxwindow *x);
void jruxwindow_addwindowmethods(t_class *c);
void jruxwindow_definepreferences();
// The list's column widths replace the held ones.
void jruxwindow_keepwidths(t_jruxwindow *x);
// Applies a font name (null keeps it) and size (0 or less keeps it) to the console font and,
// given a console, to its list.
void jruxwindow_setfont(double size, t_symbol *name, t_jruxwindow *x);

// The commands (jruxwindow_commands.cpp).
void jruxwindow_addcommands(t_class *c);
// The data view of the console's list, or null.
t_object *jruxwindow_dataview(t_jruxwindow *x);

}  // namespace rux
