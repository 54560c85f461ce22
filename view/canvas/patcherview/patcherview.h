// The patcher view: one view of one patcher, between the patcher model and a window container.
// It owns the editing canvas (PatcherComponent), the frame that holds it in a document window,
// its container, and the find state. The record is allocated zeroed by the kernel; what C++
// needs beyond plain fields lives in `extras`.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "rux_atom.h"
#include "rux_jgraphics.h"
#include "rux_object.h"
#include "rux_qelem.h"
#include "rux_types.h"
#include "patcher/document/jpatcher.h"

namespace juce {
class Component;
}
class PatcherComponent;
class PatcherFrameComponent;

namespace rux {

// What the view keeps beside its record: components its boxes hand it while the canvas has no
// view for them, the find text and labels, kept tinges, and the record of what it heard (a test
// aid that costs one line per notification).
struct PatcherViewExtras {
    std::map<t_object *, std::unique_ptr<juce::Component>> contained;
    std::vector<std::string> heard;
    std::vector<void *> keptTinges;
    std::string findtext;
    long findflags = 0xffff;
    std::string findresult1;
    std::string findresult2;
    long findupdates = 0;
};

struct t_patcherview {
    t_object ob;
    void *obex;
    t_jpatcher *patcher;
    t_object *owner;
    int32_t ownsowner;
    t_object *container;
    PatcherComponent *patchercomponent;
    PatcherFrameComponent *frame;
    t_object *aux1;
    t_jgraphics *jgraphics;
    t_symbol *title;
    char visible;
    char locked;
    char unlockedinteraction;
    char presentation;
    char enablehscroll;
    char enablevscroll;
    char skipactivation;
    char listwindow;
    char noclosebang;
    char grid;
    char gridsnap;
    char toolbarvisible;
    char active;
    char closing;
    t_symbol *toolbarid;
    int32_t toolbarheight;
    t_object *aux2;
    t_object *findmaster;
    t_qelem *findqelem;
    char findbarshown;
    int32_t findcount;
    t_atom *findresults;
    int32_t subfindcount;
    t_atom *subfindresults;
    int32_t currentfind;
    double minimumviewspan[4];
    PatcherViewExtras *extras;
};

// A method's answer as the pointer-sized word the kernel hands back.
inline void *patcherview_answer(long v) { return reinterpret_cast<void *>(static_cast<intptr_t>(v)); }

// Registers "patcherview" in "nobox" (once).
void patcherview_initclass();
// The record of a "patcherview", or null for anything else.
t_patcherview *patcherview_cast(void *x);
// The view's patcher, unless it is on its way out (then it is told nothing).
t_jpatcher *patcherview_livepatcher(t_patcherview *x);

// Showing and hiding.
void patcherview_show(t_patcherview *x, bool front);
void patcherview_hide(t_patcherview *x);
// Announces an attribute of the view as modified.
void patcherview_attrmodified(t_patcherview *x, const char *name);
// The attributes of the view (patcherview_attrs.cpp).
void patcherview_addattrs(t_class *c);
// "rect" as the view reads it: the owner's, the container's less the toolbar, else "defrect".
t_rect patcherview_getrect(t_patcherview *x);
// The toolbar's height when it shows (0 without a frame).
double patcherview_toolbarheight(t_patcherview *x);
// The notification methods (patcherview_notify.cpp).
void patcherview_addnotifymethods(t_class *c);
// The find: its qelem function and methods (patcherview_find.cpp).
void patcherview_find_run(t_patcherview *x);
void patcherview_find_clear(t_patcherview *x);
void patcherview_addfindmethods(t_class *c);
// The window, component and file services (patcherview_services.cpp).
void patcherview_addservices(t_class *c);
// Images of the patcher and of single boxes (patcherview_images.cpp).
void patcherview_addimagemethods(t_class *c);
// Text editing of boxes by message (patcherview_boxedit.cpp).
void patcherview_addboxeditmethods(t_class *c);
// Runs a command for the view: the owner's method of that name first, whose non-zero long
// answer in *rv stops there, else the command registered on the class; 0 when none runs.
void *patcherview_dispatchcommand(t_patcherview *x, t_symbol *s, long ac, t_atom *av, t_atom *rv);
// "command" and "anything" by message (patcherview_dispatch.cpp).
void patcherview_adddispatch(t_class *c);
// The editing commands with their enablers, "updatecommand" and "objectpalette".
void patcherview_addcommands(t_class *c);
// The commands of the menus beyond the clipboard and "popupmenu" (patcherview_menucommands.cpp).
void patcherview_addmenucommands(t_class *c);
// The text or check mark of the menu items of one of the view's commands, as the view now is:
// "Undo" and "Redo" named after the step they would take, "edit" checked while unlocked,
// "presentation" checked in the presentation display.
void patcherview_menustate(t_patcherview *x, t_symbol *command);
// "saveto" (file name, path id, flag): the view's patcher written to the file (view/patcherview_saveto.cpp).
void patcherview_saveto_addmethod(t_class *c);
// "doexportimage" (file name or null, format, x, y, width, height): the view's picture, or the
// rectangle's, written as a PNG (format 0) or JPEG (1) file (patcherview_exportimage.cpp).
void patcherview_exportimage_addmethod(t_class *c);
// Records a line of what the view heard (test aid), only while recording is on: the test
// programs turn it on; the program never does, so notifications build no lines there.
void patcherview_record(t_patcherview *x, const std::string &line);
void patcherview_setrecording(bool on);
bool patcherview_recording();

// Test aids: what the view heard, in order ("patchernotify <event>", "boxnotify <event>",
// "linenotify <event>", "window <atoms>", "tinge <box ids>", "fadetinge"), null for an object
// that is no "patcherview"; how often its find ran; its graphics-context field.
const std::vector<std::string> *patcherview_heard(t_object *view);
long patcherview_findupdates(t_object *view);
t_jgraphics **patcherview_jgraphics_slot(t_object *view);
// The view's container, or null.
t_object *patcherview_getholder(t_object *view);

}  // namespace rux
