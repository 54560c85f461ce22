// Making and freeing patchers: the defaults, the process-wide patcher ids "pat-%ld", the
// current patcher ("#P") while one is built, and the ids of boxes.
#include <cstdio>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_dictionary.h"
#include "rux_loadbang.h"
#include "rux_notify.h"
#include "rux_symbol.h"
#include "rux_object.h"
#include "rux_oldclass.h"
#include "rux_sysmem.h"
#include "app/ruxdebug.h"
#include "kernel/object_internal.h"
#include "patcher/jpatcher.h"
#include "patcher/jpatcher_notify.h"
#include "system/preferences.h"

namespace rux {

namespace {

// Every patcher by its id; the number behind the next id.
t_hashtab *g_ids = nullptr;
// Raised before use, so the first patcher is pat-1. Freeing a patcher does not lower it, so an id
// is not given out again in the same process.
long g_nextid = 0;
long g_instances = 0;
long g_bytes = 0;

t_symbol *sym_P() { return gensym("#P"); }
t_symbol *sym_B() { return gensym("#B"); }

void set_rgba(t_jrgba &c, double r, double g, double b, double a) { c = {r, g, b, a}; }

// Sets plain values and symbols only. The lists, the name table and the legacy font are made by
// jpatcher_new, so running this again does not lose them.
void setdefaults(t_jpatcher *x) {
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
    t_object *control = rux_control();
    x->default_fontname = control ? object_attr_getsym(control, gensym("default_fontname")) : gensym("Arial");
    // An absent or empty font name from the control object also ends up as Arial.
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
        // The table only refers to the patcher and does not own it, so jpatcher_free has to take
        // the entry out again.
        hashtab_storeflags(g_ids, x->patcherid, reinterpret_cast<t_object *>(x), ITEM_FLAG_REFERENCE);
    }
}

long block_size(void *x) { return static_cast<long>(sysmem_ptrsize(x)); }

// Takes signed changes, so making a patcher passes 1 and its size, and freeing one passes both
// negated. The new totals are published each time.
void count(long instances, long bytes) {
    g_instances += instances;
    g_bytes += bytes;
    ruxdebug_setattr(gensym("jpatcher_instances"), "l", g_instances);
    ruxdebug_setattr(gensym("jpatcher_bytecount"), "l", g_bytes);
}

}  // namespace

// Builds a patcher either from a dictionary in the first atom or from plain atoms in the order x,
// y, width, height, locked. The two forms also differ at the end: the first gives "#P" back before
// returning, while the second leaves the new patcher there.
t_jpatcher *jpatcher_new(t_symbol *, long argc, t_atom *argv) {
    auto *x = static_cast<t_jpatcher *>(object_alloc(jpatcher_class()));
    if (!x) return nullptr;
    if (!object_register(gensym("nobox"), symbol_unique(), x)) {
        freeobject(x);
        return nullptr;
    }
    // What was current is kept in the patcher itself, so a patcher made while another is being
    // built can put the outer one back afterwards.
    x->savedpatcher = static_cast<t_object *>(sym_P()->thing);
    x->savedbox = static_cast<t_object *>(sym_B()->thing);
    sym_P()->thing = x;
    x->legacyfont = reinterpret_cast<t_legacyfont *>(sysmem_newptrclear(sizeof(t_legacyfont)));
    if (x->legacyfont) *x->legacyfont = t_legacyfont{gensym(""), -1, 0, 0};
    x->boxes = linklist_new();
    x->lines = linklist_new();
    x->views = linklist_new();
    x->pvarlisteners = linklist_new();
    // Views and listeners belong to others, so their lists hold references. The lists of boxes and
    // lines get no such flag.
    if (x->views) linklist_flags(x->views, ITEM_FLAG_REFERENCE);
    if (x->pvarlisteners) linklist_flags(x->pvarlisteners, ITEM_FLAG_REFERENCE);
    x->nametable = hashtab_new(0);
    if (x->nametable) hashtab_flags(x->nametable, ITEM_FLAG_REFERENCE);
    setdefaults(x);

    // The type is tested before the object pointer is used, since a number in the first atom
    // belongs to the other form.
    const bool fromdictionary = argc > 0 && argv && argv[0].a_type == A_OBJ &&
                                object_classname(argv[0].a_w.w_obj) == gensym("dictionary");
    t_atom_long locked = 1;
    if (fromdictionary) {
        // The patcher entry's attributes; reading its boxes and cords comes with the reader.
        auto *d = reinterpret_cast<t_dictionary *>(argv[0].a_w.w_obj);
        // A dictionary without a "locked" entry gives a locked patcher.
        dictionary_getdeflong(d, gensym("locked"), &locked, 1);
        x->presentation = x->openinpresentation;
        x->madefromatoms = 0;
    } else {
        double *rect[4] = {&x->defrect.x, &x->defrect.y, &x->defrect.width, &x->defrect.height};
        // A missing or non-numeric atom leaves the default for its place, so with no atoms at all
        // the rectangle stays 0, 0, 640, 480 up to this point.
        for (long i = 0; i < 4 && i < argc; ++i)
            if (argv[i].a_type == A_LONG || argv[i].a_type == A_FLOAT) *rect[i] = atom_getfloat(argv + i);
        if (argc > 4) locked = atom_getlong(argv + 4);
        x->presentation = 0;
        x->importing = 1;
        x->madefromatoms = 1;
        // The height given is that of the content, so the toolbar is added: 300 becomes 326 with
        // the default toolbar height of 26.
        x->defrect.height += x->toolbarheight;
    }
    // Set as attributes after both branches, so each kind of patcher takes the same way to its
    // locked and presentation state.
    object_attr_setlong(x, gensym("locked"), locked);
    object_attr_setlong(x, gensym("presentation"), x->presentation);
    if (fromdictionary) {
        // The construction closes at once; a patcher made from atoms stays current until "pop".
        sym_P()->thing = x->savedpatcher;
        sym_B()->thing = x->savedbox;
        x->importing = 0;
        if (x->legacyfont) x->legacyfont->number = -1;
    }
    count(1, block_size(x));
    return x;
}

// Takes the patcher apart in a fixed order: whoever depends on it is told first, while boxes and
// cords still exist, then the cords go, then the boxes they joined, and last the tables and the
// id. Pointers are cleared once their target is gone, so code called during later steps finds null
// and not a dead list.
void jpatcher_free(t_jpatcher *x) {
    loadbang_removeobject(&x->ob);
    x->freed = 1;
    if (x->assoc) object_method(x->assoc, gensym("pclose"), x);
    if (x->views) {
        for (long i = 0; i < linklist_getsize(x->views); ++i)
            object_method(linklist_getindex(x->views, i), gensym("patchernotify"), gensym("free"), x);
        // Lets go of the list but not of the views in it, which the patcher does not own.
        linklist_chuck(x->views);
        x->views = nullptr;
    }
    if (x->lines) {
        object_free(x->lines);
        x->lines = nullptr;
    }
    // This mark is up only while the boxes, name table and listeners are taken down, unlike
    // x->freed, which stays set from the start.
    x->freeing = 1;
    if (x->boxes) {
        // Takes the first box each time and asks for the size again, so the loop still holds if
        // freeing one box removes others. The box leaves the list before it is freed, so a walk
        // over the list meanwhile cannot meet it.
        while (linklist_getsize(x->boxes) > 0) {
            void *box = linklist_getindex(x->boxes, 0);
            linklist_chuckindex(x->boxes, 0);
            object_free(box);
        }
        object_free(x->boxes);
        x->boxes = nullptr;
    }
    if (x->nametable) hashtab_chuck(x->nametable);
    x->nametable = nullptr;
    if (x->pvarlisteners) linklist_chuck(x->pvarlisteners);
    x->pvarlisteners = nullptr;
    x->freeing = 0;
    // Cleared only if this patcher is still the current one, so that another patcher under
    // construction keeps its place.
    if (sym_P()->thing == x) sym_P()->thing = nullptr;
    sysmem_freeptr(x->legacyfont);
    x->legacyfont = nullptr;
    jpatcher_forgetglobalname(x);
    // From here on jpatcher_findbyid no longer gives out this patcher.
    if (g_ids && x->patcherid) hashtab_chuckkey(g_ids, x->patcherid);
    if (x->createdboxes) linklist_chuck(x->createdboxes);
    x->createdboxes = nullptr;
    // The size is read from the block itself, so this has to run while the memory of x still
    // exists.
    count(-1, -block_size(x));
}

t_jpatcher *jpatcher_findbyid(t_symbol *id) {
    t_object *x = nullptr;
    if (!g_ids || !id || hashtab_lookup(g_ids, id, &x) != RUX_ERR_NONE) return nullptr;
    return reinterpret_cast<t_jpatcher *>(x);
}

// Compares symbol pointers, which works because gensym gives one symbol for equal text. It looks
// only at this patcher's own boxes, so the same id may occur in a subpatcher.
bool jpatcher_hasboxid(t_jpatcher *x, t_symbol *id) {
    for (long i = 0; x->boxes && i < linklist_getsize(x->boxes); ++i)
        if (object_attr_getsym(linklist_getindex(x->boxes, i), gensym("id")) == id) return true;
    return false;
}

// The counter moves on even past a number in use. With nextboxnumber at 1 and boxes obj-1 and
// obj-2 present, the result is obj-3 and the counter ends at 4. The next call therefore gives a
// different id even if no box has taken this one yet.
t_symbol *jpatcher_newboxid(t_jpatcher *x) {
    for (;;) {
        char id[32];
        std::snprintf(id, sizeof(id), "obj-%ld", static_cast<long>(x->nextboxnumber++));
        t_symbol *s = gensym(id);
        if (!jpatcher_hasboxid(x, s)) return s;
    }
}

}  // namespace rux
