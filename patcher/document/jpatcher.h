// The patcher: the document object that owns the boxes of one patcher in z-order, its patch
// cords and its views, and carries the document's attributes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "rux_dictionary.h"
#include "rux_hashtab.h"
#include "rux_jgraphics.h"
#include "rux_linklist.h"
#include "rux_jbox.h"
#include "rux_object.h"

namespace rux {

// The legacy default font of older patcher text.
struct t_legacyfont {
    t_symbol *name;
    int16_t number;  // -1: none
    double size;
    int32_t unused;
};

struct t_jpatcher {
    t_object ob;
    void *obex;
    t_linklist *boxes;   // back to front: a new box goes to the head
    t_linklist *lines;
    t_linklist *views;
    t_object *box;       // the box that holds this patcher, null at the top
    int32_t loadbangserial;
    t_object *nextloadbang;
    t_rect defrect;
    t_symbol *title;
    t_symbol *name;
    t_symbol *filename;
    int32_t path;
    int32_t nextboxnumber;  // for box ids "obj-%ld"
    t_jrgba bgcolor;
    t_object *controller;
    t_object *redrawqelem;
    t_hashtab *nametable;
    t_dictionary *idmap;
    t_linklist *createdboxes;
    t_object *savedpatcher;
    t_object *savedbox;
    t_object *lastbox;
    t_legacyfont *legacyfont;
    t_object *lastcord;
    int32_t hidenewobjects;
    int32_t linecount;
    t_pt pasteoffset;
    t_object *windowmessages;
    char freeing;
    char locked;
    char dirty;
    char noedit;
    char cansave;
    char bglocked;
    char compiled;
    char freed;
    t_object *assoc;
    double gridsize[2];
    double scale;
    double fontscale;
    double inlettargetwidth;
    double inletscaleratio;
    double ioextra;
    t_jrgba locked_iocolor;
    t_jrgba unlocked_iocolor;
    // The values every box's drawing parameters start from.
    double drawparams[7];
    t_jrgba drawparams_border;
    t_jrgba drawparams_fill;
    int32_t boxanimatetime;
    char presentation;
    char freebangdone;
    char windowexec;
    char windowbusy;
    char enablehscroll;
    char enablevscroll;
    char openinpresentation;
    char toolbarvisible;
    int32_t toolbarheight;
    t_symbol *toolbarid;
    t_symbol *default_fontname;
    double default_fontsize;
    int32_t default_fontface;
    char viewdragging;
    t_symbol *globalpatchername;
    t_symbol *patcherid;  // "pat-%ld", unique in the process
    t_object *collective;
    t_linklist *pvarlisteners;
    t_symbol *defaultfocusbox;
    char allowmod;
    t_jrgba editing_bgcolor;
    t_jrgba default_plcolor;
    char gridonopen;
    char gridsnaponopen;
    char imprint;
    char importing;
    char madefromatoms;
    char savingdefault;
    char visited;
    double inletinset;
    t_jrgba default_sigplcolor;
    t_jrgba default_matrixplcolor;
    t_symbol *importedfilename;
    t_object *errors;
    t_object *saveview;
    t_jrgba edit_framecolor;
    t_rect openrect;
    t_linklist *boxlisteners;
    int32_t fileversion;
    int32_t temporarymark;
    char save_frozen_text;
    char dragging;
    void *boxids;  // box id to box, so that id checks and the cords' lookups take constant time
    void *cordindex;  // the cords touching each box (jpatcher_cordindex.h)
    void *spatial;    // the boxes by place, made on the first hit test (jpatcher_spatial.h)
    void *redraws;    // the boxes that asked for a redraw (jpatcher_redraws.h)
    char batchorder;  // set while many boxes change layer at once: the list is reordered once after
};

// The items of a list (boxes, cords, views) in list order, taken in one walk (stepping by index
// walks from the head at every step, which makes a pass over a large patcher quadratic).
template <typename T> void jpatcher_items_into(t_linklist *list, std::vector<T *> &items) {
    items.resize(list ? static_cast<size_t>(linklist_getsize(list)) : 0);
    if (!items.empty())
        items.resize(static_cast<size_t>(std::max(
            0L, linklist_makearray(list, reinterpret_cast<void **>(items.data()), static_cast<long>(items.size())))));
}
template <typename T = void> std::vector<T *> jpatcher_items(t_linklist *list) {
    std::vector<T *> items;
    jpatcher_items_into(list, items);
    return items;
}

// The items of a list in list order, in a buffer the calling thread keeps between passes: a pass
// that runs at every tick over a large patcher then allocates (and touches fresh pages) only when
// the list has grown. A pass begun inside another gets a buffer of its own.
template <typename T> class ItemsPass {
public:
    explicit ItemsPass(t_linklist *list) {
        items_.swap(kept());
        jpatcher_items_into(list, items_);
    }
    ~ItemsPass() {
        items_.clear();
        if (items_.capacity() > kept().capacity()) items_.swap(kept());
    }
    ItemsPass(const ItemsPass &) = delete;
    ItemsPass &operator=(const ItemsPass &) = delete;
    typename std::vector<T *>::const_iterator begin() const { return items_.begin(); }
    typename std::vector<T *>::const_iterator end() const { return items_.end(); }

private:
    static std::vector<T *> &kept() {
        static thread_local std::vector<T *> buffer;
        return buffer;
    }
    std::vector<T *> items_;
};

// Registers the class "jpatcher" in "nobox" (once).
void jpatcher_initclass();
t_class *jpatcher_class();

// The class constructor (whole argument list): one dictionary atom (the "patcher" entry of a
// document), or up to six atoms x, y, width, height, locked (1), visible (0). The patcher is
// registered under a unique name and gets the next "pat-%ld" id. Null when it cannot be made.
t_jpatcher *jpatcher_new(t_symbol *s, long argc, t_atom *argv);
void jpatcher_free(t_jpatcher *x);
// The first step of the free: the patcher leaves the loadbang queue and its owner, and its views
// go (their windows close); it counts as freed from then on. Its boxes and cords stay. Once only.
void jpatcher_leave(t_jpatcher *x);
// A patcher's event ("loadbang", "freebang") to one of its boxes: the box's own method of that
// name, else that of the object the box holds (an object box's [loadbang], [freebang]).
void jbox_sendevent(t_jbox *b, t_symbol *event);
// Patchers of the class freed while an object within them runs a method wait for it.
void jpatcher_waitforbusy(t_class *c);

// The patcher registered under the id, or null.
t_jpatcher *jpatcher_findbyid(t_symbol *id);
// Whether a box of the patcher has the id; the box, or null.
bool jpatcher_hasboxid(t_jpatcher *x, t_symbol *id);
t_jbox *jpatcher_boxwithid(t_jpatcher *x, t_symbol *id);
// The box index follows the boxes' ids (the box header calls these).
void jpatcher_addboxid(t_jpatcher *x, t_symbol *id, t_jbox *box);
// Room in the id index for n more boxes (a read that knows how many it makes).
void jpatcher_reserveboxids(t_jpatcher *x, long n);
void jpatcher_removeboxid(t_jpatcher *x, t_symbol *id, t_jbox *box);
// A new box id of the patcher: "obj-" and its next number no box holds yet.
t_symbol *jpatcher_newboxid(t_jpatcher *x);

// The values of a new patcher (a patcher keeps the id it was given first).
void jpatcher_setdefaults(t_jpatcher *x);
// Patchers alive now.
long jpatcher_count();
// Posts, for every top-level patcher with unsaved changes, that its changes were not saved, and
// lets the changes go so that nothing asks about them again (a program that quits without
// asking: without a display, or on a quit signal); answers how many there were.
long jpatcher_postunsaved();
// Reading a patcher entry: its attributes, then its contents (boxes, then cords).
t_rux_err jpatcher_readattributes(t_dictionary *d, t_jpatcher *x);
long jpatcher_readcontents(t_jpatcher *x, t_dictionary *d);
// A patcher entry that nothing reads again once it is read (a document's, freed after the
// load): its box and cord entries are freed one by one as they are made into boxes and cords,
// so that the memory of the read document is taken again by what is built from it. Null: none.
void jpatcher_consumable(t_dictionary *patcher_entry);
// "newobject": a box from a box dictionary (or an entry {"box": ...}); 0 with the box in *rv, or
// an error code. Other atoms are sent to the patcher as a message (a legacy box line).
long jpatcher_newobject(t_jpatcher *x, t_symbol *s, long ac, t_atom *av, t_atom *rv);
// "newpatchline": a cord from an entry {"patchline": ...}; the cord (or null) in *rv.
long jpatcher_newpatchline(t_jpatcher *x, t_symbol *s, long ac, t_atom *av, t_atom *rv);
// A cord through "newpatchline" for every entry dictionary of a list (the bpatcher).
void jpatcher_newpatchlines(t_jpatcher *x, long ac, t_atom *av);
// The placeholder box of a class that cannot be made: a copy of the box dictionary (or an empty
// one) with "#P" and "realclass"; "%s: no such object" is posted on it.
t_jbox *jpatcher_placeholder(t_jpatcher *x, t_dictionary *boxdict, t_symbol *classname);
// Moves a new box by the patcher's paste offset.
void jpatcher_applypasteoffset(t_jpatcher *x, t_jbox *box);
// A new box becomes the last box, joins the created boxes and is hidden when new objects are.
void jpatcher_boxmade(t_jpatcher *x, t_jbox *box);
// Frees every cord whose source or destination is the box.
void jpatcher_freelinesof(t_jpatcher *x, t_object *box);
// The show operation: makes the first view when there is none, replays the queued window
// messages, moves views back onto a display when asked, and tells the views "vis".
void jpatcher_vis(t_jpatcher *x, bool checkoffdisplay);
// The newest patcher made from a dictionary or closed by "pop".
t_jpatcher *jpatcher_newest();
void jpatcher_setnewest(t_jpatcher *x);
// Set by the bpatcher while it loads its patcher: no patcher shows itself meanwhile.
bool jpatcher_loadingbpatcher();
void jpatcher_setloadingbpatcher(bool on);
// Whether a patcher made now from a file dictionary shows itself when its "visible" says so: not
// while a bpatcher loads, nor while windows are held.
bool jpatcher_showsbyvisible();
// While one lives, patchers are made again in place of others (a box loaded anew from its file,
// a box an undo or redo makes again): the windows shown are the ones shown before, whatever a
// file written with a subpatcher's window open says.
struct WindowsHeld {
    WindowsHeld();
    ~WindowsHeld();
    WindowsHeld(const WindowsHeld &) = delete;
    WindowsHeld &operator=(const WindowsHeld &) = delete;
};
// Closes the construction of a patcher: "#P" and "#B" back, queued for loadbang.
void jpatcher_closeconstruction(t_jpatcher *x);

// The views' box notification: each view hears "boxnotify" with the name and the box, and the
// patcher keeps its tables in step (scripting names, freed boxes).
void jpatcher_boxnotify(t_jpatcher *x, t_symbol *name, t_object *box);

}  // namespace rux
