// The menu-bar object's script: its reset, its lines in the older patcher text (written with the
// box, read back through "#X"), and editing it in the script editor.
#include <cstring>
#include <string>
#include <vector>

#include "rux_atom.h"
#include "rux_binbuf.h"
#include "rux_object.h"
#include "rux_oldclass.h"
#include "rux_sysmem.h"
#include "rux_symbol.h"
#include "objects/menubar/menubar.h"
#include "tools/jdialog.h"

namespace rux {

namespace {

t_symbol *sym_X() { return gensym("#X"); }

// The atoms of a text, as a script line holds them.
std::vector<t_atom> text_atoms(const std::string &text) {
    // An empty text gives no atoms, and so does a failed allocation, which leaves a line with only
    // its selector and numbers.
    std::vector<t_atom> out;
    if (text.empty()) return out;
    t_binbuf *b = binbuf_new();
    if (!b) return out;
    char *copy = sysmem_newptr(static_cast<t_ptr_size>(text.size() + 1));
    if (copy) {
        std::memcpy(copy, text.c_str(), text.size() + 1);
        // The length leaves out the terminating zero, though the copy includes it.
        binbuf_text(b, &copy, static_cast<long>(text.size()));
        sysmem_freeptr(copy);
        long type = 0, value = 0;
        t_atom a;
        while (binbuf_getatom(b, &type, &value, &a) == 0) out.push_back(a);
    }
    freeobject(reinterpret_cast<t_object *>(b));
    return out;
}

// Appends one line "#X <selector> <numbers...> <text atoms>".
void write_line(t_binbuf *b, const char *selector, std::vector<long> numbers, const std::string &text) {
    // The first two places are kept for "#X" and the selector; numbers and text follow in that
    // order, which is how the message handlers read them.
    std::vector<t_atom> line(2);
    atom_setsym(&line[0], sym_X());
    atom_setsym(&line[1], gensym(selector));
    for (long n : numbers) {
        t_atom a;
        atom_setlong(&a, static_cast<t_atom_long>(n));
        line.push_back(a);
    }
    for (const t_atom &a : text_atoms(text)) line.push_back(a);
    binbuf_insert(b, nullptr, static_cast<long>(line.size()), line.data());
}

// A menu of 0 means that the selector already names the menu: "file 2 Print" has one number, "item
// 5 2 Print" has two.
void write_items(t_binbuf *b, const char *selector, const t_mbentry &e, long menu) {
    if (!e.items) return;
    for (const t_mbitem *item : *e.items) {
        std::vector<long> numbers;
        if (menu) numbers.push_back(menu);
        numbers.push_back(item->number);
        write_line(b, selector, numbers, mbitem_scripttext(item));
    }
}

}  // namespace

// Expects the items to be gone already or never made: lists that exist are kept with their
// contents, so menubar_dblclick clears the menus first. Entries 1 and 2 and the script entries
// below count end up with an items list; outlets, menu names and built lists are left alone.
void menubar_reset(t_menubar *x) {
    x->about = gensym("About Rux");
    x->openitem = x->newitem = x->saveasitem = 0;
    x->closeitem = 1;
    x->ended = x->editing = x->reading = 0;
    static const char *const titles[] = {"Help", "File", "Edit", "Windows"};
    for (long i = 0; i < kMenubarMostMenus; ++i) {
        t_mbentry &e = x->menus[i];
        if (i < 4) {
            e.defined = 1;
            e.title = gensym(titles[i]);
            e.customname = i == 1 ? gensym("customfile") : i == 2 ? gensym("customedit") : nullptr;
            if (i == 1 || i == 2) {
                if (!e.items) e.items = new std::vector<t_mbitem *>();
            }
        } else {
            e.defined = 0;
            e.title = nullptr;
            e.customname = nullptr;
            if (i < x->count && !e.items) e.items = new std::vector<t_mbitem *>();
        }
    }
    x->itemtable->clear();
}

void *menubar_save(t_menubar *x, void *binbuf) {
    auto *b = static_cast<t_binbuf *>(binbuf);
    if (!b) return nullptr;
    // The "#N" line creates the box with its count and options. While editing, the box exists
    // already, so the editor's text starts at the about line.
    if (!x->editing) binbuf_vinsert(b, "ssll", gensym("#N"), gensym("menubar"), static_cast<long>(x->count),
                                    static_cast<long>(x->options));
    // The order matters on reading back: about opens the read, each menutitle comes before its
    // items, and end closes the read.
    write_line(b, "about", {}, x->about ? x->about->name : "");
    if (x->openitem) write_line(b, "open", {x->openitem}, "");
    if (x->newitem) write_line(b, "newitem", {x->newitem}, "");
    if (x->saveasitem) write_line(b, "saveas", {x->saveasitem}, "");
    if (x->closeitem) write_line(b, "closeitem", {}, "");
    write_items(b, "file", x->menus[1], 0);
    write_items(b, "edit", x->menus[2], 0);
    for (long n = kMenubarFirstScriptMenu; n <= x->count; ++n) {
        const t_mbentry &e = x->menus[n - 1];
        if (!e.defined) continue;
        write_line(b, "menutitle", {n}, e.title ? e.title->name : "");
        write_items(b, "item", e, n);
    }
    write_line(b, "end", {}, "");
    return nullptr;
}

void *menubar_dblclick(t_menubar *x) {
    t_binbuf *b = binbuf_new();
    if (!b) return nullptr;
    x->editing = 1;
    menubar_save(x, b);
    x->editing = 0;
    t_handle h = sysmem_newhandle(0);
    t_ptr_size size = 0;
    std::string text;
    // The text is taken by its size, so nothing depends on a terminating zero in the handle.
    if (h && binbuf_totext(b, h, &size) == 0) text.assign(*h, size);
    if (h) sysmem_freehandle(h);
    freeobject(reinterpret_cast<t_object *>(b));

    char *edited = nullptr;
    // Up to this point nothing has changed: if the dialog fails or returns no text, the old menus
    // stay as they are, installed or not.
    if (jdialog_edittext(&x->ob, text.c_str(), &edited) != 0 || !edited) return nullptr;
    t_binbuf *script = binbuf_new();
    if (!script) {
        sysmem_freeptr(edited);
        return nullptr;
    }
    binbuf_text(script, &edited, static_cast<long>(std::strlen(edited)));
    sysmem_freeptr(edited);
    const bool was_installed = x->installed != 0;
    // The standard menus have to be back before menubar_clearmenus frees the script menus, which
    // would otherwise still be in the bar.
    if (was_installed) menubar_uninstall(x);
    // The script's lines address "#X", so it is bound to this object for the evaluation and then
    // given back to its former holder. If that was this object itself, the name is released.
    void *saved = sym_X()->thing;
    sym_X()->thing = x;
    menubar_clearmenus(x);
    menubar_reset(x);
    binbuf_eval(script, 0, nullptr, nullptr);
    sym_X()->thing = saved == x ? nullptr : saved;
    freeobject(reinterpret_cast<t_object *>(script));
    // The uninstall above cleared installed, so the queued install goes ahead and builds the bar
    // from the new script.
    if (was_installed) menubar_deferinstall(x, true);
    return nullptr;
}

}  // namespace rux
