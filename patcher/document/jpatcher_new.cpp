// Making and freeing patchers: the defaults, the process-wide patcher ids "pat-%ld", the
// current patcher ("#P") while one is built, and the ids of boxes.
#include <cstdio>
#include <unordered_map>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_dictionary.h"
#include "rux_hashtab.h"
#include "rux_jpatcher.h"
#include "rux_loadbang.h"
#include "rux_notify.h"
#include "rux_symbol.h"
#include "rux_object.h"
#include "rux_oldclass.h"
#include "rux_post.h"
#include "rux_sysmem.h"
#include "rux_loadbang.h"
#include "rux_mess.h"
#include "rux_obex.h"
#include "rux_xpcoll.h"
#include "app/loading/loader.h"
#include "rux_patcher.h"
#include "app/ruxdebug.h"
#include "system/preferences/defaults.h"
#include "system/scheduling/sysqelem.h"
#include "kernel/objects/object_internal.h"
#include "kernel/messages/walk_guard.h"
#include "patcher/boxes/inoutbox.h"
#include "jpatcher.h"
#include "jpatcher_cordindex.h"
#include "jpatcher_redraws.h"
#include "jpatcher_spatial.h"
#include "patcher/files/jpatcher_filestamp.h"
#include "jpatcher_notify.h"
#include "system/preferences/preferences.h"

namespace rux {

namespace {

// Every patcher by its id; the number behind the next id.
t_hashtab *g_ids = nullptr;
// Raised before use, so the first patcher is "pat-1".
long g_nextid = 0;
long g_instances = 0;
long g_bytes = 0;
// The patcher whose construction closed last. jpatcher_leave clears it when that patcher goes, so
// it is not left pointing at freed memory.
t_jpatcher *g_newest = nullptr;
bool g_loadingbpatcher = false;
// A count, not a flag, so that WindowsHeld objects can nest: windows stay held until the last of
// them is destroyed.
int g_windowsheld = 0;

// The redraw qelem's task: every box with a pending redraw is told once.
void jpatcher_runredraws(void *arg) { jpatcher_redraws_run(static_cast<t_jpatcher *>(arg)); }

t_symbol *sym_P() { return gensym("#P"); }
t_symbol *sym_B() { return gensym("#B"); }

void set_rgba(t_jrgba &c, double r, double g, double b, double a) { c = {r, g, b, a}; }

}  // namespace

// Writes plain values only and leaves the lists and tables alone, because it can run again on a
// patcher already in use. Values read from a document must be applied after it, or they are
// overwritten.
void jpatcher_setdefaults(t_jpatcher *x) {
    x->loadbangserial = 0;
    x->defrect = {0, 0, 640, 480};
    x->title = x->name = x->filename = gensym("");
    x->path = 0;
    x->nextboxnumber = 1;
    set_rgba(x->bgcolor, 1, 1, 1, 1);
    x->hidenewobjects = 0;
    x->linecount = 0;
    x->pasteoffset = {0, 0};
    x->locked = 1;
    x->dirty = 0;
    x->noedit = 0;
    x->cansave = 1;
    x->bglocked = 0;
    x->compiled = 0;
    x->gridsize[0] = x->gridsize[1] = 15;
    x->scale = 1.0;
    x->fontscale = 1.0;
    x->inlettargetwidth = 9.0;
    x->inletscaleratio = 0.85;
    x->ioextra = 3.0;
    set_rgba(x->locked_iocolor, .45, .45, .45, 1);
    set_rgba(x->unlocked_iocolor, .33, .33, .33, 1);
    const double params[7] = {3.0, 0, 3.0, 0, 0, 1.0, 0};
    for (int i = 0; i < 7; ++i) x->drawparams[i] = params[i];
    set_rgba(x->drawparams_border, 0.5725490196078431, 0.5725490196078431, 0.5725490196078431, 1.0);
    set_rgba(x->drawparams_fill, 1.0, 1.0, 1.0, 0.0);
    x->boxanimatetime = 200;
    x->presentation = 0;
    x->enablehscroll = x->enablevscroll = 1;
    x->openinpresentation = 0;
    x->toolbarvisible = 1;
    x->toolbarheight = 26;
    x->toolbarid = gensym("");
    // Without a control object the font falls back to Arial at 12; an empty font name from the
    // control object is replaced in the same way, but its size is taken as it comes.
    t_object *control = rux_control();
    x->default_fontname = control ? object_attr_getsym(control, gensym("default_fontname")) : gensym("Arial");
    if (!x->default_fontname || !x->default_fontname->name[0]) x->default_fontname = gensym("Arial");
    x->default_fontsize = control ? object_attr_getfloat(control, gensym("default_fontsize")) : 12;
    x->default_fontface = 0;
    x->globalpatchername = gensym("");
    x->defaultfocusbox = gensym("");
    x->allowmod = 0;
    set_rgba(x->editing_bgcolor, 1, 1, 1, 1);
    set_rgba(x->default_plcolor, 0, 0, 0, 1);
    set_rgba(x->default_sigplcolor, 0.854, 1, 0.514, 1);
    set_rgba(x->default_matrixplcolor, 0.5, 0.9, 0.5, 1);
    set_rgba(x->edit_framecolor, 0.294, 0, 0.509, 0.15);
    x->gridonopen = x->gridsnaponopen = x->imprint = 0;
    x->inletinset = 5.0;
    x->importedfilename = gensym("");
    x->openrect = {0, 0, 0, 0};
    x->fileversion = 1;
    x->temporarymark = 0;
    x->save_frozen_text = 1;
    x->dragging = 0;
    // The id is made once per patcher: reading a document sets the other defaults again but
    // keeps it, so ids stay consecutive and none is left behind in the table.
    if (!x->patcherid) {
        char id[32];
        std::snprintf(id, sizeof(id), "pat-%ld", ++g_nextid);
        x->patcherid = gensym(id);
        if (!g_ids) g_ids = hashtab_new(197);
        // Stored by reference: the table does not own the patcher, so jpatcher_free must take the
        // key out itself.
        hashtab_storeflags(g_ids, x->patcherid, reinterpret_cast<t_object *>(x), ITEM_FLAG_REFERENCE);
    }
}

long jpatcher_count() { return g_instances; }

namespace {

long block_size(void *x) { return static_cast<long>(sysmem_ptrsize(x)); }

// Takes signed changes, +1 at the end of jpatcher_new and -1 at the end of jpatcher_free, and
// publishes both totals each time.
void count(long instances, long bytes) {
    g_instances += instances;
    g_bytes += bytes;
    ruxdebug_setattr(gensym("jpatcher_instances"), "l", g_instances);
    ruxdebug_setattr(gensym("jpatcher_bytecount"), "l", g_bytes);
}

}  // namespace

// Takes either one dictionary or loose atoms in the order x, y, width, height, locked, visible.
// The dictionary form closes its own construction; the atom form returns with "#P" still bound to
// the new patcher and importing set, until jpatcher_closeconstruction is called.
t_jpatcher *jpatcher_new(t_symbol *, long argc, t_atom *argv) {
    auto *x = static_cast<t_jpatcher *>(object_alloc(jpatcher_class()));
    if (!x) return nullptr;
    if (!object_register(gensym("nobox"), symbol_unique(), x)) {
        freeobject(x);
        return nullptr;
    }
    // Both bindings are kept before "#P" is taken over, so a patcher built while another is under
    // construction can hand them back to the outer one.
    x->savedpatcher = static_cast<t_object *>(sym_P()->thing);
    x->savedbox = static_cast<t_object *>(sym_B()->thing);
    sym_P()->thing = x;
    x->legacyfont = reinterpret_cast<t_legacyfont *>(sysmem_newptrclear(sizeof(t_legacyfont)));
    if (x->legacyfont) *x->legacyfont = t_legacyfont{gensym(""), -1, 0, 0};
    x->boxes = linklist_new();
    x->lines = linklist_new();
    x->views = linklist_new();
    x->pvarlisteners = linklist_new();
    // The lists only refer to their items, so dropping a list does not free what is in it.
    // jpatcher_free therefore frees cords and boxes one by one.
    if (x->boxes) linklist_flags(x->boxes, ITEM_FLAG_REFERENCE);
    if (x->lines) linklist_flags(x->lines, ITEM_FLAG_REFERENCE);
    if (x->views) linklist_flags(x->views, ITEM_FLAG_REFERENCE);
    if (x->pvarlisteners) linklist_flags(x->pvarlisteners, ITEM_FLAG_REFERENCE);
    x->nametable = hashtab_new(0);
    if (x->nametable) hashtab_flags(x->nametable, ITEM_FLAG_REFERENCE);
    x->boxids = new std::unordered_map<t_symbol *, t_jbox *>();
    jpatcher_cordindex_new(x);
    x->spatial = nullptr;
    x->redraws = nullptr;
    x->batchorder = 0;
    x->redrawqelem = sysqelem_new(x, jpatcher_runredraws);
    jpatcher_redraws_new(x);
    t_atom self;
    atom_setobj(&self, x);
    x->controller = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("jpatchercontroller"), 1, &self));
    // Has to come before the dictionary or the atoms are read: they override these defaults, and
    // the atom form uses the toolbar height set here.
    jpatcher_setdefaults(x);
    // Copies each entry of the loader's prototype table, with its flags, into this patcher's own
    // obex. The key array from hashtab_getkeys belongs to the caller and is freed below.
    if (t_hashtab *prototype = loader_obexprototype()) {
        long count = 0;
        t_symbol **keys = nullptr;
        if (hashtab_getkeys(prototype, &count, &keys) == RUX_ERR_NONE) {
            for (long i = 0; i < count; ++i) {
                t_object *value = nullptr;
                long flags = 0;
                if (hashtab_lookupflags(prototype, keys[i], &value, &flags) == RUX_ERR_NONE)
                    object_obex_storeflags(x, keys[i], value, flags);
            }
            sysmem_freeptr(keys);
        }
    }

    t_dictionary *d = argc > 0 && argv && atomisdictionary(argv) ? reinterpret_cast<t_dictionary *>(argv[0].a_w.w_obj)
                                                                 : nullptr;
    t_atom_long locked = 1, visible = 0;
    if (d) {
        jpatcher_readattributes(d, x);
        dictionary_getdeflong(d, gensym("visible"), &visible, 0);
        dictionary_getdeflong(d, gensym("locked"), &locked, 1);
        x->presentation = x->openinpresentation;
        x->madefromatoms = 0;
    } else {
        double *rect[4] = {&x->defrect.x, &x->defrect.y, &x->defrect.width, &x->defrect.height};
        // Missing or non-numeric atoms keep the default for their place. With 100 50 400 300 the
        // rectangle becomes {100, 50, 400, 300}, and the toolbar height of 26 added below makes it
        // 326 high.
        for (long i = 0; i < 4 && i < argc; ++i)
            if (argv[i].a_type == A_LONG || argv[i].a_type == A_FLOAT) *rect[i] = atom_getfloat(argv + i);
        if (argc > 4) locked = atom_getlong(argv + 4);
        if (argc > 5) visible = atom_getlong(argv + 5);
        x->presentation = 0;
        x->importing = 1;
        x->madefromatoms = 1;
        x->defrect.height += x->toolbarheight;
    }
    t_object *definer = nullptr;
    // An optional hook stored in the obex, which may well have come from the prototype entries
    // above. In the atom form it is given a null dictionary.
    if (object_obex_lookup(x, gensym("##attributedefiner##"), &definer) == RUX_ERR_NONE && definer)
        object_method(definer, gensym("defineattributes"), x, d);
    // The lock state the document was saved with: views made from now on start in it (the
    // attribute below reaches only the views that already exist).
    x->locked = locked != 0 ? 1 : 0;
    if (visible && jpatcher_showsbyvisible()) jpatcher_vis(x, true);
    object_attr_setlong(x, gensym("locked"), locked);
    object_attr_setlong(x, gensym("presentation"), x->presentation);
    if (d) jpatcher_closeconstruction(x);
    if (t_object *defaults = defaults_get()) object_attach_byptr(x, defaults);
    // Counted last, so the early returns above add nothing to the totals.
    count(1, block_size(x));
    return x;
}

// Ends what jpatcher_new began. The saved bindings go back first, then the patcher is queued for
// its loadbang and becomes the newest. An inner patcher must be closed before the outer one, or
// "#P" is put back to the wrong patcher.
void jpatcher_closeconstruction(t_jpatcher *x) {
    sym_P()->thing = x->savedpatcher;
    sym_B()->thing = x->savedbox;
    x->importing = 0;
    if (x->legacyfont) x->legacyfont->number = -1;
    loadbang_queueobject(reinterpret_cast<t_object *>(x));
    g_newest = x;
}

t_jpatcher *jpatcher_newest() { return g_newest; }
void jpatcher_setnewest(t_jpatcher *x) { g_newest = x; }
bool jpatcher_loadingbpatcher() { return g_loadingbpatcher; }
void jpatcher_setloadingbpatcher(bool on) { g_loadingbpatcher = on; }
// A document's "visible" opens a window only when no bpatcher is being loaded and no WindowsHeld
// object exists.
bool jpatcher_showsbyvisible() { return !g_loadingbpatcher && g_windowsheld == 0; }
WindowsHeld::WindowsHeld() { ++g_windowsheld; }
WindowsHeld::~WindowsHeld() { --g_windowsheld; }

// The freebang pass: subpatchers first, then every box's "freebang" (reaching the [freebang]
// objects inside object boxes). A bang may free boxes of the patcher: those are passed over.
void jpatcher_freebang(t_jpatcher *x) {
    if (x->freebangdone) return;
    // Set before going down into subpatchers, so a patcher reached twice, or from inside itself,
    // is banged once and the recursion ends.
    x->freebangdone = 1;
    // Most subpatchers asked of one box, as the patcher walks ask.
    constexpr long kMostSubpatchers = 4096;
    // A copy of the list, since a bang may take boxes out of the real one. The copied pointers can
    // go stale, which is why each is tested for life before it is used.
    const std::vector<void *> boxes = jpatcher_items(x->boxes);
    for (void *item : boxes) {
        auto *b = static_cast<t_jbox *>(item);
        if (!object_isalive_valid(b)) continue;
        t_object *holder = b->object ? b->object : &b->header;
        // The holder is tested again on each turn because the subpatcher just banged may have
        // freed it.
        for (long index = 0; index < kMostSubpatchers && object_isalive_valid(holder);) {
            auto *sub = static_cast<t_object *>(object_subpatcher(holder, &index, nullptr));
            if (!sub) break;
            if (object_classname(sub) == gensym("jpatcher")) jpatcher_freebang(reinterpret_cast<t_jpatcher *>(sub));
        }
    }
    for (void *item : boxes) {
        auto *b = static_cast<t_jbox *>(item);
        if (object_isalive_valid(b)) jbox_sendevent(b, gensym("freebang"));
    }
}

// Withdraws the patcher from the outside: the loadbang queue, the newest pointer, its associated
// object and its views. The freed flag makes a second call do nothing, so it may run ahead of
// jpatcher_free.
void jpatcher_leave(t_jpatcher *x) {
    if (x->freed) return;
    loadbang_removeobject(&x->ob);
    x->freed = 1;
    if (g_newest == x) g_newest = nullptr;
    if (x->assoc)
        if (t_method pclose = zgetfn(x->assoc, gensym("pclose"))) pclose(x->assoc, x);
    if (x->views) {
        for (long i = 0; i < linklist_getsize(x->views); ++i)
            object_method(linklist_getindex(x->views, i), gensym("patchernotify"), gensym("free"), x);
        // The views were told "free" above and are not freed here; just the list goes.
        linklist_chuck(x->views);
        x->views = nullptr;
    }
}

// The order matters: the freebang pass needs boxes and cords still in place, the views are told
// next, and only then is the content taken apart, cords before boxes.
void jpatcher_free(t_jpatcher *x) {
    // Every cord's connection record is reclaimed together when the patcher is gone.
    WalkRetireBatch retire_batch;
    jpatcher_freebang(x);
    jpatcher_leave(x);
    // The ports go with the patcher, not with the boxes that made them.
    inoutbox_patchergoing(x);
    // The cords leave the list as it is emptied: the patcher is being freed.
    x->freeing = 1;
    jpatcher_spatial_free(x);
    // Cords go first because they point at their two boxes. Each is taken off the list before it
    // is freed, so the list does not hold a dead pointer, and the size is read again each time in
    // case freeing one item changes the list.
    if (x->lines) {
        while (linklist_getsize(x->lines) > 0) {
            void *cord = linklist_getindex(x->lines, 0);
            linklist_chuckindex(x->lines, 0);
            object_free(cord);
        }
        linklist_chuck(x->lines);
        x->lines = nullptr;
    }
    if (x->boxes) {
        while (linklist_getsize(x->boxes) > 0) {
            void *box = linklist_getindex(x->boxes, 0);
            linklist_chuckindex(x->boxes, 0);
            object_free(box);
        }
        linklist_chuck(x->boxes);
        x->boxes = nullptr;
    }
    if (x->nametable) hashtab_chuck(x->nametable);
    x->nametable = nullptr;
    if (x->pvarlisteners) linklist_chuck(x->pvarlisteners);
    x->pvarlisteners = nullptr;
    if (x->controller) object_free(x->controller);
    x->controller = nullptr;
    x->freeing = 0;
    // The collective is shared by reference count, so this gives up one reference and does not
    // free it outright.
    if (x->collective) xpcoll_dereference(reinterpret_cast<t_xpcoll *>(x->collective));
    x->collective = nullptr;
    if (x->boxlisteners) linklist_chuck(x->boxlisteners);
    x->boxlisteners = nullptr;
    // The qelem goes before the redraw state, since its task works on that state.
    if (x->redrawqelem) object_free(x->redrawqelem);
    x->redrawqelem = nullptr;
    jpatcher_redraws_free(x);
    // Needed when construction was never closed. Tested first, so that another patcher being built
    // keeps its binding.
    if (sym_P()->thing == x) sym_P()->thing = nullptr;
    sysmem_freeptr(x->legacyfont);
    x->legacyfont = nullptr;
    jpatcher_forgetglobalname(x);
    // Up to this point jpatcher_findbyid still finds the patcher, even half taken apart. Callers
    // that walk the ids must look at freeing and freed, as jpatcher_postunsaved does.
    if (g_ids && x->patcherid) hashtab_chuckkey(g_ids, x->patcherid);
    jpatcher_filestamp_forget(x);
    if (x->windowmessages) object_free(x->windowmessages);
    x->windowmessages = nullptr;
    if (x->errors) object_free(x->errors);
    x->errors = nullptr;
    if (x->createdboxes) linklist_chuck(x->createdboxes);
    x->createdboxes = nullptr;
    // The field has no type of its own, so the cast is needed for the map's destructor to run.
    delete static_cast<std::unordered_map<t_symbol *, t_jbox *> *>(x->boxids);
    x->boxids = nullptr;
    jpatcher_cordindex_free(x);
    if (t_object *defaults = defaults_get()) object_detach_byptr(x, defaults);
    count(-1, -block_size(x));
}

// Reports each top-level patcher with unsaved changes and returns how many there were. Patchers
// inside another are skipped. It names the file, else the name, else the title, and clears dirty
// so that a second call does not report the same changes again.
long jpatcher_postunsaved() {
    long count = 0;
    t_symbol **ids = nullptr;
    long n = 0;
    if (!g_ids || hashtab_getkeys(g_ids, &n, &ids) != RUX_ERR_NONE) return 0;
    auto named = [](t_symbol *s) { return s && s->name[0] ? s : nullptr; };
    for (long i = 0; i < n; ++i) {
        t_jpatcher *x = jpatcher_findbyid(ids[i]);
        if (!x || !x->dirty || x->freeing || x->freed || jpatcher_getparentpatcher(reinterpret_cast<t_object *>(x)))
            continue;
        t_symbol *name = named(x->filename);
        if (!name) name = named(x->name);
        if (!name) name = named(x->title);
        post("quit: changes to \"%s\" were not saved", name ? name->name : "");
        object_attr_setlong(x, gensym("dirty"), 0);
        ++count;
    }
    sysmem_freeptr(ids);
    return count;
}

t_jpatcher *jpatcher_findbyid(t_symbol *id) {
    t_object *x = nullptr;
    if (!g_ids || !id || hashtab_lookup(g_ids, id, &x) != RUX_ERR_NONE) return nullptr;
    return reinterpret_cast<t_jpatcher *>(x);
}

// A null patcher, a missing map, a null id and an unknown id all give null, so callers need no
// tests of their own.
t_jbox *jpatcher_boxwithid(t_jpatcher *x, t_symbol *id) {
    auto *ids = x ? static_cast<std::unordered_map<t_symbol *, t_jbox *> *>(x->boxids) : nullptr;
    if (!ids || !id) return nullptr;
    auto it = ids->find(id);
    return it == ids->end() ? nullptr : it->second;
}

bool jpatcher_hasboxid(t_jpatcher *x, t_symbol *id) { return jpatcher_boxwithid(x, id) != nullptr; }

// A later box with the same id replaces the earlier one in the map; null and empty ids are not
// entered.
void jpatcher_addboxid(t_jpatcher *x, t_symbol *id, t_jbox *box) {
    if (auto *ids = x ? static_cast<std::unordered_map<t_symbol *, t_jbox *> *>(x->boxids) : nullptr)
        if (id && id->name[0]) (*ids)[id] = box;
}

// n is the number of boxes still to come, on top of those already entered; reserving once saves
// rehashing while many are added.
void jpatcher_reserveboxids(t_jpatcher *x, long n) {
    if (auto *ids = x ? static_cast<std::unordered_map<t_symbol *, t_jbox *> *>(x->boxids) : nullptr)
        if (n > 0) ids->reserve(ids->size() + static_cast<size_t>(n));
}

void jpatcher_removeboxid(t_jpatcher *x, t_symbol *id, t_jbox *box) {
    auto *ids = x ? static_cast<std::unordered_map<t_symbol *, t_jbox *> *>(x->boxids) : nullptr;
    if (!ids || !id) return;
    auto it = ids->find(id);
    // Erased only if the id still belongs to this box. If A had "obj-3" and B took it over,
    // removing A leaves B's entry in place.
    if (it != ids->end() && it->second == box) ids->erase(it);
}

// Skips numbers already taken: with the counter at 1 and "obj-1" and "obj-2" in use it returns
// "obj-3" and leaves the counter at 4. The id is not entered in the map here; that is up to
// jpatcher_addboxid.
t_symbol *jpatcher_newboxid(t_jpatcher *x) {
    for (;;) {
        char id[32];
        std::snprintf(id, sizeof(id), "obj-%ld", static_cast<long>(x->nextboxnumber++));
        t_symbol *s = gensym(id);
        if (!jpatcher_hasboxid(x, s)) return s;
    }
}

}  // namespace rux
