// The main thread's share of time: an event timer whose thread only posts a tick to the message
// thread, at most one at a time and never sooner than 1 ms after the last tick ended; the tick
// itself runs main_idletick on the message thread. The timer ticks at its period only while
// the main thread has work (a queued call, a due clock, a sysqelem, a MIDI packet): at rest
// neither its thread nor the message thread wakes.
#pragma once

#include <cstdint>

namespace rux {

struct t_ruxapplication;

// Makes the application's event window (the receiver of posted ticks) when it has none, stops
// a running event timer and starts one with the control object's "eventinterval" (at least
// 1 ms). Callbacks of a stopped timer post nothing.
void eventtimer_restart(t_ruxapplication *app);
// Start-up opens its first document before the event timer runs: making the timer's thread
// costs a tenth of a millisecond or more on a virtual machine, which the first loadbang would
// wait for, and no tick could run while the document loads anyway. `eventtimer_defer` keeps
// the application for a later start; `eventtimer_startdeferred` starts the timer then (once),
// and a loop nested meanwhile (an alert, a modal editor, a file chooser, "run") calls it first,
// so that ticks reach it. A restart meanwhile (a new "eventinterval") ends the wait. Both are
// called on the main thread.
void eventtimer_defer(t_ruxapplication *app);
void eventtimer_startdeferred();
// Stops the event timer (waiting for its thread) and destroys the event window; ticks posted
// and not yet run then do nothing.
void eventwindow_destroy(t_ruxapplication *app);

// The scheduler time (ms) when the last tick ended, and when the last tick was posted.
double eventwindow_lasttickend();
double eventwindow_lastpost();

// Dispatches one message of the toolkit's loop, sleeping until one comes; false when the loop
// was told to quit (or no loop exists).
bool eventwindow_dispatchone();

// How many times the event timer's thread has woken to look for work.
uint64_t eventwindow_wakecount();

}  // namespace rux
