// The window container "jwind": one contained object (normally a patcher view) in its own
// document window. Without a display the container lives without a window: its window methods
// do nothing and "getrect" answers 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rux_atom.h"
#include "rux_object.h"
#include "rux_qelem.h"

class RuxTopLevelWindow;

namespace rux {

constexpr int kJwindQueueSize = 20;

struct t_jwind {
    t_object ob;
    void *obex;
    RuxTopLevelWindow *window;  // null without a display
    t_object *assoc;            // the contained object
    int32_t refcount;
    t_symbol *commands[kJwindQueueSize];
    t_atom pendingrect[4];
    int32_t commandcount;
    t_qelem *repaintqelem;
    char pendingrectset;
    char hasmenu;
    char active;
    // Kept alive while its close protocol runs: a free asked for meanwhile waits for its end.
    int32_t closedepth;
    char freepending;
};

// Registers "jwind" in "nobox" (once).
void jwind_initclass();
// The container when the object is one, else null.
t_jwind *jwind_cast(void *x);

// The containers of the process, oldest first.
const std::vector<t_jwind *> &jwind_all();
// Whether the container still exists (a snapshot walk checks each entry before using it).
bool jwind_alive(const t_jwind *x);
void jwind_list_add(t_jwind *x);
void jwind_list_remove(t_jwind *x);

// Deletes the windows of freed containers that still wait for the message loop: the quit calls
// it once the loop has stopped.
void jwind_deletependingwindows();

// Frees the container, or, while its close protocol runs, lets go of the contained object and
// leaves the free to the protocol's end.
void jwind_dispose(t_jwind *x);

// Calls fn(contained object, arg, container) for every container with a contained object,
// newest first, until an answer is non-zero; answers it, or 0.
using t_jwind_foreachfn = long (*)(t_object *assoc, void *arg, t_object *container);
long jwind_foreach(t_jwind_foreachfn fn, void *arg);

// The close protocol: -1 when the close was forbidden, cancelled or its save failed, else 0.
long jwind_close(t_jwind *x);
// Closes every container (those with a close button first), newest first, having asked every
// save question first; -1 when one refuses (Cancel), every window then left as it was, else 0.
long jwind_closeall();
// The save protocols: 0 when saved, else non-zero. A "saveto" that fails runs Save As, unless it
// answers kJwindSaveCancelled: the user declined the save in a question of its own (a file
// changed since it was read), and nothing more is asked.
long jwind_save(t_jwind *x);
long jwind_saveas(t_jwind *x);
constexpr long kJwindSaveCancelled = 1;

// Activation of the container's window: the active flag, the control object's "activewindow"
// and "activate" -1 or 0 to the contained object.
void jwind_activated(t_jwind *x, bool active);

// The next "Untitled%d" name; the first call gives "Untitled1".
t_symbol *jwind_untitledname();

// Cascade positions of new windows: six counters of the windows still standing at each place.
// Taking answers the least used position (the first on a tie); counters stay within 0..127.
int jwind_cascade_take();
void jwind_cascade_release(int slot);
int jwind_cascade_count(int slot);
void jwind_cascade_reset();

// Size limits from "jw_constrain" atoms: missing values are 2, 2, 32768, 32768, minimum values
// below 1 become 1, and a maximum is never below its minimum.
struct JwindLimits {
    long minwidth, minheight, maxwidth, maxheight;
};
JwindLimits jwind_constrainlimits(long ac, const t_atom *av);

// The text of the save question for a document name, within 1,024 bytes of whole characters.
std::string jwind_savequestion(const char *name);

// The click-to-front preference reached every window.
void jwind_allwindowsactive_changed(long value);

// Methods in the other files of the class.
void jwind_addqueuemethods(t_class *c);
void jwind_addclosemethods(t_class *c);

}  // namespace rux
