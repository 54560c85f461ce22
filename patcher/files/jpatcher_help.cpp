// A patcher's help-file name, window title and subpatcher description, its own context-menu
// entry, the debugger's hold on closing, the start of a box drag, and showing a patcher that
// came from a collective.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_locatefile.h"
#include "rux_mess.h"
#include "rux_msgstack.h"
#include "rux_object.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_xpcoll.h"
#include "patcher/document/jpatcher_boxes.h"
#include "patcher/document/jpatcher_boxlist.h"
#include "jpatcher_help.h"
#include "system/files/fileformat.h"

namespace rux {

namespace {

// Texts handed to a caller's 512-byte buffer.
constexpr size_t kBuffer = 512;

// Both users of this table, the search in jpatcher_locatehelp and the suffix strip in
// jpatcher_helpname, pass its length as a literal 3, so a type added here needs both calls changed
// too.
const t_fourcc kPatcherTypes[3] = {FOURCC('J', 'S', 'O', 'N'), FOURCC('r', 'u', 'x', 'b'), FOURCC('T', 'E', 'X', 'T')};

void copy_cut(char *buffer, const std::string &text) {
    // Text beyond 511 characters is cut and the result still ends in a zero byte. The size is
    // fixed here, so a caller with a smaller buffer would be overrun.
    std::snprintf(buffer, kBuffer, "%s", text.c_str());
}

bool empty(t_symbol *s) { return !s || !s->name[0]; }

// Null means that no box holds the patcher; the callers use that to tell a top-level patcher from
// a subpatcher.
t_symbol *box_classname(t_jpatcher *x) { return x->box ? object_classname(x->box) : nullptr; }

// The text of a box after its first word.
std::string text_after_first_word(t_object *box) {
    t_object *textfield = object_attr_getobj(box, gensym("textfield"));
    char *text = nullptr;
    if (textfield) object_method(textfield, gensym("gettextptr"), &text, nullptr);
    if (!text) return std::string();
    // "patcher mix 2" gives "mix 2". A single word has no blank and gives an empty string, the
    // same as a box without a text field.
    const char *blank = std::strchr(text, ' ');
    return blank ? std::string(blank + 1) : std::string();
}

void *m_helpname(t_jpatcher *x, char *buffer) {
    if (buffer) jpatcher_helpname(x, buffer);
    return nullptr;
}

// The entry offered for a patcher that cannot be edited where it is: open its file for editing.
// *state 0 asks for the entry (items[0] gets its text, *state 1); a nonzero *state runs it.
void *m_contextmenu(t_jpatcher *x, long *state, t_atom *items) {
    if (!state) return nullptr;
    if (*state) {
        // Running the entry does not touch items, so only the asking call needs them.
        object_method(x, gensym("openoriginal"));
        return nullptr;
    }
    // Returning with *state still 0 is how the caller learns that there is no entry to show.
    if (!x->box || !x->noedit || !items) return nullptr;
    // Each pass of the loop takes off the first and the last character together, so "[[sub]]"
    // becomes "[sub]" and then "sub". A lone "[" becomes empty, which ends the loop.
    std::string name = empty(x->name) ? std::string() : x->name->name;
    while (!name.empty() && name.front() == '[') name = name.size() >= 2 ? name.substr(1, name.size() - 2) : std::string();
    char text[kBuffer];
    std::snprintf(text, sizeof(text), "Open Original \"%s\"", name.c_str());
    atom_setsym(items, gensym(text));
    *state = 1;
    return nullptr;
}

long find_method(t_jpatcher *x, const char *text, long flags, long *count, t_atom **results, long *subcount,
                 t_atom **subresults) {
    return jpatcher_find(x, text, flags, count, results, subcount, subresults);
}

void *m_listfiles(t_jpatcher *x) {
    jpatcher_listfiles(x);
    return nullptr;
}

void *m_frontcoll(t_jpatcher *x, t_object *collective, long flag) {
    x->collective = collective;
    // The patcher keeps the pointer, so a reference is counted for it; with a null collective the
    // field is merely cleared.
    if (collective) xpcoll_reference(reinterpret_cast<t_xpcoll *>(collective));
    auto window = [x](std::initializer_list<const char *> words) {
        t_atom av[2];
        long n = 0;
        for (const char *w : words) atom_setsym(av + n++, gensym(w));
        typedmess(&x->ob, gensym("window"), n, av);
    };
    // Both window messages go out before "vis", so that the window has its flags by the time it is
    // shown.
    if (flag) {
        window({"flags", "noclose"});
        window({"exec"});
    }
    object_method(x, gensym("vis"));
    // With this set, m_contextmenu offers to open the original, provided that a box holds the
    // patcher.
    x->noedit = 1;
    return nullptr;
}

}  // namespace

bool jpatcher_locatehelp(const char *base, char *found) {
    if (!base || !base[0]) return false;
    // The order is the preference: when both files exist, the ".ruxhelp" one is found and the
    // older one is not looked for.
    for (const char *format : {"%s.ruxhelp", "%s.help"}) {
        char name[MAX_PATH_CHARS];
        const int n = std::snprintf(name, sizeof(name), format, base);
        // A name that does not fit is skipped, since a cut one could match some other file.
        if (n < 0 || n >= static_cast<int>(sizeof(name))) continue;
        short path = 0;
        t_fourcc type = 0;
        if (locatefile_extended(name, &path, &type, kPatcherTypes, 3) != 0) continue;
        // Written on success only, and without the folder: the path that the search reports is
        // dropped.
        if (found) std::snprintf(found, MAX_PATH_CHARS, "%s", name);
        return true;
    }
    return false;
}

void jpatcher_helpname(t_jpatcher *x, char *buffer) {
    if (!buffer) return;
    // The first that is not empty wins: name, then title, then the word "patcher".
    std::string base = !empty(x->name) ? x->name->name : !empty(x->title) ? x->title->name : "patcher";
    char name[MAX_PATH_CHARS];
    std::snprintf(name, sizeof(name), "%s", base.c_str());
    fileformat_stripsuffix_extended(name, kPatcherTypes, 3, 0);
    copy_cut(buffer, name);
    // A top-level patcher keeps its name whether or not a help file exists. One held by a box
    // keeps it only when its help patcher can be found; otherwise the class of the box replaces
    // the text just written.
    if (!x->box || jpatcher_locatehelp(name, nullptr)) return;
    t_symbol *cls = box_classname(x);
    // A "newobj" box says nothing about its content, so "patcher" stands for it; a box of another
    // class gives its own class name.
    copy_cut(buffer, !cls || cls == gensym("newobj") ? "patcher" : cls->name);
}

t_symbol *jpatcher_getwindowtitle(t_jpatcher *x, long *flag) {
    if (!empty(x->title)) {
        if (flag) *flag = 1;
        return x->title;
    }
    if (flag) *flag = 0;
    // An empty title counts as none, and the result is not null even for a patcher without a name.
    return x->name ? x->name : gensym("");
}

void jpatcher_describesubpatcher(t_jpatcher *x, char *buffer) {
    if (!buffer) return;
    // Emptied first, so that a patcher without a box leaves a valid empty string.
    buffer[0] = 0;
    t_symbol *cls = box_classname(x);
    if (!cls) return;
    const bool file = !empty(x->filename);
    std::string line;
    // With a file "mix" in a "newobj" box the line is "abstraction mix"; without a file, the box
    // text "patcher mix" gives "subpatcher mix". Other boxes give their class name, followed by
    // the file name if there is one.
    if (cls == gensym("newobj"))
        line = file ? std::string("abstraction ") + x->filename->name : "subpatcher " + text_after_first_word(x->box);
    else
        line = std::string(cls->name) + (file ? std::string(" ") + x->filename->name : std::string());
    copy_cut(buffer, line);
}

// The subpatchers close with the patcher, so their objects hold it open too.
long jpatcher_checkdebuggerlock(t_jpatcher *x) {
    // With no message stack active nothing can be held, so the walk through all subpatchers is
    // spared.
    if (!msg_stack_isactive()) return 0;
    t_object *held = nullptr;
    jpatcher_iterate(
        x, [](void *out, t_object *o) -> long {
            if (!msg_stack_contains(o)) return 0;
            *static_cast<t_object **>(out) = o;
            return 1;
        },
        &held, JPATCHER_ITERATE_SUBPATCHERS, nullptr);
    if (!held) return 0;
    object_error_obtrusive(held, "patcher cannot be closed because objects are in use by debugger");
    return 1;
}

void jpatcher_begindrag(t_jpatcher *x) {
    // The push comes before the clearing, so that the fresh mark is the one cleared and not the
    // one in use before.
    jpatcher_box_pushtemp(x);
    jpatcher_box_cleartemp(x);
    x->dragging = 1;
}

void jpatcher_addhelpmethods(t_class *c) {
    // A_CANT marks methods that take raw pointers and so must be called from code; "listfiles" has
    // no arguments and can be sent as an ordinary message.
    class_addmethod(c, reinterpret_cast<t_method>(m_helpname), "helpname", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(m_contextmenu), "contextmenu", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(find_method), "find", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(m_listfiles), "listfiles", 0);
    class_addmethod(c, reinterpret_cast<t_method>(m_frontcoll), "frontcoll", A_CANT, 0);
}

}  // namespace rux
