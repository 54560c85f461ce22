// Watchpoints: a "wiretap" watches one patch cord's connection. Every message through it is
// recorded (its last message, a count and a ring of the atoms seen) when the watch bit is set, and
// the debugger stops on it while tracing when the break bit is set. Watchpoints carry a number
// from 1 to 1000 (0 when none was free) and are kept in one process-wide list in ascending number.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "rux_atom.h"
#include "rux_object.h"
#include "rux_outlet.h"
#include "rux_symbol.h"

extern "C" {
// Redraws every watched cord and the Watchpoints window's list (the debugger calls it when
// tracing goes off, so that the break marks dim again). It frees nothing.
void wiretap_removeall(void);
}

namespace rux {

constexpr long kWiretapMaxId = 1000;
constexpr long kHistoryCapacity = 2048;
// Action bits.
constexpr long kWiretapWatch = 1;
constexpr long kWiretapBreak = 2;

// A ring of single atoms: a message of n atoms adds n entries; once full the oldest go.
struct t_history {
    t_object ob;
    int32_t capacity;
    int32_t start;  // the oldest atom once the ring wrapped
    int32_t count;
    t_atom *storage;
    int32_t reserved;
};

struct t_wiretap {
    t_object ob;
    t_symbol *classname;  // the sender's class name (the empty symbol without one)
    t_object *patcher;
    t_object *sender;
    t_object *receiver;
    t_object *patchline;  // the cord that owns the watchpoint
    t_outlet *outlet;
    int32_t id;
    int32_t lastlength;
    t_atom *lastmessage;  // owned, lastlength atoms, or null
    void *connection;     // the destination that names the watched connection of the outlet
    int32_t count;
    t_history *history;   // owned
    int32_t historyon;
    int32_t flags;
    // Serialises the recording ("monitor", any thread) with the window's reading (main thread).
    // Held only to copy the last message, the count and the ring.
    std::mutex *lock;
};

// Registers "wiretap", the Watchpoints window's classes and "history"; publishes the window's
// show function as the thing of "tapcontroller_show" (once).
void wiretap_initclass();

// Called by a patch cord: a watchpoint on the connection of the outlet to the destination
// (`connection`), monitoring it with the flags. The requested id is taken when it is 1..1000 and
// free, else the lowest free one (0 when all are taken).
t_wiretap *wiretap_new(t_outlet *outlet, t_object *sender, t_object *receiver, void *connection, t_object *patcher,
                       t_object *patchline, long id, long flags);

// The watchpoints in ascending id (a copy; main thread).
std::vector<t_wiretap *> wiretap_list();
long wiretap_listcount();
// True when the object is a watchpoint still alive.
bool wiretap_alive(const void *x);

// What the window reads, each copied under the watchpoint's lock.
std::vector<t_atom> wiretap_lastmessage(t_wiretap *x);
long wiretap_count(t_wiretap *x);
long wiretap_historysize(t_wiretap *x);
// The atoms before the newest, newest first, at most `most`.
std::vector<t_atom> wiretap_recent(t_wiretap *x, long most);
std::string wiretap_historytext(t_wiretap *x);
void wiretap_resetcount(t_wiretap *x);
void wiretap_clearhistory(t_wiretap *x);
void wiretap_sethistoryon(t_wiretap *x, bool on);

// The ring ("history" objects; the caller holds the owner's lock when there is one).
void history_initclass();
t_history *history_new(long capacity);
void history_add(t_history *h, long count, const t_atom *atoms);
void history_clear(t_history *h);
// The ring's atoms as text, oldest first (`atom_gettext` with flag 1; a newly allocated text).
void history_gettext(t_history *h, long count, long *length, char **text);
// Opens the text in a text editor window titled "Wiretap History (classname)"; nothing for
// an empty text.
void wiretap_showhistory(const std::string &text, t_symbol *classname);

// How often wiretap_removeall has run (a test aid).
long wiretap_removeall_count();

// The Watchpoints window (tapwindow.cpp, tapviewer.cpp).
void tapwindow_initclasses();
// Adds a row for a new watchpoint when the window's list exists.
void tapviewer_addwatchpoint(t_wiretap *w);
// Redraws the window's list when it exists.
void tapviewer_redraw();

}  // namespace rux
