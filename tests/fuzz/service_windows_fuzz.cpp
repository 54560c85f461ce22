// Fuzz target: the service windows driven line by line. The first word of a line names the
// receiver, the rest is its message; words are read as an object box reads its text, and texts
// (posted lines, inserted text, titles of clues) are taken raw from the line, so that they may be
// very long or no UTF-8 at all:
//
//   post KIND FLAGS WHO TEXT        object_poststring (WHO "-" is no object)
//   postlong KIND FLAGS WHO N TEXT  the text repeated to N bytes
//   repeat N LINE                   the line N times (the ring holds 10,000 lines)
//   drain | queue                   one drain of the ring | the queue run
//   poster I NAME / poster I asks   poster I's post name (raw) | it posts while asked for it
//   console COMMAND ...             the console: its commands, "saveto NAME", "updatecommand C",
//                                   "selectedboxes", "fontinfochanged", "invis", "sort COL DIR",
//                                   "show", "close" (its window), "quit", "release"
//   select all | none | I J ...     the list's selection, by position
//   row I WHAT ...                  the list box asked about row I ("gone": a freed row): "text
//                                   COL SIZE", "value COL", "color ODD", "clue COL", "object",
//                                   "doubleclick"; "column ID" the header's clue
//   pref NAME ATOMS                 a preference of the console or the clue window set and read
//   clue lookup CLASS ELEMENT | showelement ELEMENT CLASS | show HIGHLIGHT TITLE | window |
//        current | uncurrent | close | look | resize W H | read JSON
//   font set T... [@ A] | name X | size N | face N | color ATOMS | favorite X | recent X |
//        target NAME FACE SIZE T | choose name|size|face X | active T | drag | enddrag | save
//   tap new ID FLAGS | id N | flags N | get | removeall | monitor SELECTOR ATOMS... | text
//   jed new [T] | title ATOM | insert ENCODING TEXT | paste | clip TEXT | clipz TEXT |
//        openfile NAME | openbinbuf
//   reveal T FRONT | show T... | inspect T... | tinge N T
//   free T                          a made object freed (later named "gone")
//
// The objects an input names (T): "-" none, "con" the console, "p0".."p3" posters, "b0".."b2"
// the objects of three boxes in a patcher, "box0".."box2" the boxes, "pat" that patcher, "bp"
// an object in a bpatcher, "cl" a font-panel client, "ed", "tap", "clue" the newest of those,
// "gone" the object freed last. All are made on first use and freed after the input.
//
// After each input what is process-wide goes back: the console is drained, emptied and shown,
// its line under construction and drain clock reset; the preferences above, the font panel
// (targets, attached object, font lists) and the control object's font attributes; the clue
// window; the clipboard (the process's own here). Nothing may crash, and no patcher or registered
// object may be left over.
//
// Left out: the console's "dropfiles" (opens documents from any path), "windsave" and
// "windsaveas" (save dialogs, which block and write where the user says); the font panel's
// "show", "hide" and the clients' "showfontpanel"/"hidefontpanel" (they open the chooser window
// from the toolkit's message loop); "containersizechange" (its arguments are doubles, which a
// message cannot carry). Every path an input names is a leaf of the private folder.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "fuzz_util.h"
#include "rux.h"
#include "rux_jbox.h"
#include "rux_newobject.h"
#include "rux_patchertext.h"
#include "rux_preferences.h"
#include "graphics/dataview/dataview_component.h"
#include "graphics/dataview/jdataview.h"
#include "kernel/objects/object_internal.h"
#include "patcher/document/bpatcher.h"
#include "patcher/document/jpatcher.h"
#include "platform/display/plat_clipboard.h"
#include "system/preferences/preferences.h"
#include "system/scheduling/sched.h"
#include "tools/clue/jclue.h"
#include "tools/console.h"
#include "tools/console/jruxwindow.h"
#include "tools/console/jruxwindow_internal.h"
#include "tools/console/ruxviewer.h"
#include "tools/fontpanel/fontpanel.h"
#include "tools/fontpanel/fontpanel_internal.h"
#include "tools/jed/jed.h"
#include "tools/watchpoints/wiretap.h"
#include "view/ui_startup.h"

namespace {

// The most steps an input may take ("repeat" counts each time): enough to overflow the ring.
constexpr long kMostSteps = 30000;
// The longest text "postlong" makes: four times what a row holds, and cheap to repeat.
constexpr long kMostBytes = 1 << 13;

// The preferences of the console and the clue window, and the start-up option they touch.
const char *const kPreferences[] = {"ruxwindow_rect",     "ruxwindow_fontname",  "ruxwindow_fontsize",
                                    "cluewindow_rect",    "cluewindow_startup",  "cluewindow_bgcolor",
                                    "cluewindow_textcolor", "cluewindow_anncolor", "ruxatstartup"};

const char *const kCommands[] = {"cut", "copy", "clr", "selectall", "sortbytime", "reveal", "dialog", "ruxclearall"};

t_object *control() { return rux::rux_control(); }

using ruxfuzz::Words;  // a line's first words and the raw rest after them

// ---- objects an input makes ----

struct t_poster {
    t_object ob;
    t_symbol *name;  // the answer to "postname", or null for none
    bool asks;       // it posts while asked for its name
};

void *poster_postname(t_poster *x, t_symbol **out) {
    if (x->asks) object_poststring(&x->ob, 0, 7, "asked for my name");
    if (out && x->name) *out = x->name;
    return nullptr;
}

t_class *poster_class() {
    static t_class *c = [] {
        t_class *k = class_new("svcfz_poster", nullptr, nullptr, sizeof(t_poster), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(poster_postname), "postname", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// A font-panel client as the console and the text editor are: it answers the font-target
// attributes and hears "fontinfochanged".
t_class *client_class() {
    static t_class *c = [] {
        t_class *k = class_new("svcfz_fontclient", nullptr, nullptr, sizeof(t_object) + 16, nullptr, 0);
        fontpanel_addtargetattributes(k);
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_object *x) -> void * {
                            object_attr_getsym(x, gensym("fontname"));
                            return nullptr;
                        }),
                        "fontinfochanged", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

plat::MemoryClipboard &board() {
    static auto *b = new plat::MemoryClipboard;
    return *b;
}

class Scene {
public:
    ~Scene() { clear(); }

    t_object *poster(int i) {
        if (!posters_[i]) {
            auto *p = static_cast<t_poster *>(object_alloc(poster_class()));
            p->name = nullptr;
            p->asks = false;
            posters_[i] = &p->ob;
        }
        return posters_[i];
    }
    t_poster *poster_record(int i) { return reinterpret_cast<t_poster *>(poster(i)); }

    t_object *patcher() {
        if (!patcher_) {
            t_atom rect[4];
            for (int i = 0; i < 4; ++i) atom_setlong(rect + i, i < 2 ? 50 : 300);
            patcher_ = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 4, rect));
            const char *texts[3] = {"print", "t b", "+ 1"};
            for (int i = 0; patcher_ && i < 3; ++i)
                boxes_[i] = newobject_sprintf(patcher_, "@ruxclass newobj @patching_rect 10 %d 60 20 @text \"%s\"",
                                              10 + 40 * i, texts[i]);
        }
        return patcher_;
    }
    t_object *box(int i) {
        patcher();
        return boxes_[i];
    }
    t_object *boxobject(int i) {
        t_object *b = box(i);
        return b ? reinterpret_cast<t_jbox *>(b)->object : nullptr;
    }

    // An object in a bpatcher that is open nowhere else.
    t_object *inbpatcher() {
        if (bpobject_) return bpobject_;
        t_object *outer = patcher();
        if (!outer) return nullptr;
        t_dictionary *d = dictionary_sprintf("@ruxclass bpatcher @patching_rect 100 10 200 100");
        t_atom a, rv;
        atom_setobj(&a, d);
        atom_setobj(&rv, nullptr);
        rux::jpatcher_newobject(reinterpret_cast<rux::t_jpatcher *>(outer), gensym("newobject"), 1, &a, &rv);
        object_free(d);
        rux::t_bpatcher *bp = rux::bpatcher_cast(atom_getobj(&rv));
        if (!bp) return nullptr;
        object_attr_setlong(bp, gensym("embed"), 1);
        rux::t_jpatcher *inner = rux::bpatcher_patcher(bp);
        if (!inner) return nullptr;
        t_object *b = newobject_sprintf(&inner->ob, "@ruxclass newobj @patching_rect 5 5 60 20 @text print");
        bpobject_ = b ? reinterpret_cast<t_jbox *>(b)->object : nullptr;
        return bpobject_;
    }

    t_object *client() {
        if (!client_) client_ = static_cast<t_object *>(object_alloc(client_class()));
        return client_;
    }

    t_object *newest(std::vector<t_object *> &list) { return list.empty() ? nullptr : list.back(); }
    std::vector<t_object *> editors, taps, clues;  // clues: their patchers

    t_object *clue() {
        if (clues.empty()) return nullptr;
        t_object *clue = nullptr;
        // The clue object is found through its window.
        for (const auto &c : cluemap_)
            if (c.second == clues.back()) clue = c.first;
        return clue;
    }
    void addclue(t_object *clue) {
        t_object *patcher = nullptr;
        rux::jclue_parts(clue, &patcher, nullptr, nullptr);
        if (!patcher) return;
        clues.push_back(patcher);
        cluemap_.push_back({clue, patcher});
    }

    t_object *gone = nullptr;

    // Frees the object when this input made it; answers whether it did.
    bool free(t_object *x) {
        if (!x) return false;
        for (t_object *&p : posters_)
            if (p == x) return take(p);
        if (client_ == x) return take(client_);
        for (int i = 0; i < 3; ++i)
            if (boxes_[i] && (x == boxes_[i] || x == boxobject(i))) {
                t_object *b = boxes_[i];
                boxes_[i] = nullptr;
                gone = x;
                object_free(b);
                return true;
            }
        for (auto list : {&editors, &taps}) {
            auto it = std::find(list->begin(), list->end(), x);
            if (it == list->end()) continue;
            list->erase(it);
            gone = x;
            freeobject(x);
            return true;
        }
        for (auto it = cluemap_.begin(); it != cluemap_.end(); ++it)
            if (it->first == x) {
                // The clue window goes with its patcher.
                t_object *patcher = it->second;
                cluemap_.erase(it);
                clues.erase(std::find(clues.begin(), clues.end(), patcher));
                gone = x;
                object_free(patcher);
                return true;
            }
        return false;
    }

    void clear() {
        for (t_object *&p : posters_)
            if (p) take(p);
        if (client_) take(client_);
        for (t_object *e : editors) freeobject(e);
        for (t_object *t : taps) freeobject(t);
        editors.clear();
        taps.clear();
        rux::jclue_setcurrent(nullptr, nullptr);
        for (const auto &c : cluemap_)
            if (rux::object_isalive_valid(c.second)) object_free(c.second);
        clues.clear();
        cluemap_.clear();
        if (patcher_) object_free(patcher_);
        patcher_ = nullptr;
        for (t_object *&b : boxes_) b = nullptr;
        bpobject_ = nullptr;
        gone = nullptr;
    }

private:
    bool take(t_object *&x) {
        gone = x;
        object_free(x);
        x = nullptr;
        return true;
    }

    t_object *posters_[4] = {nullptr, nullptr, nullptr, nullptr};
    t_object *patcher_ = nullptr;
    t_object *boxes_[3] = {nullptr, nullptr, nullptr};
    t_object *bpobject_ = nullptr;
    t_object *client_ = nullptr;
    std::vector<std::pair<t_object *, t_object *>> cluemap_;
};

Scene *g_scene = nullptr;

t_object *console() { return rux::jruxwindow_get(); }

t_object *dataview() {
    rux::t_ruxviewer *v = rux::ruxviewer_get();
    return v && rux::jruxwindow_viewer() == &v->box.header ? v->dataview : nullptr;
}

DataViewTable *table() {
    t_object *dv = dataview();
    DataViewComponent *view = dv ? rux::jdataview_firstview(rux::dataview_of(dv)) : nullptr;
    return view ? view->getTable() : nullptr;
}

// The object a word names, made on first use; null for none or an unknown word.
t_object *target(const std::string &w) {
    Scene &s = *g_scene;
    if (w.size() == 2 && w[0] == 'p' && w[1] >= '0' && w[1] <= '3') return s.poster(w[1] - '0');
    if (w.size() == 2 && w[0] == 'b' && w[1] >= '0' && w[1] <= '2') return s.boxobject(w[1] - '0');
    if (w.size() == 4 && w.compare(0, 3, "box") == 0 && w[3] >= '0' && w[3] <= '2') return s.box(w[3] - '0');
    if (w == "pat") return s.patcher();
    if (w == "bp") return s.inbpatcher();
    if (w == "cl") return s.client();
    if (w == "con") return console();
    if (w == "ed") return s.newest(s.editors);
    if (w == "tap") return s.newest(s.taps);
    if (w == "clue") return s.clue();
    if (w == "gone") return s.gone;
    return nullptr;
}

// ---- the receivers ----

// The raw text of a post, repeated to `length` bytes when given.
std::string repeated(const std::string &text, long length) {
    if (length <= 0) return text;
    length = std::min(length, kMostBytes);
    if (text.empty()) return std::string(static_cast<size_t>(length), 'x');
    std::string out;
    out.reserve(static_cast<size_t>(length));
    while (static_cast<long>(out.size()) < length) out += text;
    out.resize(static_cast<size_t>(length));
    return out;
}

void do_post(const std::string &line, bool sized) {
    Words w = ruxfuzz::words_of(line, sized ? 5 : 4);
    if (w.words.size() < (sized ? 5u : 4u)) return;
    const long kind = ruxfuzz::number_of(w.words[1]);
    const long flags = ruxfuzz::number_of(w.words[2]);
    t_object *who = target(w.words[3]);
    const std::string text = sized ? repeated(w.rest, ruxfuzz::number_of(w.words[4])) : w.rest;
    object_poststring(who, kind, flags, text.c_str());
}

void do_poster(const std::string &line) {
    Words w = ruxfuzz::words_of(line, 3);
    if (w.words.size() < 2) return;
    const long i = ruxfuzz::number_of(w.words[1], -1);
    if (i < 0 || i > 3) return;
    t_poster *p = g_scene->poster_record(static_cast<int>(i));
    if (w.words.size() == 3 && w.words[2] == "asks" && w.rest.empty()) {
        p->asks = !p->asks;
        return;
    }
    if (w.words.size() < 3) {
        p->name = nullptr;
        return;
    }
    p->name = gensym((w.words[2] + (w.rest.empty() ? "" : " " + w.rest)).c_str());
}

// A leaf of the private folder: no separator and no name of a folder.
bool is_leaf(const std::string &name) {
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

void remember_row(bool first);

void do_console(const std::vector<t_atom> &atoms, const std::string &line) {
    if (atoms.size() < 2 || atoms[1].a_type != A_SYM) return;
    const std::string what = atoms[1].a_w.w_sym->name;
    if (what == "show") {
        jruxwindow_show();
        return;
    }
    if (what == "release") {
        // Posts wait in the pending list until the next show.
        rux::jruxwindow_release();
        return;
    }
    if (what == "quit") {
        // Writes the column widths into the (private) preferences folder and frees the console.
        rux::jruxwindow_quit();
        return;
    }
    t_object *x = console();
    if (!x) return;
    if (what == "close") {
        if (t_object *patcher = rux::jruxwindow_patcher()) object_free(patcher);
        return;
    }
    for (const char *c : kCommands)
        if (what == c) {
            // The first row a removal takes is kept to be asked about once freed ("row gone").
            if (what == "clr" || what == "cut" || what == "ruxclearall") remember_row(what == "ruxclearall");
            t_atom rv;
            atom_setlong(&rv, 0);
            object_method_typed(x, atoms[1].a_w.w_sym, static_cast<long>(atoms.size() - 2),
                                atoms.size() > 2 ? const_cast<t_atom *>(atoms.data() + 2) : nullptr, &rv);
            return;
        }
    if (what == "updatecommand" && atoms.size() > 2 && atoms[2].a_type == A_SYM) {
        long first = 0, second = 0;
        object_method(x, gensym("updatecommand"), atoms[2].a_w.w_sym, &first, &second);
    } else if (what == "saveto") {
        // Only into the private folder, under a leaf name taken raw from the line.
        Words w = ruxfuzz::words_of(line, 2);
        if (is_leaf(w.rest) && ruxfuzz::folder().path)
            object_method(x, gensym("saveto"), const_cast<char *>(w.rest.c_str()),
                          reinterpret_cast<void *>(static_cast<intptr_t>(ruxfuzz::folder().path)));
    } else if (what == "selectedboxes") {
        long ac = 0;
        t_atom *av = nullptr;
        object_attr_getvalueof(x, gensym("selectedboxes"), &ac, &av);
        sysmem_freeptr(av);
    } else if (what == "fontinfochanged") {
        object_method(x, gensym("fontinfochanged"));
    } else if (what == "invis") {
        t_object *patcher = rux::jruxwindow_patcher();
        t_object *view = patcher ? object_attr_getobj(patcher, gensym("firstview")) : nullptr;
        object_method(x, gensym("patcherview_invis"), view);
    } else if (what == "types") {
        long count = 0;
        t_fourcc *types = nullptr;
        object_method(x, gensym("gettypelist"), &count, &types);
        sysmem_freeptr(types);
        char ext[16] = "";
        object_method(x, gensym("getdefext"), ext);
        t_fourcc type = 0;
        object_method(x, gensym("getdeftype"), &type);
        object_method(x, gensym("caninspect"));
    } else if (what == "sort" && atoms.size() > 3 && atoms[2].a_type == A_SYM) {
        if (t_object *dv = dataview()) jdataview_sort(dv, atoms[2].a_w.w_sym, atom_getlong(&atoms[3]));
    }
}

void do_select(const std::vector<t_atom> &atoms) {
    DataViewTable *t = table();
    if (!t || atoms.size() < 2) return;
    if (atoms[1].a_type == A_SYM) {
        if (atoms[1].a_w.w_sym == gensym("all")) rux::jdataview_selectall(dataview());
        if (atoms[1].a_w.w_sym == gensym("none")) t->deselectAllRows();
        return;
    }
    t->deselectAllRows();
    for (size_t i = 1; i < atoms.size() && i < 64; ++i)
        if (atoms[i].a_type == A_LONG) t->selectRow(static_cast<int>(atoms[i].a_w.w_long), false, false);
}

// The rows freed last (by "clr", "cut", "ruxclearall"), kept as pointers to ask about.
void *g_goneRow = nullptr;

void remember_row(bool first) {
    t_object *dv = dataview();
    if (first || !dv) {
        if (void *row = rux::ruxviewer_row(rux::ruxviewer_get(), 0)) g_goneRow = row;
        return;
    }
    void **rows = rux::jdataview_getselectedrows(dv);
    if (rows && rows[0]) g_goneRow = rows[0];
    sysmem_freeptr(rows);
}

void *row_of(const t_atom &a) {
    rux::t_ruxviewer *v = rux::ruxviewer_get();
    if (a.a_type == A_SYM && a.a_w.w_sym == gensym("gone")) return g_goneRow;
    if (a.a_type == A_SYM && a.a_w.w_sym == gensym("con")) return console();
    if (a.a_type != A_LONG || !v) return nullptr;
    long i = a.a_w.w_long;
    const long n = rux::ruxviewer_rowcount(v);
    if (i < 0) i += n;
    return rux::ruxviewer_row(v, i);
}

void do_row(const std::vector<t_atom> &atoms) {
    rux::t_ruxviewer *v = rux::ruxviewer_get();
    if (!v || atoms.size() < 3 || atoms[2].a_type != A_SYM) return;
    t_object *box = &v->box.header;
    void *row = row_of(atoms[1]);
    const std::string what = atoms[2].a_w.w_sym->name;
    auto sym = [&](size_t i) { return i < atoms.size() && atoms[i].a_type == A_SYM ? atoms[i].a_w.w_sym : gensym("message"); };
    if (what == "text") {
        const long size = atoms.size() > 4 ? std::clamp<long>(atom_getlong(&atoms[4]), -1, 1 << 16) : 512;
        // A buffer of exactly the size given, so that a write past it is caught.
        std::vector<char> *buffer = new std::vector<char>(static_cast<size_t>(std::max(size, 1L)), 'x');
        object_method(box, gensym("getcelltext"), sym(3), row, buffer->data(), reinterpret_cast<void *>(size));
        delete buffer;
    } else if (what == "value") {
        long count = 16;
        t_atom values[16];
        object_method(box, gensym("getcellvalue"), sym(3), row, &count, values);
    } else if (what == "color") {
        t_jrgba c{};
        object_method(box, gensym("getrowcolor"), row, reinterpret_cast<void *>(atoms.size() > 3 ? atom_getlong(&atoms[3]) : 0), &c);
    } else if (what == "clue") {
        char *title = nullptr, *text = nullptr;
        char lookup = 0, highlight = 0;
        object_method(box, gensym("cellclue"), sym(3), row, &title, &text, &lookup, &highlight);
        if (title && text && lookup) jclue_showelement(text, title);
        else if (title && text) jclue_show(title, highlight, text);
    } else if (what == "object") {
        object_method(box, gensym("getrowobject"), row);
    } else if (what == "doubleclick") {
        object_method(box, gensym("doubleclick"), gensym("message"), row);
    }
}

void do_column(const std::vector<t_atom> &atoms) {
    rux::t_ruxviewer *v = rux::ruxviewer_get();
    if (!v || atoms.size() < 2) return;
    char *cls = nullptr, *element = nullptr;
    char lookup = 0;
    object_method(&v->box.header, gensym("columnclue"), reinterpret_cast<void *>(atom_getlong(&atoms[1])), nullptr, &cls,
                  &element, &lookup);
    if (cls && element) jclue_showelement(element, cls);
}

void do_pref(const std::vector<t_atom> &atoms) {
    if (atoms.size() < 2 || atoms[1].a_type != A_SYM) return;
    const char *name = atoms[1].a_w.w_sym->name;
    if (std::none_of(std::begin(kPreferences), std::end(kPreferences), [&](const char *p) { return !std::strcmp(p, name); }))
        return;
    preferences_setatoms(name, static_cast<long>(atoms.size() - 2),
                         atoms.size() > 2 ? const_cast<t_atom *>(atoms.data() + 2) : nullptr);
    long ac = 0;
    t_atom *av = nullptr;
    preferences_getatoms(name, &ac, &av);
    sysmem_freeptr(av);
}

void do_clue(const std::vector<t_atom> &atoms, const std::string &line) {
    if (atoms.size() < 2 || atoms[1].a_type != A_SYM) return;
    const std::string what = atoms[1].a_w.w_sym->name;
    Scene &s = *g_scene;
    auto text = [&](size_t i) {
        return i < atoms.size() && atoms[i].a_type == A_SYM ? atoms[i].a_w.w_sym->name : "";
    };
    if (what == "lookup") {
        const char *title = "unset";
        const char *body = "unset";
        jclue_lookup(text(2), text(3), &title, &body);
        std::string t, b;
        rux::jclue_lookup(text(2), text(3), &t, &b);
        rux::jclue_lookup(gensym(text(2)), gensym(text(3)));
    } else if (what == "showelement") {
        jclue_showelement(text(2), text(3));
    } else if (what == "show") {
        Words w = ruxfuzz::words_of(line, 3);
        if (w.words.size() == 3) jclue_show(w.rest.c_str(), ruxfuzz::number_of(w.words[2]), w.rest.c_str());
    } else if (what == "window") {
        if (s.clues.size() < 4)
            if (auto *clue = static_cast<t_object *>(object_new(gensym("nobox"), gensym("jclue")))) s.addclue(clue);
    } else if (what == "current" || what == "resize") {
        t_object *clue = s.clue();
        t_object *patcher = s.clues.empty() ? nullptr : s.clues.back();
        if (!clue || !patcher) return;
        if (what == "current") {
            object_method(patcher, gensym("vis"));
            rux::jclue_setcurrent(clue, object_attr_getobj(patcher, gensym("firstview")));
        } else if (atoms.size() > 3) {
            double r[4] = {50, 50, atom_getfloat(&atoms[2]), atom_getfloat(&atoms[3])};
            object_attr_setdouble_array(patcher, gensym("defrect"), 4, r);
            if (t_object *view = object_attr_getobj(patcher, gensym("firstview")))
                object_notify(view, gensym("attr_modified"), object_attr_get(view, gensym("rect")));
        }
    } else if (what == "uncurrent") {
        rux::jclue_setcurrent(nullptr, nullptr);
    } else if (what == "close") {
        s.free(s.clue());
    } else if (what == "look") {
        if (t_object *clue = s.clue()) object_method(clue, gensym("updatelookandfeel"));
    } else if (what == "read") {
        Words w = ruxfuzz::words_of(line, 2);
        if (ruxfuzz::write_file("clues.json", reinterpret_cast<const uint8_t *>(w.rest.data()), w.rest.size()))
            rux::jclue_readfile(ruxfuzz::folder().path, "clues.json");
    }
}

void do_font(const std::vector<t_atom> &atoms, const std::string &line) {
    if (atoms.size() < 2 || atoms[1].a_type != A_SYM) return;
    const std::string what = atoms[1].a_w.w_sym->name;
    t_object *panel = fontpanel_get();
    t_object *ctl = control();
    if (!panel || !ctl) return;
    auto word = [&](size_t i) -> std::string {
        return i < atoms.size() && atoms[i].a_type == A_SYM ? atoms[i].a_w.w_sym->name : "";
    };
    if (what == "set") {
        // The targets, then "@" and the object to attach; a number stands for no object.
        std::vector<t_atom> targets;
        t_object *attachto = nullptr;
        for (size_t i = 2; i < atoms.size() && targets.size() < 32; ++i) {
            if (word(i) == "@") {
                attachto = target(word(i + 1));
                break;
            }
            t_atom a;
            if (t_object *o = atoms[i].a_type == A_SYM ? target(word(i)) : nullptr) atom_setobj(&a, o);
            else a = atoms[i];
            targets.push_back(a);
        }
        object_method(panel, gensym("set"), reinterpret_cast<void *>(targets.size()), targets.data(), attachto);
    } else if (what == "name" && atoms.size() > 2) {
        object_attr_setvalueof(ctl, gensym("fontpanelfontname"), 1, const_cast<t_atom *>(&atoms[2]));
    } else if (what == "size" && atoms.size() > 2) {
        object_attr_setvalueof(ctl, gensym("fontpanelfontsize"), 1, const_cast<t_atom *>(&atoms[2]));
    } else if (what == "face" && atoms.size() > 2) {
        object_attr_setvalueof(ctl, gensym("fontpanelfontface"), 1, const_cast<t_atom *>(&atoms[2]));
    } else if (what == "color") {
        object_attr_setvalueof(ctl, gensym("fontpanelfontcolor"), static_cast<long>(atoms.size() - 2),
                               atoms.size() > 2 ? const_cast<t_atom *>(atoms.data() + 2) : nullptr);
    } else if (what == "favorite" || what == "recent") {
        Words w = ruxfuzz::words_of(line, 2);
        t_symbol *name = gensym(w.rest.c_str());
        (what == "favorite" ? fontpanel_addfavoritefont : fontpanel_addrecentfont)(name);
    } else if (what == "target" && atoms.size() > 5) {
        t_symbol *name = atoms[2].a_type == A_SYM ? atoms[2].a_w.w_sym : nullptr;
        fontpanel_settargetfont(name, atom_getlong(&atoms[3]), atom_getfloat(&atoms[4]), target(word(5)));
    } else if (what == "choose" && atoms.size() > 2) {
        Words w = ruxfuzz::words_of(line, 3);
        plat::FontChooserClient *chooser = rux::fontpanel_chooserclient();
        if (word(2) == "name") chooser->fontChooserName(w.rest);
        if (word(2) == "size") chooser->fontChooserSize(w.rest);
        if (word(2) == "face") chooser->fontChooserFace(static_cast<int>(ruxfuzz::number_of(w.rest)));
    } else if (what == "active") {
        t_atom a;
        atom_setobj(&a, target(word(2)));
        object_attr_setvalueof(ctl, gensym("activewindow"), 1, &a);
    } else if (what == "drag" || what == "enddrag") {
        if (t_object *attached = rux::fontpanel_attached())
            object_notify(attached, gensym(what == "drag" ? "startdrag" : "enddrag"), nullptr);
    } else if (what == "save") {
        // Into the preferences folder, which is the program's private settings folder here.
        fontpanel_savefontlists();
    }
}

void do_tap(const std::vector<t_atom> &atoms) {
    if (atoms.size() < 2 || atoms[1].a_type != A_SYM) return;
    const std::string what = atoms[1].a_w.w_sym->name;
    Scene &s = *g_scene;
    if (what == "new") {
        if (s.taps.size() < 8)
            if (rux::t_wiretap *t = rux::wiretap_new(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                     atoms.size() > 2 ? atom_getlong(&atoms[2]) : -1,
                                                     atoms.size() > 3 ? atom_getlong(&atoms[3]) : 0))
                s.taps.push_back(&t->ob);
    } else if (what == "removeall") {
        wiretap_removeall();
    } else if (t_object *t = s.newest(s.taps)) {
        if (what == "get") {
            object_attr_getlong(t, gensym("id"));
            object_attr_getlong(t, gensym("flags"));
        } else if (what == "monitor" && atoms.size() > 2 && atoms[2].a_type == A_SYM) {
            object_method(t, gensym("monitor"), atoms[2].a_w.w_sym, static_cast<long>(atoms.size() - 3),
                          const_cast<t_atom *>(atoms.data() + 3));
        } else if (what == "text") {
            auto *w = reinterpret_cast<rux::t_wiretap *>(t);
            rux::wiretap_historytext(w);
            rux::wiretap_recent(w, 3);
            rux::wiretap_lastmessage(w);
        } else if ((what == "id" || what == "flags") && atoms.size() > 2) {
            object_attr_setvalueof(t, atoms[1].a_w.w_sym, static_cast<long>(atoms.size() - 2),
                                   const_cast<t_atom *>(atoms.data() + 2));
        }
    }
}

void do_jed(const std::vector<t_atom> &atoms, const std::string &line) {
    if (atoms.size() < 2 || atoms[1].a_type != A_SYM) return;
    const std::string what = atoms[1].a_w.w_sym->name;
    Scene &s = *g_scene;
    t_object *ed = s.newest(s.editors);
    if (what == "new") {
        if (s.editors.size() < 8) {
            t_object *owner = atoms.size() > 2 && atoms[2].a_type == A_SYM ? target(atoms[2].a_w.w_sym->name) : nullptr;
            if (t_object *e = jed_new(owner, 1)) s.editors.push_back(e);
        }
    } else if (what == "clip") {
        Words w = ruxfuzz::words_of(line, 2);
        board().setText(w.rest);
    } else if (what == "clipz") {
        // The text as a compressed patcher block, as a copy from a patcher leaves it.
        Words w = ruxfuzz::words_of(line, 2);
        t_handle h = sysmem_newhandle(0);
        if (h && patchertext_compress(w.rest.c_str(), static_cast<long>(w.rest.size()), h) == 0) {
            const long n = sysmem_handlesize(h);
            board().setText(std::string(*h, static_cast<size_t>(n > 0 ? n : 0)).c_str());
        }
        if (h) sysmem_freehandle(h);
    } else if (what == "openfile" || what == "openbinbuf") {
        // A file that can be read, or the binbuf, opens in a new editor, which the scene keeps.
        t_object *before = rux::jed_newest();
        if (what == "openfile") {
            Words w = ruxfuzz::words_of(line, 2);
            jed_openfile(w.rest.c_str(), ruxfuzz::folder().path);
        } else {
            t_binbuf *b = binbuf_new();
            jed_openbinbuf(b);
            freeobject(b);
        }
        if (t_object *made = rux::jed_newest(); made && made != before) {
            if (s.editors.size() < 8) s.editors.push_back(made);
            else freeobject(made);
        }
    } else if (!ed) {
        return;
    } else if (what == "title" && atoms.size() > 2) {
        object_attr_setvalueof(ed, gensym("title"), 1, const_cast<t_atom *>(&atoms[2]));
        object_attr_getsym(ed, gensym("title"));
    } else if (what == "insert") {
        Words w = ruxfuzz::words_of(line, 3);
        t_symbol *encoding = w.words.size() > 2 ? gensym(w.words[2].c_str()) : nullptr;
        object_method(ed, gensym("inserttext"), const_cast<char *>(w.rest.c_str()), encoding);
        object_method(ed, gensym("inserttext"), nullptr, encoding);
    } else if (what == "paste") {
        object_method_typed(ed, gensym("paste"), 0, nullptr, nullptr);
    }
    if (ed) rux::jed_text(ed);
}

void do_reveal(const std::vector<t_atom> &atoms, const std::string &what) {
    auto word = [&](size_t i) -> std::string {
        return i < atoms.size() && atoms[i].a_type == A_SYM ? atoms[i].a_w.w_sym->name : "";
    };
    if (what == "reveal") {
        if (atoms.size() < 2) return;
        object_reveal(target(word(1)), atoms.size() > 2 ? atom_getlong(&atoms[2]) : 1);
        return;
    }
    // "show" and "tinge" hand the objects to the view: the caller gives live objects only (a
    // freed one is the caller's fault), "inspect" tests each itself.
    const bool live_only = what != "inspect";
    size_t first = what == "tinge" ? 2 : 1;
    std::vector<t_object *> objects;
    if (what == "tinge") {
        const long n = atoms.size() > 1 ? std::clamp<long>(atom_getlong(&atoms[1]), 0, 600) : 0;
        t_object *o = target(word(2));
        if (!o || (live_only && o == g_scene->gone)) return;
        objects.assign(static_cast<size_t>(n), o);
        t_object *view = object_reveal(o, 0);
        if (view) patcherview_tingeobjects(static_cast<long>(objects.size()), objects.data(), view);
        return;
    }
    for (size_t i = first; i < atoms.size() && objects.size() < 300; ++i) {
        t_object *o = target(word(i));
        if (live_only && (!o || o == g_scene->gone)) continue;
        objects.push_back(o);
    }
    if (objects.empty()) return;
    if (what == "show") object_show(static_cast<long>(objects.size()), objects.data());
    else object_inspect(static_cast<long>(objects.size()), objects.data());
}

bool run_line(const std::string &line, long *steps);

// "repeat N LINE": the line N times, within the input's steps. Only posts repeat more than 64
// times (enough to overflow the ring): other lines are read afresh each time, which is slow.
void do_repeat(const std::string &line, long *steps) {
    Words w = ruxfuzz::words_of(line, 2);
    long n = w.words.size() == 2 ? ruxfuzz::number_of(w.words[1]) : 0;
    if (w.rest.compare(0, 6, "repeat") == 0) return;
    if (w.rest.compare(0, 5, "post ") != 0 && w.rest.compare(0, 9, "postlong ") != 0) n = std::min(n, 64L);
    for (long i = 0; i < n && *steps < kMostSteps; ++i)
        if (!run_line(w.rest, steps)) return;
}

bool run_line(const std::string &line, long *steps) {
    if (++*steps > kMostSteps) return false;
    const Words head = ruxfuzz::words_of(line, 1);
    if (head.words.empty()) return true;
    const std::string &what = head.words[0];
    if (what == "post" || what == "postlong") {
        do_post(line, what == "postlong");
        return true;
    }
    if (what == "repeat") {
        do_repeat(line, steps);
        return true;
    }
    if (what == "poster") {
        do_poster(line);
        return true;
    }
    const std::vector<t_atom> atoms = ruxfuzz::atoms_of(line);
    if (atoms.empty() || atoms[0].a_type != A_SYM) return true;
    if (what == "drain") rux::jruxwindow_drain();
    else if (what == "queue") rux::sched_runqueue();
    else if (what == "console") do_console(atoms, line);
    else if (what == "select") do_select(atoms);
    else if (what == "row") do_row(atoms);
    else if (what == "column") do_column(atoms);
    else if (what == "pref") do_pref(atoms);
    else if (what == "clue") do_clue(atoms, line);
    else if (what == "font") do_font(atoms, line);
    else if (what == "tap") do_tap(atoms);
    else if (what == "jed") do_jed(atoms, line);
    else if (what == "reveal" || what == "show" || what == "inspect" || what == "tinge") do_reveal(atoms, what);
    else if (what == "free" && atoms.size() > 1 && atoms[1].a_type == A_SYM) g_scene->free(target(atoms[1].a_w.w_sym->name));
    return true;
}

// ---- what goes back after each input ----

struct Saved {
    std::vector<std::vector<t_atom>> preferences;
    t_symbol *fontname = nullptr;
    double fontsize = 0;
    long fontface = 0;
    std::vector<t_atom> fontcolor;
    t_object *activewindow = nullptr;
    std::vector<t_symbol *> recent, favorite;
    t_symbol *consolefont = nullptr;
    double consolesize = 0;
    long consoleface = 0;

    static std::vector<t_atom> attr(t_object *x, const char *name) {
        long ac = 0;
        t_atom *av = nullptr;
        std::vector<t_atom> out;
        if (object_attr_getvalueof(x, gensym(name), &ac, &av) == RUX_ERR_NONE && av) out.assign(av, av + ac);
        sysmem_freeptr(av);
        return out;
    }

    void take() {
        for (const char *name : kPreferences) {
            long ac = 0;
            t_atom *av = nullptr;
            preferences_getatoms(name, &ac, &av);
            preferences.emplace_back(av, av + (av ? ac : 0));
            sysmem_freeptr(av);
        }
        t_object *ctl = control();
        fontname = object_attr_getsym(ctl, gensym("fontpanelfontname"));
        fontsize = object_attr_getfloat(ctl, gensym("fontpanelfontsize"));
        fontface = object_attr_getlong(ctl, gensym("fontpanelfontface"));
        fontcolor = attr(ctl, "fontpanelfontcolor");
        activewindow = object_attr_getobj(ctl, gensym("activewindow"));
        recent = rux::fontpanel_recentfonts();
        favorite = rux::fontpanel_favoritefonts();
        consolefont = object_attr_getsym(console(), gensym("fontname"));
        consolesize = object_attr_getfloat(console(), gensym("fontsize"));
        consoleface = object_attr_getlong(console(), gensym("fontface"));
    }

    void restore() const {
        t_object *ctl = control();
        // The panel first lets go of its targets, so that the font attributes set back below
        // reach nothing.
        if (t_object *panel = fontpanel_get()) object_method(panel, gensym("set"), nullptr, nullptr, nullptr);
        if (object_attr_getobj(ctl, gensym("activewindow")) != activewindow) {
            t_atom a;
            atom_setobj(&a, activewindow);
            object_attr_setvalueof(ctl, gensym("activewindow"), 1, &a);
        }
        if (object_attr_getsym(ctl, gensym("fontpanelfontname")) != fontname)
            object_attr_setsym(ctl, gensym("fontpanelfontname"), fontname);
        if (object_attr_getfloat(ctl, gensym("fontpanelfontsize")) != fontsize)
            object_attr_setfloat(ctl, gensym("fontpanelfontsize"), fontsize);
        if (object_attr_getlong(ctl, gensym("fontpanelfontface")) != fontface)
            object_attr_setlong(ctl, gensym("fontpanelfontface"), fontface);
        std::vector<t_atom> colour = fontcolor;
        object_attr_setvalueof(ctl, gensym("fontpanelfontcolor"), static_cast<long>(colour.size()), colour.data());
        rux::t_fontpanel *panel = rux::fontpanel_current();
        if (panel && rux::fontpanel_recentfonts() != recent) {
            if (panel->recent) object_free(panel->recent);
            panel->recent = dictionary_new();
            for (t_symbol *name : recent) fontpanel_addrecentfont(name);
        }
        if (panel && rux::fontpanel_favoritefonts() != favorite) {
            if (panel->favorite) object_free(panel->favorite);
            panel->favorite = dictionary_new();
            for (t_symbol *name : favorite) fontpanel_addfavoritefont(name);
        }
        for (size_t i = 0; i < preferences.size(); ++i) {
            std::vector<t_atom> atoms = preferences[i];
            preferences_setatoms(kPreferences[i], static_cast<long>(atoms.size()), atoms.data());
        }
        if (t_object *x = console()) fontpanel_settargetfont(consolefont, consoleface, consolesize, x);
        if (t_object *x = console()) object_method(x, gensym("fontinfochanged"));
    }
};

Saved *g_saved = nullptr;

void remove_preference_file(const char *name) {
    short folder = 0;
    if (rux::preferences_getpath("", false, &folder) == 0) path_deletefile(name, folder);
}

// The console is shown, drained and empty, with no line under construction and no drain waiting.
void settle_console() {
    if (!console() || !rux::jruxwindow_patcher()) jruxwindow_show();
    rux::t_jruxwindow *x = rux::console_get();
    if (!x) return;
    // The overflow report of a full ring is itself posted: a few runs drain it too.
    for (int i = 0; i < 4 && x->count > 0; ++i) rux::jruxwindow_drain();
    rux::sched_runqueue();
    for (int i = 0; i < 4 && x->count > 0; ++i) rux::jruxwindow_drain();
    rux::ruxviewer_clearrows(rux::ruxviewer_get());
    x->openrow = nullptr;
    x->linelength = 0;
    x->linebuffer[0] = 0;
    x->currentobject = nullptr;
    x->currentkind = 0;
    x->currentpostname = gensym("");
    clock_unset(x->clock);
    x->clockpending = 0;
    x->nextdraintime = 0;
    qelem_unset(x->drainqelem);
    rux::console_pending_clear();
    // No column widths are held at start (no file of them was read); hiding the window keeps some.
    if (x->columnwidths) object_free(x->columnwidths);
    x->columnwidths = nullptr;
    // A console made afresh is registered by name as the first attachment of the font panel
    // would register it, and stays so, as the console that inputs start with is.
    if (t_object *panel = fontpanel_get()) {
        object_method(panel, gensym("set"), nullptr, nullptr, console());
        object_method(panel, gensym("set"), nullptr, nullptr, nullptr);
    }
}

// What the toolkit was asked to do later (redraws, layouts) runs now, as the program's loop runs it.
void settle_toolkit() {
    for (int i = 0; i < 3; ++i) juce::MessageManager::getInstance()->runDispatchLoopUntil(0);
    rux::sched_runqueue();
}

void put_back() {
    settle_toolkit();
    g_scene->clear();
    g_goneRow = nullptr;
    g_saved->restore();
    rux::sched_runqueue();
    settle_console();
    remove_preference_file("ruxwindow.ruxpref");
    remove_preference_file("recentfonts.ruxfonts");
    remove_preference_file("favoritefonts.ruxfonts");
    plat::clipboard_clear();
    rux::console_setecho(false);
}

void run_input(const std::vector<std::string> &lines) {
    long steps = 0;
    for (const std::string &line : lines)
        if (!run_line(line, &steps)) break;
    put_back();
}

// Each receiver once, so that what the runtime makes on first use exists before the first input.
void warm_up() {
    run_input({"poster 0 odd", "post 0 7 p0 hello", "post 1 7 b0 from a box", "post 2 3 - begun", "post 3 6 p1 more",
               "drain", "select all", "console copy", "console updatecommand reveal", "select 0", "console reveal",
               "console dialog", "console selectedboxes", "row 0 text message 20", "row 0 clue object", "row 0 clue order",
               "row 0 doubleclick", "column 0", "console cut", "console clr", "console ruxclearall", "console sortbytime",
               "console types", "console invis", "console saveto warm.txt", "console fontinfochanged",
               "pref ruxwindow_rect 1 2 3 4", "pref cluewindow_bgcolor 1 1 1", "clue lookup a b", "clue window",
               "clue current", "clue show 1 t", "clue resize 100 100", "clue look", "clue close",
               "clue read {\"clues\": []}", "font set cl b0 @ cl", "font name Arial", "font size 13", "font face 1",
               "font color 1 0 0 1", "font favorite Tahoma", "font choose name Courier", "font active con",
               "font drag", "font enddrag", "font set con @ con", "tap new 1 1", "tap id 2", "tap get",
               "tap removeall", "jed new", "jed title x", "jed insert utf-8 text", "jed clip x", "jed paste",
               "jed clipz {}", "jed paste", "reveal b0 1", "show b0 b1", "inspect b0 b1", "tinge 2 b0", "reveal bp 1",
               "free p0", "console close", "console show", "console release", "post 0 7 - pending", "console show",
               "console quit", "console show", "font save",
               // Texts that are no UTF-8 go through the converter that the text readers share.
               "post 0 7 - caf\xe9", "drain", "row 0 text message 9", "row 0 clue message", "console saveto \xe9.txt",
               "font favorite \xff\xfe", "font recent \xe9", "font save", "jed new", "jed insert macroman caf\xe9"});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // The toolkit runs on this thread, as the program's application object starts it.
    juce::initialiseJuce_GUI();
    ruxfuzz::start();
    // Patcher views live without a display as they do in the tests; with one they are windows.
    rux::ui_setviewswithoutdisplay(true);
    // Copies stay in the process: the machine's clipboard is not touched.
    plat::clipboard_setbackend(&board());
    if (ruxfuzz::folder().name.empty()) std::abort();
    g_scene = new Scene;
    jruxwindow_show();
    if (!console() || !fontpanel_get() || !control()) std::abort();
    rux::jclue_setcurrent(nullptr, nullptr);
    g_saved = new Saved;
    g_saved->take();
    warm_up();
    warm_up();
    // At the end the windows go before the toolkit, as at the program's quit.
    std::atexit([] {
        g_scene->clear();
        rux::jruxwindow_release();
        rux::fontpanel_release();
        settle_toolkit();
        juce::shutdownJuce_GUI();
    });
    return 0;
}

// Left behind is counted in patchers and registered objects. The live objects are not counted:
// the registry's tables keep a slot list for each name and address they have seen, so their
// number rises with inputs that leak nothing, and a long run cannot tell those from leftovers.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096) return 0;
    const std::vector<std::string> lines = ruxfuzz::lines_of(data, size, 64);
    const ruxfuzz::Leftovers leftovers;
    run_input(lines);
    leftovers.check();
    return 0;
}
