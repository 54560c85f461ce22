// The control object's message handlers, by theme. The class enters them in its own order
// (rux_control.cpp); messages without a handler of their own are accepted and do nothing.
#pragma once

#include <vector>

#include "rux_types.h"
#include "rux_object.h"
#include "rux_sysmenu.h"

namespace rux {
namespace ctl {

// Accepted and doing nothing, whatever the arguments.
void *accept(t_object *x);

// ---- windows and documents (rux_control_windows.cpp) ----
// "newpatcher", "newjpatcher": a new untitled patcher, unlocked, in a window of its own.
void *newpatcher(t_object *x, t_symbol *s, long ac, t_atom *av);
// "open", "jopen": the open dialog; the chosen document opens in a window (a collective opens
// as one). Cancelling does nothing.
void *open(t_object *x, t_symbol *s, long ac, t_atom *av);
void *ruxwindow(t_object *x, t_symbol *s, long ac, t_atom *av);
void *preferences(t_object *x, t_symbol *s, long ac, t_atom *av);
// "favoritefont" (name): the name joins the font panel's favourite fonts.
void *favoritefont(t_object *x, t_symbol *name);
void *closeall(t_object *x, t_symbol *s, long ac, t_atom *av);
void *refresh(t_object *x);
// "about": the About window.
void *about(t_object *x, t_symbol *s, long ac, t_atom *av);
// "newtext", "runtime_newtext": a new text editor window titled "Untitled" and the count of
// text windows made so far.
void *newtext(t_object *x, t_symbol *s, long ac, t_atom *av);
// "openastext": a file chosen in the open dialog opens in a text editor window.
void *openastext(t_object *x, t_symbol *s, long ac, t_atom *av);
// "showwiretaps": the Watchpoints window.
void *showwiretaps(t_object *x, t_symbol *s, long ac, t_atom *av);
// "midisetup": the MIDI setup window, made on first use and kept, to the front.
void *midisetup(t_object *x, t_symbol *s, long ac, t_atom *av);
// "minimizeall", "restoreall": every visible document window minimised, frontmost first, or
// restored, backmost first.
void *minimizeall(t_object *x, t_symbol *s, long ac, t_atom *av);
void *restoreall(t_object *x, t_symbol *s, long ac, t_atom *av);
// The visible document windows from the frontmost (or the backmost) along the window order, at
// most as many as there are top-level windows.
std::vector<t_object *> visiblewindows(bool frontfirst);
// "bringalltofront": the program's windows above all others, in their order.
void *bringalltofront(t_object *x, t_symbol *s, long ac, t_atom *av);

// ---- patchers opened by name (rux_control_openfile.cpp) ----
// "openfile" (name, file): the patcher file loaded, fronted and bound to the name, unless the
// name is bound already, the file is not found or its name is longer than 2,047 characters.
void *openfile(t_object *x, t_symbol *name, t_symbol *file);
// "openfilefront" (name, file): the patcher opened under the name shown, else opened as by
// "openfile" and kept under the name until it is freed (the name itself stays unbound).
void *openfilefront(t_object *x, t_symbol *name, t_symbol *file);
// The control object's notifications: a patcher of "openfilefront" that is freed leaves the table.
void *notify(t_object *x, t_symbol *s, t_symbol *message, void *sender, void *data);
// "closefile" (name): the patcher bound to the name closed without asking to save, the name
// unbound.
void *closefile(t_object *x, t_symbol *name);
// "tinge", "showtinge" (name, box names ...): the named boxes of the patcher opened under the
// name by "openfilefront" (at most 256) highlighted in its view, which comes to the front.
void *tinge(t_object *x, t_symbol *s, long ac, t_atom *av);
void *showtinge(t_object *x, t_symbol *s, long ac, t_atom *av);
// "exportimage" (name, [file], [format], [x y width height]): the view of the patcher bound to
// the name writes its picture.
void *exportimage(t_object *x, t_symbol *s, long ac, t_atom *av);
// "makeamp" ([kind], [file]): the device file of a patcher file (rux_control_makeamp.cpp).
void *makeamp(t_object *x, t_symbol *s, long ac, t_atom *av);

// ---- scheduling, timing and quitting (rux_control_sched.cpp, rux_control_quit.cpp) ----
void *set(t_object *x, double time);
void *preempt(t_object *x, long on);
void *checkpreempt(t_object *x, t_symbol *receiver);
void *interval(t_object *x, double ms);
void *sendinterval(t_object *x, t_symbol *receiver);
void *setsleep(t_object *x, long ms);
void *getsleep(t_object *x, t_symbol *receiver);
void *seteventinterval(t_object *x, long ms);
void *geteventinterval(t_object *x, t_symbol *receiver);
void *setslop(t_object *x, double ms);
void *getslop(t_object *x, t_symbol *receiver);
void *setpollthrottle(t_object *x, long n);
void *getpollthrottle(t_object *x, t_symbol *receiver);
void *setqueuethrottle(t_object *x, long n);
void *getqueuethrottle(t_object *x, t_symbol *receiver);
void *refreshrate(t_object *x, double hz);
void *getrefreshrate(t_object *x, t_symbol *receiver);
void *enablerefresh(t_object *x, long on);
void *getenablerefresh(t_object *x, t_symbol *receiver);
void *takedump(t_object *x);
void *resume(t_object *x, t_symbol *s, long ac, t_atom *av);
void *clean(t_object *x);
void *quit(t_object *x, t_symbol *s, long ac, t_atom *av);
void *quitnow(t_object *x, t_symbol *s, long ac, t_atom *av);

// ---- paths, formats, kinds, lookup switches, console and diagnostics (rux_control_messages.cpp) ----
void *setsearchpath(t_object *x, t_symbol *s, long ac, t_atom *av);
void *setsearchpath_nonrecursive(t_object *x, t_symbol *s, long ac, t_atom *av);
void *sethelppath(t_object *x, t_symbol *folder);
void *sendapppath(t_object *x, t_symbol *receiver);
void *pathtest(t_object *x, t_symbol *name, long flag);
void *paths(t_object *x);
void *fileformat(t_object *x, t_symbol *s, long ac, t_atom *av);
void *formats(t_object *x);
void *definekind(t_object *x, t_symbol *s, long ac, t_atom *av);
void *dumpkinds(t_object *x);
void *searchformissingfiles(t_object *x, long on);
void *useslowbutcompletesearching(t_object *x, long on);
void *usesearchpath(t_object *x, long on);
void *dumpxpcolls(t_object *x, long on);
void *cantclosetoplevelpatchers(t_object *x, long on);
void *setmirrortoconsole(t_object *x, long on);
void *debug(t_object *x, long on);
void *size(t_object *x);
void *counter(t_object *x);
void *reset(t_object *x);
void *within_freeobject(t_object *x);

// ---- diagnostics and system queries (rux_control_diag.cpp) ----
void *getversion(t_object *x, t_symbol *receiver);
void *system(t_object *x, t_symbol *s, long ac, t_atom *av);
void *getsystem(t_object *x, t_symbol *receiver);
void *runtime(t_object *x, t_symbol *s, long ac, t_atom *av);
void *getruntime(t_object *x, t_symbol *receiver);
// "goto" (month, day, year): the seconds of that day's midnight, posted in hexadecimal.
void *goto_date(t_object *x, long month, long day, long year);
// "externs": the classes loaded from externals, each as its folder and name, or as installed
// from a collective.
void *externs(t_object *x);
void *portenforce(t_object *x, long unused);
void *printsymvalue(t_object *x, t_symbol *s);
void *midilist(t_object *x);
// "dspstatus": the audio engine's status, when it can be loaded.
void *dspstatus(t_object *x, t_symbol *s, long ac, t_atom *av);
void *test2floats(t_object *x, double f1, double f2);
void *test3floats(t_object *x, double f1, double f2, double f3);
void *test4floats(t_object *x, double f1, double f2, double f3, double f4);
void *test5floats(t_object *x, double f1, double f2, double f3, double f4, double f5);
// "testdialog" (title, text): the text dialog, its result and text posted.
void *testdialog(t_object *x, t_symbol *title, t_symbol *text);
// "debugbreak": a trap, only while a debugger is attached to the program.
void *debugbreak(t_object *x);
bool debugger_attached();
void *usecontext(t_object *x, long on);

// ---- documentation and help texts (rux_control_doc.cpp) ----
void *getpattr_separator(t_object *x);
// "definecommand" (name, context, selector, arguments ...): stores the command under the context
// and the name as an atom block (argument count after the selector, 0, selector, arguments).
void *definecommand(t_object *x, t_symbol *s, long ac, t_atom *av);
// "lookupcommand" (name, context): the stored block as an object atom, else the empty symbol.
void *lookupcommand(t_object *x, t_symbol *s, long ac, t_atom *av, t_atom *rv);
// The key commands the program starts with: "n" in a patcher makes an object box under the
// mouse ("newobject" to the patcher's view). Settings and patchers may define others over them.
void definedefaultcommands(t_object *x);
// Forgets every key command (tests): back to the state before the first "definecommand".
void forgetcommands();

// ---- documentation pages, web pages and the HTML reference (rux_control_help.cpp) ----
// "launchbrowser", "launch_browser" (address): the address opened with the desktop's opener, on
// the main thread; only http, https and file addresses.
void *launchbrowser(t_object *x, t_symbol *s, long ac, t_atom *av);
// "htmlref", "html_ref" (name): the page "name.html" of the search path opened as an address.
void *htmlref(t_object *x, t_symbol *s, long ac, t_atom *av);
// "openweb" (address): a locked "Web Page" patcher with a web view box on the address; without a
// web view class, the address opened as "launchbrowser" opens it.
void *openweb(t_object *x, t_symbol *s, long ac, t_atom *av);
// The page messages: the documentation window on "<selector>.ruxvig.xml" ("docintro", "docnew",
// "shortcuts", "keycommands") or "<selector>.ruxtut.xml" ("ruxindex", "broolindex", "pxmindex").
void *vigpage(t_object *x, t_symbol *s, long ac, t_atom *av);
void *tutpage(t_object *x, t_symbol *s, long ac, t_atom *av);
// "doctesting": the page on this version, "version<major><minor><bugfix>.ruxvig.xml".
void *doctesting(t_object *x, t_symbol *s, long ac, t_atom *av);
// Opens an address with the desktop's opener; a refused address or a failure is posted.
void open_address(const char *address);

// ---- the jargon dictionary (rux_control_jargon.cpp) ----
// "jargon" (word): the word's explanation in the clue window; "clear" (or a null word) clears it.
void *jargon(t_object *x, t_symbol *s, long ac, t_atom *av);
// "definejargon" (word, text ...): the text stored under the word (not "clear"; no empty text).
void *definejargon(t_object *x, t_symbol *s, long ac, t_atom *av);
// "killjargon": the dictionary freed.
void *killjargon(t_object *x);
// Whether the dictionary exists.
bool jargon_defined();

// ---- editing and interface settings (rux_control_edit.cpp) ----
void *setoption(t_object *x, t_symbol *s, long ac, t_atom *av);
// "hidecursor", "showcursor": the pointer hidden or shown, however often it was before.
void *hidecursor(t_object *x);
void *showcursor(t_object *x);
// "movecursor", "pupdate" (x, y): the pointer to that point of the screen.
void *movecursor(t_object *x, long h, long v);
// "boxcolor" (index 1..15, red, green, blue 0..255, write): one box colour, written to the
// palette file with a non-zero last argument. "getboxcolor" (index 0..15, receiver): "list" with
// the entry's 8-bit components.
void *boxcolor(t_object *x, long index, long red, long green, long blue, long write);
void *getboxcolor(t_object *x, long index, t_symbol *receiver);
void *autoboxedit_patching(t_object *x, long on);
void *autoboxedit_presentation(t_object *x, long on);
void *selecttextonclick_patching(t_object *x, long on);
void *selecttextonclick_presentation(t_object *x, long on);
void *getautoboxedit_patching(t_object *x, t_symbol *receiver);
void *getautoboxedit_presentation(t_object *x, t_symbol *receiver);
void *getselecttextonclick_patching(t_object *x, t_symbol *receiver);
void *getselecttextonclick_presentation(t_object *x, t_symbol *receiver);
void *fixwidthratio(t_object *x, double ratio);
void *getfixwidthratio(t_object *x, t_symbol *receiver);
void *getimportfontscale(t_object *x, t_symbol *receiver);
void *setdlgtofilepath(t_object *x, long on);
void *getsetdlgtofilepath(t_object *x, t_symbol *receiver);
// Widths and heights above 100 are kept.
void *setdefaultpatcherwidth(t_object *x, long width);
void *setdefaultpatcherheight(t_object *x, long height);
void *getdefaultpatcherwidth(t_object *x, t_symbol *receiver);
void *getdefaultpatcherheight(t_object *x, t_symbol *receiver);
void *getmirrortoconsole(t_object *x, t_symbol *receiver);
// "ruxinwmenu" (on): 0 keeps the console's command out of the menus of the menu-bar object.
void *ruxinwmenu(t_object *x, long on);

// ---- menu enabling and enumerated menus (rux_control_menus.cpp) ----
void *updatecommand(t_object *x, t_symbol *message, long *result);
void *updatemenu(t_object *x, t_hmenu menu);
void *listrecent(t_object *x, t_object *menu, t_object *command);
void *listtemplates(t_object *x, t_object *menu, t_object *command);
void *listcolors(t_object *x, t_object *menu, t_object *command);
void *listeditors(t_object *x, t_object *menu, t_object *command);
void *listwindows(t_object *x, t_object *menu, t_object *command);
void *listextras(t_object *x, t_object *menu, t_object *command);
void *listclippings(t_object *x, t_object *menu, t_object *command);
void *openrecent(t_object *x, t_symbol *s, long ac, t_atom *av);
void *editor(t_object *x, t_symbol *s, long ac, t_atom *av);
void *extra(t_object *x, t_symbol *s, long ac, t_atom *av, t_atom *rv);
void *window(t_object *x, t_symbol *s, long ac, t_atom *av, t_atom *rv);
void *snaptogrid(t_object *x, long state);
void *newobjectlist(t_object *x, long state);
void *optionsdirty(t_object *x);

// ---- files, paths and registries (rux_control_files.cpp) ----
// "definesniffer" (type, byte ...): a content sniffer for the type; a symbol gives its first
// character ('*' any byte), a long its value.
void *definesniffer(t_object *x, t_symbol *s, long ac, t_atom *av);
// Takes out the sniffers "definesniffer" installed (tests).
void forgetsniffers();
// "midi" (selector, arguments ...): the message to the MIDI system object ("#SM").
void *midi(t_object *x, t_symbol *s, long ac, t_atom *av);
void *getenablepathcache(t_object *x, t_symbol *receiver);
void *fontmap(t_object *x, t_symbol *from, t_symbol *to);
void *genericfontmap(t_object *x, t_symbol *from, t_symbol *to);
void *savefontmap(t_object *x, t_symbol *from, t_symbol *to);
void *genericsavefontmap(t_object *x, t_symbol *from, t_symbol *to);
// "fontinfo" (number, name): a font of the font table; numbers outside 16 bits are refused.
void *fontinfo(t_object *x, long number, t_symbol *name);
void *oblist(t_object *x, t_symbol *category, t_symbol *name, t_symbol *ignored);
void *findertest(t_object *x);
void *setdialogpath(t_object *x, t_symbol *type, t_symbol *folder);
void *recentfile(t_object *x, t_symbol *name, t_symbol *fullname, long flag);
// "objectfile": the object name is provided by the file (the name table).
void *objectfile(t_object *x, t_symbol *object, t_symbol *file, t_symbol *ref);
// "showdoc" and "opendoc": a documentation page in a "docwindow" (none opens while that class
// does not exist).
void *showdoc(t_object *x, t_symbol *s, long ac, t_atom *av);
void *opendoc(t_object *x, t_symbol *s, long ac, t_atom *av);
// Makes a "docwindow" on the page with the style (null: none); its flag is set when `open` is or
// the Alt key is down.
void docwindow_open(t_symbol *page, t_symbol *style, bool open);

}  // namespace ctl
}  // namespace rux
