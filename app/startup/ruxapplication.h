// The application object of class "ruxapplication": nested message loops for the debugger, the
// end of the main loop, and the event timer that it restarts when "eventinterval" changes.
// Every quit request of the program goes through ruxapplication_requestquit.
#pragma once

#include <atomic>
#include <cstdint>

#include "rux_object.h"

namespace rux {

struct t_eventwindow;

struct t_ruxapplication {
    t_object ob;
    int32_t runcount;             // depth of nested loops started by "run"
    t_eventwindow *eventwindow;   // where ticks are posted; null until made
    uint32_t timerid;             // the event timer; 0 when stopped
    std::atomic<int32_t> pending; // ticks posted and not yet run
};

// Registers the class "ruxapplication" (once).
void ruxapplication_initclass();
// The one application object: made on first call, bound to "ruxapplication" and attached to
// the control object so that it hears its attribute changes.
t_ruxapplication *ruxapplication_get();
// The object when it exists, else null.
t_ruxapplication *ruxapplication_find();

// What ends the main loop when "quit" arrives with a non-zero flag and no nested loop runs
// (the toolkit application's quit); tests put their own in.
using t_appquitfn = void (*)();
void ruxapplication_setquitfunction(t_appquitfn fn);

// The single entry of every quit request: refuses while the debugger holds execution (with an
// alert), asks the windows to close ("jwind" "closeall"), and ends the application unless a
// window's save dialog was cancelled. A request made while one is handled is ignored.
void ruxapplication_requestquit();

// Whether a quit request is being handled now (its windows may be asking their questions).
bool ruxapplication_requestunderway();

// The quit of a quit signal, which asks nothing and saves nothing: text being typed into a box
// becomes the box, every document and text window with unsaved changes is named on the console
// and marked clean, and the quit request goes on without a save question; a window whose
// document changes meanwhile drops those changes too, named (ruxapplication_quittingunasked).
void ruxapplication_quitunasked();
// True from ruxapplication_quitunasked until the end, unless the request was refused.
bool ruxapplication_quittingunasked();
// Names on the console every document and text window with unsaved changes and marks it clean.
void ruxapplication_dropunsaved();

// Opens the console window when no document window carries the menu bar, so that one always
// does: start-up runs it once the document named on the command line is open.
void ruxapplication_checkmenuwindow();

// The quit request is past the windows (the debugger reads it).
bool ruxapplication_quitting();
// Forgets a quit request that went through, for a harness that ends no process.
void ruxapplication_resetquit();

}  // namespace rux
