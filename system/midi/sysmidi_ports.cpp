// Ports as the MIDI objects see them: lookup by name or letter, the port popup menu, and the
// printed port list.
#include <cstdlib>

#include <juce_gui_basics/juce_gui_basics.h>

#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmenu.h"
#include "sysmidi.h"

namespace rux {

namespace {

// The pointer's screen position, (0, 0) when no display is up.
juce::Point<int> mouse_position() {
    const char *display = std::getenv("DISPLAY");
    // Asks JUCE for the pointer only when its message manager already exists, and does not create
    // one just for this.
    if (!display || !*display || !juce::MessageManager::getInstanceWithoutCreating()) return {};
    return juce::Desktop::getMousePosition();
}

long toolkit_popup(t_hmenu menu, long top, long left) { return sysmenu_cmdid_popup(menu, top, left, 0); }

SysmidiPopup g_popup = toolkit_popup;

t_symbol *driver_name(t_object *driver) {
    t_symbol *s = driver ? reinterpret_cast<t_mididriver *>(driver)->name : nullptr;
    return s ? s : gensym("");
}

// Numbers are printed from 1, while list indexes start at 0. After the letter come driverref, id
// and offset.
void print_list(short isinput) {
    t_linklist *l = sysmidi_list(isinput);
    long n = linklist_getsize(l);
    for (long i = 0; i < n; ++i) {
        auto *p = static_cast<t_sysmidi_port *>(linklist_getindex(l, i));
        if (!p) continue;
        // Abbrev 3 prints as c ('a' + 3 - 1); a value outside 1 to 26 prints as a dash.
        char letter = p->abbrev >= 1 && p->abbrev <= 26 ? static_cast<char>('a' + p->abbrev - 1) : '-';
        post(" %ld -- %s (%s) %c %ld %ld %ld", i + 1, p->name ? p->name->name : "", driver_name(p->driver)->name,
             letter, static_cast<long>(p->driverref), static_cast<long>(p->id), static_cast<long>(p->offset));
    }
}

}  // namespace

// Tries the full name first, then a single letter, then falls back to the first port. A port whose
// whole name is one letter therefore wins over a port with that abbreviation.
SysmidiFound sysmidi_findport(short isinput, t_symbol *name) {
    SysmidiFound f;
    t_linklist *l = sysmidi_list(isinput);
    if (!l) return f;
    if (t_sysmidi_port *p = sysmidi_nametoport(name, isinput)) {
        f.id = p->id;
        f.abbrev = p->abbrev;
        f.found = true;
        return f;
    }
    if (name && name->name[0] && !name->name[1]) {
        // Maps a to 1 and z to 26: c is 99, and 99 - 96 = 3. A capital C gives -29, so only small
        // letters work as abbreviations.
        short index = static_cast<short>(static_cast<unsigned char>(name->name[0]) - 96);
        long n = linklist_getsize(l);
        for (long i = 0; i < n; ++i) {
            auto *p = static_cast<t_sysmidi_port *>(linklist_getindex(l, i));
            if (p && p->abbrev == index && p->id != 0) {
                f.id = p->id;
                f.abbrev = index;
                f.found = true;
                return f;
            }
        }
    }
    // The fallback fills in the id but leaves found false, so callers that need a real match must
    // test found.
    auto *first = static_cast<t_sysmidi_port *>(linklist_getindex(l, 0));
    f.id = first ? first->id : 0;
    return f;
}

long sysmidi_portmenu(long flags, t_sysmidi_port **port, short isinput) {
    t_linklist *l = sysmidi_list(isinput);
    long n = linklist_getsize(l);
    if (!l || n == 0 || !port) return 0;
    const bool all = !(flags & 1);
    t_hmenu menu = sysmenu_new(0, "");
    if (!menu) return 0;
    long position = 0;
    if (all) {
        sysmenu_appendrawitem(menu, "");
        sysmenu_settext(menu, ++position, "All Devices by Channel");
        sysmenu_cmdid_set(menu, position, position);
        sysmenu_appendseparator(menu);
        ++position;
    }
    // Command ids equal menu positions. With "All Devices by Channel" at 1 and the separator at 2
    // the ports start at 3, otherwise at 1.
    const long firstport = position + 1;
    long current = -1;
    for (long i = 0; i < n; ++i) {
        auto *p = static_cast<t_sysmidi_port *>(linklist_getindex(l, i));
        sysmenu_appendrawitem(menu, "");
        sysmenu_settext(menu, ++position, p && p->name ? p->name->name : "");
        sysmenu_cmdid_set(menu, position, position);
        if (p && p == *port) current = i;
    }
    sysmenu_checkitem(menu, current >= 0 ? firstport + current : 1, 1);
    juce::Point<int> mouse = mouse_position();
    long top = mouse.y;
    // Moves the menu up by 12 for each row above the current port, to bring that row near the
    // pointer. With the "All Devices" item and current = 2 that is 36.
    if (current >= 0) top -= 12 * (all ? current + 1 : current);
    long chosen = g_popup(menu, top, mouse.x - 50);
    sysmenu_dispose(menu);
    if (chosen <= 0) return 0;
    // A null port stands for all devices.
    if (all && chosen == 1) {
        *port = nullptr;
        return 1;
    }
    // With ports starting at 3, choosing item 5 gives list index 2. If no port is there, the
    // caller's port stays unchanged.
    auto *p = static_cast<t_sysmidi_port *>(linklist_getindex(l, chosen - firstport));
    if (!p) return 0;
    *port = p;
    return 1;
}

void sysmidi_setpopup(SysmidiPopup popup) { g_popup = popup ? popup : toolkit_popup; }

void sysmidi_printports() {
    post("input ports");
    print_list(1);
    post("output ports");
    print_list(0);
}

}  // namespace rux
