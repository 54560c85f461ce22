// The bpatcher box: its attributes, loading its patcher by name or from embedded contents,
// showing it in the views of the parent, the content drag that scrolls it, and the legacy
// arguments and embedded legacy contents.
#include "bpatcher.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "rux_atomarray.h"
#include "rux_attr.h"
#include "rux_binbuf.h"
#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_jdrag.h"
#include "rux_jpatchercontroller.h"
#include "rux_jkeyboard.h"
#include "rux_locatefile.h"
#include "rux_mess.h"
#include "rux_notify.h"
#include "rux_obex.h"
#include "rux_oldclass.h"
#include "rux_patcher.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "app/loading/loader.h"
#include "patcher/interface/classattr.h"
#include "patcher/boxes/jbox_internal.h"
#include "jpatcher.h"
#include "jpatcher_boxes.h"
#include "jpatcher_boxlist.h"
#include "patcher/editing/jpatchercontroller.h"
#include "patcher/editing/jundo.h"
#include "jpatcher_viewmsg.h"
#include "system/files/fileformat.h"
#include "system/paths/path.h"
#include "tools/clue/jclue.h"

namespace rux {

namespace {

// Stays null until bpatcher_initclass has finished. Until then bpatcher_cast answers null for
// everything, and a second call of bpatcher_initclass returns at once when it is set.
t_class *g_class = nullptr;

constexpr t_fourcc kJSON = FOURCC('J', 'S', 'O', 'N');
// The file types a bpatcher can load. The literal 3 passed beside this table in bpatcher_load is
// its length, so a type added here needs those calls changed too.
constexpr t_fourcc kTypes[] = {FOURCC('J', 'S', 'O', 'N'), FOURCC('r', 'u', 'x', 'b'), FOURCC('T', 'E', 'X', 'T')};

// The symbol that stands for no file. It is compared by pointer, so code that empties the name
// must store this symbol and not a string that looks like it.
t_symbol *none() { return PATCHER_SYM("<none>"); }
bool has_name(t_symbol *s) { return s && s->name[0] && s != none(); }
t_jpatcher *parent_of(t_bpatcher *x) { return reinterpret_cast<t_jpatcher *>(x->box.patcher); }
t_object *self(t_bpatcher *x) { return &x->box.header; }

// Dereferences without a check: the vector exists from early in bpatcher_new until the last lines
// of bpatcher_free, and nothing may ask for the views outside that span.
std::vector<BPatcherComponent *> &views_of(t_bpatcher *x) { return *x->views; }

// The waiting embedded bpatchers of legacy text, newest first, through "#BP".
t_symbol *embed_symbol() { return PATCHER_SYM("#BP"); }

// Unlinks the box through a pointer to the link itself, so the head in s->thing and a link in the
// middle are handled alike. With the list B, A, removing B makes s->thing point to A, and removing
// A sets B's nextembed to null. A box that is not in the list passes through unharmed.
void leave_embedstack(t_bpatcher *x) {
    t_symbol *s = embed_symbol();
    t_bpatcher **link = reinterpret_cast<t_bpatcher **>(&s->thing);
    while (*link) {
        if (*link == x) {
            *link = x->nextembed;
            break;
        }
        link = &(*link)->nextembed;
    }
    x->nextembed = nullptr;
}

// The cords that touch the box, as entries {"patchline": ...} that can make them again.
std::vector<t_dictionary *> save_cords(t_bpatcher *x) {
    std::vector<t_dictionary *> saved;
    t_jpatcher *p = parent_of(x);
    if (!p) return saved;
    t_atom box;
    atom_setobj(&box, self(x));
    long count = 0;
    t_atom *cords = nullptr;
    // Only cords with an end on this one box are asked for. The array comes back allocated and is
    // released below, while the patchline objects in it stay with the parent.
    jpatcher_getlinestouching(&count, &cords, p, 1, &box);
    for (long i = 0; i < count && cords; ++i) {
        t_dictionary *entry = dictionary_new();
        t_dictionary *inner = dictionary_new();
        object_method(atom_getobj(cords + i), PATCHER_SYM("appendtodictionary"), inner);
        dictionary_appenddictionary(entry, PATCHER_SYM("patchline"), reinterpret_cast<t_object *>(inner));
        saved.push_back(entry);
    }
    sysmem_freeptr(cords);
    return saved;
}

// Turns the entries of save_cords back into cords. The box must have its new inlets and outlets by
// now, since the cords are joined to them. The dictionaries are freed and the vector emptied even
// when there is no parent to draw the cords in.
void remake_cords(t_bpatcher *x, std::vector<t_dictionary *> &saved) {
    if (saved.empty()) return;
    std::vector<t_atom> atoms(saved.size());
    for (size_t i = 0; i < saved.size(); ++i) atom_setobj(&atoms[i], saved[i]);
    if (t_jpatcher *p = parent_of(x)) jpatcher_newpatchlines(p, static_cast<long>(atoms.size()), atoms.data());
    for (t_dictionary *d : saved) object_free(d);
    saved.clear();
}

// The views keep a link to the inner patcher, so this has to run before that patcher is freed.
void detach_all(t_bpatcher *x) {
    for (BPatcherComponent *c : views_of(x)) bpatcherview::attach(c, nullptr);
}

void attach_all(t_bpatcher *x) {
    for (BPatcherComponent *c : views_of(x)) bpatcherview::attach(c, bpatcher_patcher(x));
}

// The patcher and every subpatcher without a file of its own become editable.
void clear_noedit(t_jpatcher *p, bool top) {
    if (!p) return;
    // A nested patcher that has a path keeps its own setting, but the walk below still goes into
    // it. The top patcher is cleared whatever its path is.
    if (top || p->path == 0) p->noedit = 0;
    for (t_jbox *b : jpatcher_items<t_jbox>(p->boxes)) {
        t_object *o = b->object;
        // A box that is its own object is skipped, which includes a bpatcher showing nothing.
        if (!o || o == &b->header) continue;
        // The index is handed over by address so that each call can move on to the next
        // subpatcher; a null result ends the loop.
        long index = 0;
        while (void *sub = object_subpatcher(o, &index, nullptr))
            if (object_classname(sub) == PATCHER_SYM("jpatcher")) clear_noedit(static_cast<t_jpatcher *>(sub), false);
    }
}

// Writes the colour that the mode asks for into the inner patcher. Mode 2 uses the box's bgcolor,
// mode 1 the colour the patcher came with, and mode 0 the box's colour with alpha 0, so 1 1 1 1
// becomes 1 1 1 0. The bgcolor attribute is enabled in mode 2 alone, even when no patcher is
// shown.
void apply_bgmode(t_bpatcher *x) {
    object_attr_setdisabled(self(x), PATCHER_SYM("bgcolor"), x->bgmode != 2);
    t_jpatcher *p = bpatcher_patcher(x);
    if (!p) return;
    // Works on a copy, so the zero alpha of mode 0 never reaches x->bgcolor and a later change to
    // mode 2 finds the colour intact.
    t_jrgba c = x->bgcolor;
    if (x->bgmode == 1) c = x->patchercolor;
    else if (x->bgmode == 0) c.alpha = 0;
    t_atom av[4];
    atom_setfloat(av, c.red);
    atom_setfloat(av + 1, c.green);
    atom_setfloat(av + 2, c.blue);
    atom_setfloat(av + 3, c.alpha);
    object_attr_setvalueof(p, PATCHER_SYM("bgcolor"), 4, av);
}

// Empties the box. It also runs when nothing is shown, after a failed load for example, and then
// only marks the box bogus and redraws it. A patcher that is shown is freed here, so a caller that
// wants its cords or contents must save them first.
void drop_patcher(t_bpatcher *x) {
    if (x->haspatcher) {
        detach_all(x);
        // The cords join the ports of the patcher that goes.
        if (t_jpatcher *p = parent_of(x)) jpatcher_freelinesof(p, self(x));
        // The box is made consistent before the free: it is its own object again, has no ports and
        // reports no patcher. Code reached while the old patcher is being freed then cannot find
        // it through bpatcher_patcher.
        t_object *old = x->box.object;
        x->box.object = self(x);
        x->box.header.inlets = nullptr;
        x->box.header.outlets = nullptr;
        x->haspatcher = 0;
        if (old && old != self(x)) object_free(old);
    }
    x->box.object = self(x);
    x->box.bogus = 1;
    jbox_redraw(&x->box);
}

// The ten-atom argument list of a load from the box's arguments.
void padded_args(t_bpatcher *x, t_atom *padded) {
    long ac = x->argc;
    // A single A_NOTHING atom is how an empty argument list can look, and it must not be passed on
    // as a first argument.
    if (ac == 1 && x->args[0].a_type == A_NOTHING) ac = 0;
    short n = 0;
    argpad(ac, x->args, &n, padded);
}

t_object *controller_of(t_bpatcher *x) {
    t_jpatcher *p = parent_of(x);
    return p ? p->controller : nullptr;
}

// Remembers the shown contents in the parent's open transaction, ahead of what it recorded.
void record_contents(t_bpatcher *x, bool undo) {
    // Must run before the old patcher is dropped, because it reads the contents from it. It does
    // nothing unless undo is wanted, a patcher is shown and the parent's controller has a
    // transaction open.
    auto *ctl = reinterpret_cast<t_jpatchercontroller *>(controller_of(x));
    if (!x->haspatcher || !ctl || !undo) return;
    t_jundo_commandgroup *group = jpatchercontroller_currenttransaction(ctl);
    if (!group || !group->commands) return;
    // The edit that led here (the new name) was recorded last; undone, it must run first and
    // the contents after it, so it goes back in front.
    auto *edit = static_cast<t_object *>(linklist_getindex(group->commands, 0));
    // Taken out without being freed. If the group holds only the name edit, it goes from [name] to
    // empty, then to [contents] after the recording, and ends as [name, contents].
    if (edit) linklist_chuckindex(group->commands, 0);
    // The command owns the dictionary of the contents (the controller's own recording keeps
    // only values without objects).
    t_atom args[4];
    // The four atoms are the attribute, the number of values, the value and the id of the box.
    // Undo sets the attribute with them, which arrives in set_patcherdictionary and rebuilds the
    // contents through embed_contents.
    atom_setsym(args, PATCHER_SYM("patcherdictionary"));
    atom_setlong(args + 1, 1);
    t_dictionary *contents = dictionary_new();
    object_method(x->box.object, PATCHER_SYM("appendtodictionary"), contents);
    atom_setobj(args + 2, contents);
    atom_setsym(args + 3, x->box.id);
    // A nonzero result means the command was not recorded and took nothing over, so the dictionary
    // is released here.
    if (jpatchercontroller_record(ctl, group, nullptr, PATCHER_SYM("setattr"), 4, args) != 0) object_free(contents);
    if (edit) jundo_commandgroup_insert(group, edit);
}

bool in_searchpath(short path) {
    for (t_pathlistnode *n = *pathlist_search(); n; n = n->next)
        if (n->pathid == path) return true;
    return false;
}

bool exists_in(const char *name, short path) {
    t_fileinfo info{};
    return path_fileinfo(name, path, &info) == 0;
}

// Builds a patcher from a dictionary and shows it. The dictionary may be a wrapper with a
// "patcher" entry, as bpatcher_new passes it, or the contents themselves.
void embed_contents(t_bpatcher *x, t_dictionary *d) {
    t_object *entry = nullptr;
    t_dictionary *pd = d;
    if (dictionary_getdictionary(d, PATCHER_SYM("patcher"), &entry) == RUX_ERR_NONE && entry)
        pd = reinterpret_cast<t_dictionary *>(entry);
    t_atom padded[10];
    padded_args(x, padded);
    // The box's own arguments replace those saved with the contents, but only while the patcher is
    // being made. They are deleted again afterwards, so the caller's dictionary is not left
    // holding them.
    dictionary_deleteentry(pd, PATCHER_SYM("arguments"));
    dictionary_appendatoms(pd, PATCHER_SYM("arguments"), 10, padded);
    t_atom a;
    atom_setobj(&a, pd);
    // Contents saved visible open no window of their own here either.
    const bool was = jpatcher_loadingbpatcher();
    jpatcher_setloadingbpatcher(true);
    void *made = object_new_typed(PATCHER_SYM("nobox"), PATCHER_SYM("jpatcher"), 1, &a);
    // Puts back the earlier value instead of false, because this load may itself be running inside
    // the load of another bpatcher.
    jpatcher_setloadingbpatcher(was);
    dictionary_deleteentry(pd, PATCHER_SYM("arguments"));
    // A null result is passed on as well, and bpatcher_setpatcher then empties the box.
    bpatcher_setpatcher(x, static_cast<t_object *>(made));
}

// ---- construction and freeing

void *bpatcher_new(t_symbol *, long argc, t_atom *argv) {
    t_dictionary *d = reinterpret_cast<t_dictionary *>(object_dictionaryarg(argc, argv));
    t_object *parent = nullptr;
    // The parent patcher arrives in the dictionary under "#P". Without the dictionary or the
    // parent no box is made, as the starting path below is read from the parent.
    if (!d || dictionary_getobject(d, PATCHER_SYM("#P"), &parent) != RUX_ERR_NONE || !parent) return nullptr;
    auto *x = static_cast<t_bpatcher *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->views = new (std::nothrow) std::vector<BPatcherComponent *>;
    if (!x->views) {
        object_free(x);
        return nullptr;
    }
    x->argc = 0;
    // The parent's folder is only a starting value; bpatcher_load replaces it with the folder
    // where the file was found.
    x->path = static_cast<int16_t>(reinterpret_cast<t_jpatcher *>(parent)->path);
    x->fromfile = 0;
    x->dragging = 0;
    x->name = none();
    jbox_new(&x->box, 0x20046, argc, argv);
    x->box.object = self(x);
    x->box.bogus = 1;
    x->haspatcher = 0;
    // While this is 0, m_notify ignores attribute changes. Otherwise the saved name and args could
    // each start a load of their own during the next call, before all attributes are in place.
    x->ready = 0;
    attr_dictionary_process(x, d);
    // Gives mode 1 a colour to use as long as no patcher has supplied its own.
    x->patchercolor = x->bgcolor;
    x->ready = 1;
    t_object *contents = nullptr;
    // Contents saved in the dictionary win over the name, so the file is not looked up when both
    // are present.
    if (dictionary_getdictionary(d, PATCHER_SYM("patcher"), &contents) == RUX_ERR_NONE && contents)
        embed_contents(x, d);
    else if (has_name(x->name))
        bpatcher_load(x, x->name, false);
    jbox_ready(&x->box);
    apply_bgmode(x);
    // An embedded box joins the "#BP" list, where legacy text can reach it with "pop". It leaves
    // the list in m_pop, in bpatcher_endembedstack or when it is freed.
    if (x->embed) {
        t_symbol *s = embed_symbol();
        x->nextembed = static_cast<t_bpatcher *>(s->thing);
        s->thing = x;
        x->fromfile = 0;
    }
    return x;
}

void bpatcher_free(t_bpatcher *x) {
    // First of all, so that "#BP" cannot lead to a box that is being taken apart.
    leave_embedstack(x);
    if (x->views)
        for (BPatcherComponent *c : *x->views) bpatcherview::orphan(c);
    // The cords go while the patcher whose ports they join still exists.
    if (t_jpatcher *p = parent_of(x)) jpatcher_freelinesof(p, self(x));
    // The same order as in drop_patcher: the box lets go of the patcher before it is freed. By the
    // time jbox_free runs, the box is its own object and holds no ports that belonged to the
    // patcher.
    t_object *held = x->haspatcher ? x->box.object : nullptr;
    x->box.object = self(x);
    x->box.header.inlets = nullptr;
    x->box.header.outlets = nullptr;
    x->haspatcher = 0;
    if (held) object_free(held);
    jbox_free(&x->box);
    // The lists were the inner patcher's inlet and outlet boxes'.
    x->box.header.inlets = nullptr;
    x->box.header.outlets = nullptr;
    // The vector goes last because views_of does not check for null, and the frees above may still
    // send messages to the box.
    delete x->views;
    x->views = nullptr;
}

// ---- attributes

t_rux_err set_embed(t_bpatcher *x, t_object *, long ac, t_atom *av) {
    const long v = ac > 0 && av ? atom_getlong(av) : 0;
    // Any nonzero value counts as 1, so setting 5 on a box that is already embedded changes
    // nothing.
    const long on = v != 0;
    if (on == (x->embed != 0)) return RUX_ERR_NONE;
    x->embed = static_cast<int32_t>(on);
    // An embedded box does not follow a file, so its name cannot be edited until embed is turned
    // off.
    object_attr_setdisabled(self(x), PATCHER_SYM("name"), on);
    if (on) {
        // Contents already shown are kept and simply become the box's own. Only an empty box gets
        // a new, blank patcher.
        if (!x->haspatcher) {
            t_dictionary *empty = dictionary_new();
            t_atom a;
            atom_setobj(&a, empty);
            bpatcher_setpatcher(x, static_cast<t_object *>(object_new_typed(PATCHER_SYM("nobox"), PATCHER_SYM("jpatcher"), 1, &a)));
            object_free(empty);
        }
        x->fromfile = 0;
        if (t_jpatcher *p = bpatcher_patcher(x)) {
            // Path 0 marks contents without a file, the same mark clear_noedit looks for in nested
            // patchers.
            p->path = 0;
            clear_noedit(p, true);
        }
    } else {
        // Embedded contents give way to the named file. They are offered for undo first, since
        // edits made in them exist nowhere else. Without a name the box ends up empty. x->embed is
        // already 0 here, so bpatcher_setpatcher treats the result as coming from a file.
        bpatcher_load(x, x->name, true);
    }
    return RUX_ERR_NONE;
}

// The attribute noscroll has no field of its own: it is the reverse of lockeddragscroll, so
// noscroll 1 is stored as lockeddragscroll 0.
t_rux_err get_noscroll(t_bpatcher *x, t_object *, long *ac, t_atom **av) {
    return attr_give_long(ac, av, x->lockeddragscroll ? 0 : 1);
}
t_rux_err set_noscroll(t_bpatcher *x, t_object *, long ac, t_atom *av) {
    if (ac > 0 && av) x->lockeddragscroll = atom_getlong(av) ? 0 : 1;
    return RUX_ERR_NONE;
}

t_rux_err get_patcherdictionary(t_bpatcher *x, t_object *, long *ac, t_atom **av) {
    // A fresh dictionary on each call. It is empty, not null, when no patcher is shown.
    t_dictionary *d = dictionary_new();
    if (t_jpatcher *p = bpatcher_patcher(x)) object_method(p, PATCHER_SYM("appendtodictionary"), d);
    return attr_give_obj(ac, av, d);
}
t_rux_err set_patcherdictionary(t_bpatcher *x, t_object *, long ac, t_atom *av) {
    t_object *o = ac > 0 && av && av->a_type == A_OBJ ? av->a_w.w_obj : nullptr;
    // Checked by class before the cast, because an object atom could hold something other than a
    // dictionary.
    if (!o || object_classname(o) != PATCHER_SYM("dictionary")) return RUX_ERR_GENERIC;
    embed_contents(x, reinterpret_cast<t_dictionary *>(o));
    return RUX_ERR_NONE;
}

// ---- messages

bool undo_wanted(t_bpatcher *x) {
    // Contents that may have been edited in place are worth recording: embedded ones, and file
    // contents whose patcher allows changes.
    t_jpatcher *p = bpatcher_patcher(x);
    return x->embed || (p && p->allowmod);
}

// Most attributes store straight into the box, so this is where their changes take effect.
// Whatever is handled here, the notification still goes on to jbox_notify.
void *m_notify(t_bpatcher *x, t_symbol *s, t_symbol *msg, void *sender, void *data) {
    if (x->ready && msg == PATCHER_SYM("attr_modified")) {
        t_symbol *name = data ? static_cast<t_symbol *>(object_method(data, PATCHER_SYM("getname"))) : nullptr;
        if (sender == self(x) && name) {
            if (name == PATCHER_SYM("name")) {
                // The new name is already in x->name at this point. The old contents are still
                // shown, which is what lets bpatcher_load record them.
                bpatcher_load(x, x->name, undo_wanted(x));
            } else if (name == PATCHER_SYM("offset")) {
                for (BPatcherComponent *c : views_of(x)) bpatcherview::applyoffset(c);
            } else if (name == PATCHER_SYM("args")) {
                // Reloading would throw away edits in the contents, so for contents that can be
                // edited the new arguments wait and the user is told.
                if (undo_wanted(x))
                    object_error_obtrusive(self(x), "args will be updated when patcher is reloaded");
                else
                    bpatcher_load(x, x->name, false);
            } else if (name == PATCHER_SYM("border")) {
                for (BPatcherComponent *c : views_of(x)) bpatcherview::relayout(c);
                jbox_redraw(&x->box);
            } else if (name == PATCHER_SYM("enablehscroll") || name == PATCHER_SYM("enablevscroll")) {
                for (BPatcherComponent *c : views_of(x))
                    bpatcherview::applyscroll(c, x->enablehscroll != 0, x->enablevscroll != 0);
            } else if (name == PATCHER_SYM("bgcolor") || name == PATCHER_SYM("bgmode")) {
                apply_bgmode(x);
            }
        } else if (name == PATCHER_SYM("zoomfactor")) {
            // Each view of the parent has its own zoom, so only the component inside the sending
            // view is adjusted. These notifications arrive because m_newpatcherview attaches the
            // box to the view.
            for (BPatcherComponent *c : views_of(x))
                if (bpatcherview::parentview(c) == sender) bpatcherview::applyzoom(c);
        }
    }
    return reinterpret_cast<void *>(static_cast<intptr_t>(jbox_notify(&x->box, s, msg, sender, data)));
}

BPatcherComponent *component_of(t_bpatcher *x, t_object *view) {
    for (BPatcherComponent *c : views_of(x))
        if (bpatcherview::parentview(c) == view) return c;
    return nullptr;
}

// Without a view the parent patcher's own lock decides.
bool view_unlocked(t_bpatcher *x, t_object *view) {
    if (view) return !object_attr_getchar(view, PATCHER_SYM("locked"));
    t_jpatcher *p = parent_of(x);
    return p && !p->locked;
}

void *m_mousedown(t_bpatcher *x, t_object *view, double px, double py, long modifiers) {
    const long both = JKEYBOARD_MOD_COMMAND | JKEYBOARD_MOD_SHIFT;
    // Command and Shift must be held together; either one alone does not start a drag. In a locked
    // view lockeddragscroll must be on as well.
    if ((modifiers & both) != both || !(view_unlocked(x, view) || x->lockeddragscroll)) return nullptr;
    x->dragstart[0] = px;
    x->dragstart[1] = py;
    x->dragging = 1;
    if (BPatcherComponent *c = component_of(x, view)) bpatcherview::draggingcursor(c, true);
    return nullptr;
}

void *m_mousedrag(t_bpatcher *x, t_object *, double px, double py, long) {
    if (!x->dragging) return nullptr;
    // Each event adds only the distance since the last one, because dragstart moves along at the
    // end. From offset 0 and a press at 100, a drag to 110 gives 10, and a further one to 115
    // gives 15.
    const double nx = x->offset[0] + (px - x->dragstart[0]);
    const double ny = x->offset[1] + (py - x->dragstart[1]);
    if (nx != x->offset[0] || ny != x->offset[1]) {
        x->offset[0] = nx;
        x->offset[1] = ny;
        for (BPatcherComponent *c : views_of(x)) bpatcherview::applyoffset(c);
        // The offset was written directly into the field, so the change has to be announced by
        // hand for whoever watches the attribute.
        if (t_object *attr = object_attr_get(self(x), PATCHER_SYM("offset")))
            object_notify(self(x), PATCHER_SYM("attr_modified"), attr);
    }
    char text[96];
    // The hint drops the fraction towards zero, showing -3.7 as -3, while the stored offset keeps
    // it.
    std::snprintf(text, sizeof text, "X Offset %ld, Y Offset %ld", static_cast<long>(std::trunc(x->offset[0])),
                  static_cast<long>(std::trunc(x->offset[1])));
    jclue_show("Move bpatcher Contents", 0, text);
    x->dragstart[0] = px;
    x->dragstart[1] = py;
    return nullptr;
}

void *m_mouseup(t_bpatcher *x, t_object *view, double, double, long) {
    if (!x->dragging) return nullptr;
    x->dragging = 0;
    if (BPatcherComponent *c = component_of(x, view)) bpatcherview::draggingcursor(c, false);
    return nullptr;
}

void *m_hittest(t_bpatcher *x, t_object *view, double px, double py) {
    const long mods = jkeyboard_getcurrentmodifiers();
    t_jpatcher *p = bpatcher_patcher(x);
    // Answering 1 makes the box itself take the hit. This is the answer without a patcher and
    // without click-through, and also when locked drag-scrolling is on with Command or Shift held,
    // so that a press can reach m_mousedown.
    if (!p || (x->lockeddragscroll && (mods & (JKEYBOARD_MOD_COMMAND | JKEYBOARD_MOD_SHIFT))) || !x->clickthrough)
        return reinterpret_cast<void *>(1);
    BPatcherComponent *c = component_of(x, view);
    if (!c) return reinterpret_cast<void *>(1);
    long part = JBOX_HITTEST_NOTHING, extra = 0;
    t_jbox *hit = nullptr;
    // The point is moved into the coordinates of the contents: with an x offset of 20, a point at
    // 50 in the box is 30 inside. The answer is 1 only over an inner box, so empty space in the
    // contents gives 0.
    jpatcher_hittest(p, bpatcherview::innerview(c), px - x->offset[0], py - x->offset[1], &part, &hit, &extra);
    return reinterpret_cast<void *>(hit && part != JBOX_HITTEST_NOTHING ? 1 : 0);
}

void *m_paint(t_bpatcher *, t_object *) { return nullptr; }

// Embedded legacy contents: the patcher the preceding "pop" closed, unless a box of the text
// took it already (one patcher in two boxes would be freed twice).
void *m_pop(t_bpatcher *x, long) {
    // If the newest patcher is not a loose one, null is passed and the box is emptied. The box
    // then leaves the "#BP" list, whose head is the box that was added last.
    t_jpatcher *closed = jpatcher_newest();
    bpatcher_setpatcher(x, loader_legacyloose(closed) ? reinterpret_cast<t_object *>(closed) : nullptr);
    t_symbol *s = embed_symbol();
    if (s->thing == x) s->thing = x->nextembed;
    x->nextembed = nullptr;
    return nullptr;
}

void *m_jsave(t_bpatcher *x, t_dictionary *d) {
    // Contents are written only for an embedded box. Otherwise the saved name is enough to load
    // them again.
    if (x->embed && x->haspatcher && d) object_method(x->box.object, PATCHER_SYM("appendtodictionary"), d);
    return nullptr;
}

void *m_replace(t_bpatcher *x, t_symbol *name) {
    // The contents that are replaced are not recorded for undo on this path.
    bpatcher_load(x, name, false);
    return nullptr;
}

void *m_pupdate(t_bpatcher *x) {
    // Loads the file again to pick up changes. Embedded contents have no file to follow and stay
    // as they are.
    if (!x->embed) bpatcher_load(x, x->name, false);
    return nullptr;
}

void *m_setpatcher(t_bpatcher *x, t_object *p) {
    bpatcher_setpatcher(x, p);
    return nullptr;
}

void *m_pname(t_bpatcher *x) { return has_name(x->name) ? x->name : PATCHER_SYM("bpatcher"); }

// State 0: the entries, as symbol atoms appended to the array; else the chosen entry's number.
void *m_contextmenu(t_bpatcher *x, long state, t_atomarray *items) {
    t_jpatcher *p = bpatcher_patcher(x);
    if (!p) return nullptr;
    const char *name = has_name(x->name) ? x->name->name : "";
    if (state == 0) {
        if (!items) return nullptr;
        char text[600];
        std::snprintf(text, sizeof text, x->fromfile && !x->embed ? "Open Original \"%s\"" : "New Patcher With Contents of \"%s\"",
                      name);
        t_atom a;
        atom_setsym(&a, gensym(text));
        // The order of the entries matters: the numbers handled below, 1 and 2, refer to their
        // positions.
        atomarray_appendatom(items, &a);
        std::snprintf(text, sizeof text, "New View of \"%s\"", name);
        atom_setsym(&a, gensym(text));
        atomarray_appendatom(items, &a);
        return nullptr;
    }
    if (state == 1) {
        if (x->fromfile) {
            if (void *loaded = fileload(name, x->path)) object_method(loaded, PATCHER_SYM("vis"));
            return nullptr;
        }
        // The contents are copied through a dictionary into a new untitled patcher, so editing
        // that one leaves the box alone. The paste needs the new patcher's controller, and without
        // one nothing happens.
        t_object *fresh = reinterpret_cast<t_object *>(jpatcher_untitled());
        t_object *ctl = fresh ? object_attr_getobj(fresh, PATCHER_SYM("controller")) : nullptr;
        if (!ctl) return nullptr;
        t_dictionary *d = dictionary_new();
        object_method(p, PATCHER_SYM("appendtodictionary"), d);
        jpatchercontroller_pastefromdictionary(reinterpret_cast<t_jpatchercontroller *>(ctl), d, 0);
        object_free(d);
    } else if (state == 2) {
        // Unlike entry 1 this makes no copy. The new view shows the very patcher that is in the
        // box.
        t_atom a;
        atom_setobj(&a, p);
        if (t_object *view = static_cast<t_object *>(object_new_typed(PATCHER_SYM("nobox"), PATCHER_SYM("patcherview"), 1, &a)))
            object_method(view, PATCHER_SYM("vis"));
    }
    return nullptr;
}

void *m_newpatcherview(t_bpatcher *x, t_object *view) {
    // One component for each view of the parent: a repeated call for the same view does nothing.
    if (!view || component_of(x, view)) return nullptr;
    BPatcherComponent *c = bpatcherview::make(x, view);
    if (!c) return nullptr;
    views_of(x).push_back(c);
    object_method(view, PATCHER_SYM("setcontainedcomponent"), self(x), c);
    // A null patcher is fine here. The component is then given its patcher by attach_all once one
    // is loaded.
    bpatcherview::attach(c, bpatcher_patcher(x));
    object_attach_byptr(self(x), view);
    return nullptr;
}

void *m_freepatcherview(t_bpatcher *x, t_object *view) {
    object_detach_byptr(self(x), view);
    if (BPatcherComponent *c = component_of(x, view)) {
        // The component leaves the list before it is orphaned, so no later loop over the views can
        // meet it.
        bpatcher_forgetcomponent(x, c);
        bpatcherview::orphan(c);
    }
    return nullptr;
}

void recreate(t_bpatcher *x, t_symbol *msg, t_object *view) {
    t_jpatcher *p = bpatcher_patcher(x);
    BPatcherComponent *c = component_of(x, view);
    if (!p || !c) return;
    // The inner boxes get the component's inner view and not the parent's, since that is the view
    // they are shown in.
    for (t_jbox *b : jpatcher_items<t_jbox>(p->boxes)) object_method(&b->header, msg, bpatcherview::innerview(c));
}
void *m_recreate_vis(t_bpatcher *x, t_object *view) {
    recreate(x, PATCHER_SYM("recreate_vis"), view);
    return nullptr;
}
void *m_recreate_invis(t_bpatcher *x, t_object *view) {
    recreate(x, PATCHER_SYM("recreate_invis"), view);
    return nullptr;
}

void *m_acceptsdrag_unlocked(t_bpatcher *x, t_object *drag, t_object *) {
    // Only drags in the role of a patcher or a help file are taken. The action added below names
    // the message "drag_replace", which comes back to m_drag_replace on the drop.
    if (!jdrag_matchdragrole(drag, PATCHER_SYM("patcher"), 0) && !jdrag_matchdragrole(drag, PATCHER_SYM("helpfile"), 0))
        return nullptr;
    jdrag_add(drag, self(x), PATCHER_SYM("drag_replace"), "Set Patcher", nullptr);
    return reinterpret_cast<void *>(1);
}

void *m_dragtarget(t_bpatcher *x, long flag) {
    t_jpatcher *p = bpatcher_patcher(x);
    // With the flag set, a drop goes to the patcher inside, if there is one; otherwise the box
    // itself is the target.
    return flag && p ? static_cast<void *>(p) : static_cast<void *>(self(x));
}

void *m_drag_replace(t_bpatcher *x, t_object *drag, long index, t_object *view) {
    t_symbol *name = gensym(jdrag_getitemstring(drag, index, 0, 0));
    auto *ctl = reinterpret_cast<t_jpatchercontroller *>(controller_of(x));
    t_atom value, box;
    atom_setsym(&value, name);
    atom_setobj(&box, self(x));
    // Without a controller the name is still set, but outside any transaction, so record_contents
    // has nowhere to keep the old contents.
    if (!ctl) {
        object_attr_setvalueof(self(x), PATCHER_SYM("name"), 1, &value);
        return nullptr;
    }
    jpatchercontroller_setpatcherview(&ctl->ob, view);
    // The transaction has to stay open across the attribute change: that change leads through
    // m_notify to bpatcher_load, where record_contents looks for the open transaction.
    jpatchercontroller_begintransaction(PATCHER_SYM("dragpatcher"), ctl);
    jpatchercontroller_setattr_atoms(ctl, 1, &value, PATCHER_SYM("name"), 1, &box);
    jpatchercontroller_endtransaction(ctl);
    jpatchercontroller_setpatcherview(&ctl->ob, nullptr);
    return nullptr;
}

// Legacy box arguments: x y width height, the offset, the name, flags, then the arguments.
void *m_stdargs(t_dictionary *d, t_symbol *, long ac, t_atom *av) {
    // The rectangle and the offset are required, which makes six numbers; a shorter list is
    // refused with -1.
    if (ac < 6 || !av || !d) return reinterpret_cast<void *>(-1);
    t_atom rect[4];
    for (int i = 0; i < 4; ++i) atom_setfloat(rect + i, static_cast<double>(atom_getlong(av + i)));
    dictionary_appendatoms(d, PATCHER_SYM("patching_rect"), 4, rect);
    t_atom offset[2];
    atom_setfloat(offset, atom_getfloat(av + 4));
    atom_setfloat(offset + 1, atom_getfloat(av + 5));
    dictionary_appendatoms(d, PATCHER_SYM("offset"), 2, offset);
    long at = 6;
    // Name and flags are optional and told apart by type, in this order. After the first six
    // atoms, "foo 1 5" gives the name foo, flags 1 and one argument 5, while "1 5" gives flags 1
    // and the argument 5 with no name.
    if (at < ac && av[at].a_type == A_SYM) dictionary_appendsym(d, PATCHER_SYM("name"), av[at++].a_w.w_sym);
    if (at < ac && av[at].a_type == A_LONG) {
        // One bit for each setting, lowest first. A value of 6 means border 0, embed 1 and
        // noscroll 1.
        const long flags = av[at++].a_w.w_long;
        dictionary_appendlong(d, PATCHER_SYM("border"), flags & 1);
        dictionary_appendlong(d, PATCHER_SYM("embed"), (flags >> 1) & 1);
        dictionary_appendlong(d, PATCHER_SYM("noscroll"), (flags >> 2) & 1);
    }
    // Arguments beyond the room in the box are dropped.
    if (at < ac) dictionary_appendatoms(d, PATCHER_SYM("args"), std::min(ac - at, kBpatcherMaxArgs), av + at);
    return nullptr;
}

void add_attributes(t_class *c) {
// Attributes made with an offset and no setter write into this field directly. Their effect has to
// come from m_notify or from code that reads the field later.
#define OFF(f) static_cast<long>(offsetof(t_bpatcher, f))
    const t_symbol *sticky = PATCHER_SYM("sticky_attr");
    // The category sticks to the class and applies to the attributes added after it, until the
    // next call replaces it. Moving an attribute between these calls therefore moves it to another
    // group.
    auto category = [c, sticky](const char *name) {
        class_sticky(c, const_cast<t_symbol *>(sticky), PATCHER_SYM("category"),
                     attribute_new_format("category", PATCHER_SYM("symbol"), 0, "z", name));
    };
    auto save = [c](const char *name) { attr_meta_long(c, name, "save", 1); };
    category("Appearance");
    class_addattr(c, attr_offset_array_new("offset", PATCHER_SYM("float64"), 2, 0, nullptr, nullptr, 0, OFF(offset)));
    attr_describe(c, "offset", "Offset", nullptr);
    attr_meta_parse(c, "offset", "default", "float64", "0. 0.");
    save("offset");
    class_addattr(c, attr_offset_new("border", PATCHER_SYM("long"), 0, nullptr, nullptr, OFF(border)));
    attr_describe(c, "border", "Border", nullptr, "onoff");
    attr_meta_long(c, "border", "paint", 1);
    save("border");
    category("Patcher");
    class_addattr(c, attr_offset_new("name", PATCHER_SYM("symbol"), 0, nullptr, nullptr, OFF(name)));
    attr_describe(c, "name", "Patcher File", nullptr, "patcher");
    attr_meta_long(c, "name", "order", 1);
    attr_meta_parse(c, "name", "default", "symbol", "<none>");
    save("name");
    // The count is kept in argc next to the atoms, which is the pair padded_args reads.
    class_addattr(c, attr_offset_array_new("args", PATCHER_SYM("atom"), kBpatcherMaxArgs, 0, nullptr, nullptr, OFF(argc), OFF(args)));
    attr_describe(c, "args", "Argument(s)", nullptr, "text_large");
    attr_meta_long(c, "args", "order", 2);
    save("args");
    // Has a setter of its own because switching must change the contents at once, and because
    // setting the same state again must do nothing.
    class_addattr(c, attr_offset_new("embed", PATCHER_SYM("long"), 0, nullptr, reinterpret_cast<t_method>(set_embed), OFF(embed)));
    attr_describe(c, "embed", "Embed Patcher in Parent", nullptr, "onoff");
    attr_meta_long(c, "embed", "order", 3);
    save("embed");
    category("Color");
    class_addattr(c, attr_offset_array_new("bgcolor", PATCHER_SYM("float64"), 4, 0, nullptr,
                                           reinterpret_cast<t_method>(jgraphics_attr_setrgba), 0, OFF(bgcolor)));
    attr_describe(c, "bgcolor", "Background Color", nullptr, "rgba");
    attr_meta_long(c, "bgcolor", "paint", 1);
    attr_meta_parse(c, "bgcolor", "default", "float64", "1. 1. 1. 1.");
    save("bgcolor");
    category("Appearance");
    class_addattr(c, attr_offset_new("bgmode", PATCHER_SYM("char"), 0, nullptr, nullptr, OFF(bgmode)));
    attr_describe(c, "bgmode", "Background Mode", nullptr, "enumindex");
    attr_meta_parse(c, "bgmode", "enumvals", "atom", "Transparent \"Patcher Background Color\" \"Override Background Color\"");
    save("bgmode");
    category("Behavior");
    const struct { const char *name, *type, *label; long off; } behaviour[] = {
        {"lockeddragscroll", "long", "Enable Drag-Scrolling when Locked", OFF(lockeddragscroll)},
        {"clickthrough", "long", "Click-through", OFF(clickthrough)},
        {"enablehscroll", "char", "Enable Horizontal Scrollbar", OFF(enablehscroll)},
        {"enablevscroll", "char", "Enable Vertical Scrollbar", OFF(enablevscroll)}};
    // The two scrollbar switches act through m_notify. The other two are simply read when the
    // mouse methods need them.
    for (const auto &b : behaviour) {
        class_addattr(c, attr_offset_new(b.name, gensym(b.type), 0, nullptr, nullptr, b.off));
        attr_describe(c, b.name, b.label, nullptr, "onoff");
        save(b.name);
    }
    // Ends the last category, so the two hidden attributes below do not fall under it.
    class_sticky_clear(c, const_cast<t_symbol *>(sticky), PATCHER_SYM("category"));
    // Kept for the legacy flag that m_stdargs hands over. It is not marked for saving;
    // lockeddragscroll carries the value.
    class_addattr(c, attribute_new("noscroll", PATCHER_SYM("long"), 0, reinterpret_cast<t_method>(get_noscroll),
                                   reinterpret_cast<t_method>(set_noscroll)));
    attr_meta_long(c, "noscroll", "invisible", 1);
    // Hidden, but needed by undo: the command made in record_contents sets this attribute.
    class_addattr(c, attribute_new("patcherdictionary", PATCHER_SYM("object"), 0,
                                   reinterpret_cast<t_method>(get_patcherdictionary),
                                   reinterpret_cast<t_method>(set_patcherdictionary)));
    attr_meta_long(c, "patcherdictionary", "invisible", 1);
    class_attr_addattr_parse(c, "patching_rect", "default", PATCHER_SYM("float64"), 0, "0. 0. 128. 128.");
#undef OFF
}

}  // namespace

t_bpatcher *bpatcher_cast(void *x) {
    return x && g_class && object_class(x) == g_class ? static_cast<t_bpatcher *>(x) : nullptr;
}

// When haspatcher is 0, box.object is the box itself, so the cast is only valid behind this flag.
// Code that needs the patcher should ask here and expect null.
t_jpatcher *bpatcher_patcher(t_bpatcher *x) {
    return x && x->haspatcher ? reinterpret_cast<t_jpatcher *>(x->box.object) : nullptr;
}

// All changes of the contents pass through here. The box owns the patcher from then on and frees
// it when it is replaced or when the box goes.
void bpatcher_setpatcher(t_bpatcher *x, t_object *p) {
    if (!x) return;
    // Showing the same patcher again must stop here, because the drop below would free the very
    // patcher that is to be shown.
    if (p && x->haspatcher && p == x->box.object) return;
    if (!p || object_classname(p) != PATCHER_SYM("jpatcher")) {
        drop_patcher(x);
        if (p) object_error(self(x), "what was loaded is not a patcher!");
        return;
    }
    std::vector<t_dictionary *> cords;
    if (x->haspatcher) {
        // Saved before the drop, which deletes the cords. They are made again further down, so
        // swapping one patcher for another keeps the connections.
        cords = save_cords(x);
        drop_patcher(x);
    }
    auto *patcher = reinterpret_cast<t_jpatcher *>(p);
    x->box.object = p;
    // Must be read before apply_bgmode writes over the patcher's bgcolor. Otherwise mode 1 could
    // no longer bring back the original colour.
    x->patchercolor = patcher->bgcolor;
    x->box.bogus = 0;
    x->haspatcher = 1;
    jbox_refreshio(&x->box);
    if (t_method imbed = zgetfn(p, PATCHER_SYM("imbed"))) imbed(p, &x->box);
    jbox_refreshio(&x->box);
    // Contents from a file are closed to editing, while embedded ones are opened, since the box is
    // the only place that holds them.
    if (!x->embed) {
        x->fromfile = 1;
        object_method(p, PATCHER_SYM("noedit"));
    } else {
        x->fromfile = 0;
        clear_noedit(patcher, true);
    }
    if (has_name(x->name)) {
        // Embedded contents get the name but path 0, so they do not pass for the file of that
        // name.
        const intptr_t path = x->embed ? 0 : x->path;
        object_method(p, PATCHER_SYM("filename"), const_cast<char *>(x->name->name), reinterpret_cast<void *>(path),
                      nullptr);
    }
    // Only now, after the ports have been refreshed, do the old cords have something to join.
    remake_cords(x, cords);
    attach_all(x);
    apply_bgmode(x);
    jbox_notify_deferred(self(x), PATCHER_SYM("inletoutlet"));
    jbox_redraw(&x->box);
}

// Finds the named file, loads it with the box's arguments and shows it. When the file is not found
// or cannot be loaded, the box is emptied and an error is posted.
void bpatcher_load(t_bpatcher *x, t_symbol *name, bool undo) {
    if (!x) return;
    // Before any of the paths below, as each of them can drop the contents.
    record_contents(x, undo);
    if (!has_name(name)) {
        if (x->name != none()) x->name = none();
        drop_patcher(x);
        return;
    }
    char found[MAX_PATH_CHARS];
    std::snprintf(found, sizeof found, "%s", name->name);
    short path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(found, &path, &type, kTypes, 3) != 0) {
        // The search works on the buffer itself, so the second attempt starts from the name again,
        // this time without its suffix.
        std::snprintf(found, sizeof found, "%s", name->name);
        fileformat_stripsuffix_extended(found, kTypes, 3, 0);
        if (locatefile_extended(found, &path, &type, kTypes, 3) != 0) {
            object_error(self(x), "bpatcher: error loading patcher %s", name->name);
            drop_patcher(x);
            return;
        }
    }
    if (type != kJSON) {
        // A legacy file's JSON twin beside it wins.
        char twin[MAX_PATH_CHARS];
        std::snprintf(twin, sizeof twin, "%s", found);
        fileformat_stripsuffix_extended(twin, kTypes, 3, 1);
        // The suffix takes 7 characters and the closing zero one more, which is the 8 here. A name
        // too long for it just keeps the legacy file.
        if (std::strlen(twin) + 8 < sizeof twin) {
            std::strcat(twin, ".ruxpat");
            if (exists_in(twin, path)) {
                std::snprintf(found, sizeof found, "%s", twin);
                type = kJSON;
            }
        }
    }
    t_atom padded[10];
    padded_args(x, padded);
    const bool was = jpatcher_loadingbpatcher();
    jpatcher_setloadingbpatcher(true);
    void *loaded = loader_loadfile(found, path, type, 10, padded, false);
    jpatcher_setloadingbpatcher(was);
    if (!loaded) object_error(self(x), "bpatcher: error loading patcher %s", name->name);
    // Stored before bpatcher_setpatcher, which passes name and path on to the new patcher. They
    // are kept even when the load failed, so a later pupdate tries the same name again.
    x->name = name;
    x->path = path;
    x->filetype = static_cast<int32_t>(type);
    bpatcher_setpatcher(x, static_cast<t_object *>(loaded));
    t_jpatcher *p = parent_of(x);
    // No warning when the file lies in the parent's own folder, or in a folder of the search path.
    if (loaded && !(p && p->path == path) && !in_searchpath(path))
        object_warn(self(x), "%s: patcher is not in the search path", name->name);
}

// Forgets the boxes still waiting for a "pop". Each link is read before it is cleared, and no box
// is freed, as the list does not own them.
void bpatcher_endembedstack() {
    t_symbol *s = embed_symbol();
    auto *x = static_cast<t_bpatcher *>(s->thing);
    s->thing = nullptr;
    while (x) {
        t_bpatcher *next = x->nextembed;
        x->nextembed = nullptr;
        x = next;
    }
}

// Only removes the pointer from the list; the component itself is left to the caller. A component
// that is not in the list changes nothing.
void bpatcher_forgetcomponent(t_bpatcher *x, BPatcherComponent *c) {
    if (!x || !x->views) return;
    auto &v = *x->views;
    v.erase(std::remove(v.begin(), v.end(), c), v.end());
}

void bpatcher_initclass() {
    if (g_class) return;
    t_class *c = class_new("bpatcher", reinterpret_cast<t_method>(bpatcher_new), reinterpret_cast<t_method>(bpatcher_free),
                           sizeof(t_bpatcher), nullptr, A_GIMME, 0);
    if (!c) return;
    // Goes with bpatcher_new, which takes its attributes and parent from a dictionary and refuses
    // to make a box without one.
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    add_attributes(c);
    auto add = [c](auto fn, const char *name) { class_addmethod(c, reinterpret_cast<t_method>(fn), name, A_CANT, 0); };
    add(m_stdargs, "stdargs");
    add(m_notify, "notify");
    add(m_mousedown, "mousedown");
    add(m_mousedrag, "mousedrag");
    add(m_mouseup, "mouseup");
    add(m_hittest, "hittest");
    add(m_paint, "paint");
    add(m_jsave, "jsave");
    add(m_pupdate, "pupdate");
    add(m_setpatcher, "setpatcher");
    add(m_pname, "pname");
    add(m_contextmenu, "contextmenu");
    add(m_newpatcherview, "newpatcherview");
    add(m_freepatcherview, "freepatcherview");
    add(m_recreate_vis, "recreate_vis");
    add(m_recreate_invis, "recreate_invis");
    add(m_acceptsdrag_unlocked, "acceptsdrag_unlocked");
    add(m_dragtarget, "dragtarget");
    add(m_drag_replace, "drag_replace");
    class_addmethod(c, reinterpret_cast<t_method>(m_replace), "replace", A_SYM, 0);
    // Sent by evaluated legacy text ("#BP pop"), so a typed message.
    class_addmethod(c, reinterpret_cast<t_method>(m_pop), "pop", A_DEFLONG, 0);
    // Registered among the boxes, whereas the patchers shown inside are created from "nobox". The
    // global is set last, once the class is complete.
    class_register(PATCHER_SYM("box"), c);
    g_class = c;
}

}  // namespace rux
