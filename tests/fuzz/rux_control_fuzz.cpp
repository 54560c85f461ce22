// Fuzz target: each line of the input is a message to the control object "rux", its selector
// first ("setsleep 3", "setoption allwindowsactive 1"). A line that starts with the word "rux"
// goes as a message box "; rux setsleep 3" sends it (typedmess); any other line as code sends it
// with object_method_typed and a result atom. Replies of the "get" messages may go to
// "fuzz_hears", an object that takes anything, to "rux" itself, to names bound to nothing, and to
// "fuzz_nonobject" and "g_rux_newest", which are bound to something that is no object.
//
// After each input whatever the messages changed for the whole program is put back: the
// scheduler's settings, the options and preferences, the search-path entries, the remembered
// dialog folders, the key commands, the snap-to-grid and new-object-list states, the font
// panel's favourites, the symbol context and whether it is used, the font table and font maps,
// the box colours, the object categories, the content sniffers, the default patcher size and the
// jargon dictionary. Nothing may crash, and no object, patcher or registered name may be left
// over.
//
// Left out are the messages that would quit the program or break into a debugger, run
// a command or a browser, reach files or folders, open windows, dialogs or menus, change the
// mouse cursor, drive the MIDI system, or register something for the life of the process (see
// kLeftOut); a few are left out only in the form that does one of these (see form_left_out). Only
// the control object's own messages are sent, not the names of the preferences it keeps as
// attributes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "rux.h"
#include "rux_dictionary.h"
#include "rux_notify.h"
#include "rux_utils.h"
#include "app/fonttable.h"
#include "app/startup/main.h"
#include "app/objcategories.h"
#include "app/palette.h"
#include "app/control/rux_control.h"
#include "app/control/rux_control_methods.h"
#include "app/control/sched_control.h"
#include "kernel/objects/object_internal.h"
#include "system/dialogs/dialog.h"
#include "system/paths/locatefile.h"
#include "system/paths/path.h"
#include "system/info/post.h"
#include "system/preferences/preferences.h"
#include "system/scheduling/sched.h"
#include "system/scheduling/sched_level.h"
#include "system/paths/xpcoll.h"
#include "tools/fontpanel/fontpanel.h"
#include "tools/fontpanel/fontpanel_internal.h"

namespace {

// Each message is left out for the reason given above it. The messages that this runtime accepts
// and does nothing with (font maps, object categories, jargon, shortcuts ...) are sent: whoever
// gives one of them work adds what it changes to State below.
const std::set<std::string> kLeftOut = {
    // Quit or break into a debugger (under one, the trap stops the program).
    "quit", "quitnow", "debugbreak",
    // Run a command or a browser ("system" stays: it only forwards "windows ..." to the control
    // object itself, which this target filters as any other message).
    "launchbrowser", "htmlref", "launch_browser", "html_ref", "openweb",
    // Open, close, write or read files, documents, folders or the object database's files; a
    // recent file is written into the preferences.
    "open", "openastext", "jopen", "openfile", "openfilefront", "openrecent", "write", "closefile",
    "exportimage", "buildcollective", "install", "savefontmap", "genericsavefontmap", "fontinfomake",
    "fontinfomakecode", "recentfile", "db.exportmetadata", "db.importmetadata", "extra", "editor",
    // Open windows, dialogs or menus, or close them.
    "ruxwindow", "closeall", "newpatcher", "newjpatcher", "newtable", "newtimeline", "template",
    "runtime_newtext", "newtext", "about", "newfromclipboard", "midisetup", "preferences", "debugpanel",
    "filepreferences", "newfilebrowser", "showdebugger", "showmatrixprobe", "showclue", "showwiretaps",
    "showfloatinspector", "hidefloatinspector", "cascade", "tilehorizontally", "tilevertically",
    "minimizeall", "restoreall", "bringalltofront", "hidemenubar", "showmenubar", "testdialog", "showdoc",
    "opendoc", "docintro", "docnew", "doctesting", "shortcuts", "keycommands", "ruxindex", "broolindex",
    "pxmindex", "makeamp",
    // Change the machine's mouse cursor.
    "hidecursor", "showcursor", "movecursor", "pupdate",
    // Drive the MIDI system object, whose ports, drivers and settings files have tests of their
    // own.
    "midi",
    // Register for the life of the process: nothing takes a file format, a kind or a name-table
    // record back, so each input would change what the next one finds.
    "fileformat", "definekind", "objectfile",
};

// The most that "setsleep" may set (ms): the main loop sleeps that long between its turns.
const t_atom_long kMostSleep = 20;

const char kHearer[] = "fuzz_hears";

// The number a long argument of the typed dispatch becomes.
t_atom_long as_long(const t_atom &a) {
    if (a.a_type == A_LONG) return a.a_w.w_long;
    if (a.a_type == A_FLOAT) return rux::float_to_long(a.a_w.w_float);
    return 0;
}

// Whether the symbol names a folder that exists, as the path messages read it.
bool names_folder(const t_atom &a) {
    if (a.a_type != A_SYM || !a.a_w.w_sym || !*a.a_w.w_sym->name) return false;
    short path = 0;
    char leaf[MAX_FILENAME_CHARS];
    return path_frompathname(a.a_w.w_sym->name, &path, leaf) == 0 && !leaf[0];
}

bool allowed(t_symbol *s, long ac, const t_atom *av, int depth);

// The forms of kept messages that would reach outside or block.
bool form_left_out(const std::string &word, long ac, const t_atom *av, int depth) {
    // A search or help path that names a real folder is scanned with everything below it.
    if (word == "setsearchpath" || word == "setsearchpath_nonrecursive") {
        long i = ac > 0 && av[0].a_type == A_LONG ? 1 : 0;
        return i < ac && names_folder(av[i]);
    }
    if (word == "sethelppath") return ac > 0 && names_folder(av[0]);
    // "usesearchpath 1" scans the program's folder into the search path.
    if (word == "usesearchpath") return ac > 0 && as_long(av[0]) != 0;
    if (word == "setsleep") return ac > 0 && as_long(av[0]) > kMostSleep;
    // "boxcolor" with its last argument set writes the palette file.
    if (word == "boxcolor") return ac > 4 && as_long(av[4]) != 0;
    if (word == "setoption" && ac > 1 && av[0].a_type == A_SYM) {
        const std::string option = av[0].a_w.w_sym->name;
        // The first scans the program's folder, the second opens the console window.
        if ((option == "usesearchpath" || option == "ruxwindowvisible") && atom_getlong(av + 1) != 0) return true;
    }
    // "system windows <message>" and "runtime <non-zero> <message>" send the message on to the
    // control object.
    if (word == "system" && ac >= 2 && av[0].a_type == A_SYM && av[0].a_w.w_sym == gensym("windows") &&
        av[1].a_type == A_SYM)
        return !allowed(av[1].a_w.w_sym, ac - 2, av + 2, depth + 1);
    if (word == "runtime" && ac >= 2 && av[0].a_type == A_LONG && av[0].a_w.w_long != 0 && av[1].a_type == A_SYM)
        return !allowed(av[1].a_w.w_sym, ac - 2, av + 2, depth + 1);
    return false;
}

// Only the control object's own messages are sent: any other word would set or dump one of the
// preferences, whose setters reach fonts, windows and the preferences files.
bool allowed(t_symbol *s, long ac, const t_atom *av, int depth) {
    if (!s || depth > 16 || !rux::class_findmethod(rux::rux_class(), s)) return false;
    const std::string word = s->name;
    return !kLeftOut.count(word) && !form_left_out(word, ac, av, depth);
}

// Symbols bound to a live object other than the control object and the hearer are left out: a
// reply to "#N" would make an object, one to any other object would drive what the runtime bound
// there. Names bound to something that is no object ("g_rux_newest", "fuzz_nonobject") stay:
// the messages must tell such a thing from an object before they send it anything.
bool names_foreign_thing(const t_atom &a) {
    return ruxfuzz::names_bound_thing(a) && a.a_w.w_sym != gensym("rux") && a.a_w.w_sym != gensym(kHearer) &&
           rux::object_isalive(a.a_w.w_sym->thing);
}

// ---- the hearer of the replies ----

struct t_hearer {
    t_object ob;
};

void *hearer_any(t_hearer *, t_symbol *, long, t_atom *) { return nullptr; }
void *hearer_int(t_hearer *, long) { return nullptr; }
void *hearer_float(t_hearer *, double) { return nullptr; }
void *hearer_bang(t_hearer *) { return nullptr; }

void make_hearer() {
    t_class *c = class_new("rux_control_fuzz_hearer", nullptr, nullptr, sizeof(t_hearer), nullptr, 0);
    class_addmethod(c, reinterpret_cast<t_method>(hearer_int), "int", A_LONG, 0);
    class_addmethod(c, reinterpret_cast<t_method>(hearer_float), "float", A_FLOAT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(hearer_bang), "windows", 0);
    class_addmethod(c, reinterpret_cast<t_method>(hearer_any), "anything", A_GIMME, 0);
    class_register(gensym("nobox"), c);
    gensym(kHearer)->thing = object_alloc(c);  // lives as long as the program
    static long not_an_object = 0;
    gensym("fuzz_nonobject")->thing = &not_an_object;
}

// ---- the state the messages change ----

t_object *rux_object() { return static_cast<t_object *>(gensym("rux")->thing); }

// The preferences that the editing messages set.
const char *const kEditingOptions[] = {"autoboxedit_patching", "autoboxedit_presentation", "selecttextonclick_patching",
                                       "selecttextonclick_presentation", "savedialogshowsfilelocation"};

struct State {
    short debugswitch;
    double schedulertime;
    bool overdrive;
    double interval;
    bool optionsdirty;
    int32_t sleep;
    t_atom_long eventinterval;
    double slop;
    int32_t pollthrottle;
    int32_t queuethrottle;
    double refreshperiod;
    char enablerefresh;
    bool stopped;
    bool noloadbangdisable;
    bool searchformissing;
    char allwindowsactive;
    t_atom_long ruxatstartup;
    bool dumpxpcolls;
    bool mirror;
    int32_t snaptogrid;
    std::vector<t_symbol *> favoritefonts;
    RGBColor boxcolors[16];
    t_atom_long editing[5];  // the switches of kEditingOptions
    double fixwidthratio;
    int16_t patcherwidth, patcherheight;
    char noruxinwmenu;
    char usecontext;
    bool jargon;

    static State now() {
        State s;
        s.debugswitch = main_debugswitch;
        s.schedulertime = rux::sched_schedulertime();
        s.overdrive = rux::sched_overdrive();
        s.interval = rux::sched_interval();
        s.optionsdirty = rux::rux_optionsdirty();
        s.sleep = rux::rux_sleepinterval();
        s.eventinterval = object_attr_getlong(rux_object(), gensym("eventinterval"));
        s.slop = rux::sched_slop();
        s.pollthrottle = rux::sched_pollthrottle();
        s.queuethrottle = rux::sched_queuethrottle();
        s.refreshperiod = rux::sysqelem_refreshperiod();
        s.enablerefresh = rux::preference_options().enablerefresh;
        s.stopped = rux::sched_stopped();
        s.noloadbangdisable = rux::rux_noloadbangdisable();
        s.searchformissing = rux::locatefile_searchformissingfiles();
        s.allwindowsactive = rux::preference_options().allwindowsactive;
        s.ruxatstartup = object_attr_getlong(rux_object(), gensym("ruxatstartup"));
        s.dumpxpcolls = rux::xpcoll_dump();
        s.mirror = rux::post_mirrortoconsole();
        s.snaptogrid = *rux::rux_snaptogrid_state();
        s.favoritefonts = rux::fontpanel_favoritefonts();
        for (long i = 0; i < 16; ++i) s.boxcolors[i] = rux::boxcolor_get(i);
        for (size_t i = 0; i < std::size(kEditingOptions); ++i)
            s.editing[i] = object_attr_getlong(rux_object(), gensym(kEditingOptions[i]));
        s.fixwidthratio = object_attr_getfloat(rux_object(), gensym("fixwidthratio"));
        s.patcherwidth = rux::rux_defaultpatcherwidth();
        s.patcherheight = rux::rux_defaultpatcherheight();
        s.noruxinwmenu = rux::rux_noruxinwmenu();
        s.usecontext = utils_usecontext(0);
        utils_usecontext(s.usecontext);
        s.jargon = rux::ctl::jargon_defined();
        return s;
    }

    // Puts back what the messages may have changed. The settings that cannot be read go back to
    // what a start with empty settings folders gives: slow searching and "cantclosetoplevelpatchers"
    // off, no new-object list, context "000", no key commands, no remembered dialog folder, the
    // built-in font table, empty font maps, no object category and no sniffer of "definesniffer".
    void restore() const {
        t_object *x = rux_object();
        main_debugswitch = debugswitch;
        if (rux::sched_overdrive() != overdrive) sched_setoverdrive(overdrive);
        rux::preference_options().overdrive = static_cast<char>(overdrive);
        rux::sched_setschedulertime(schedulertime);
        rux::sched_setinterval(interval);
        rux::sched_setslop(slop);
        sched_setpollthrottle(pollthrottle, nullptr);
        sched_setqueuethrottle(queuethrottle, nullptr);
        rux::sysqelem_setrefreshperiod(refreshperiod);
        rux::preference_options().enablerefresh = enablerefresh;
        rux::sched_setstopped(stopped);
        rux::rux_setsleepinterval(sleep);
        object_attr_setlong(x, gensym("eventinterval"), eventinterval);
        t_atom option[2];
        atom_setsym(option, gensym("noloadbangdisable"));
        atom_setlong(option + 1, noloadbangdisable);
        object_method_typed(x, gensym("setoption"), 2, option, nullptr);
        rux::locatefile_setsearchformissingfiles(searchformissing);
        rux::locatefile_setuseslowbutcompletesearching(0);
        rux::xpcoll_setcantclosetoplevelpatchers(0);
        if (rux::preference_options().allwindowsactive != allwindowsactive)
            object_attr_setlong(x, gensym("allwindowsactive"), allwindowsactive);
        object_attr_setlong(x, gensym("ruxatstartup"), ruxatstartup);
        rux::xpcoll_setdump(dumpxpcolls);
        rux::post_setmirrortoconsole(mirror);
        t_atom state;
        atom_setlong(&state, snaptogrid);
        object_method_typed(x, gensym("snaptogrid"), 1, &state, nullptr);
        atom_setlong(&state, 0);
        object_method_typed(x, gensym("newobjectlist"), 1, &state, nullptr);
        utils_setcontext(x, 0);
        utils_usecontext(usecontext);
        // No words are defined at start: what an input defined goes.
        if (!jargon) rux::ctl::killjargon(x);
        rux::ctl::forgetcommands();
        rux::dialogpaths_clear();
        // The search-path entries were all empty at start (checked then).
        rux::path_prefentries_reset();
        // The panel stays (made at start); its favourites become a new list with the names it
        // had, since a list whose names were taken out keeps the slots they were stored in.
        if (rux::fontpanel_favoritefonts() != favoritefonts) {
            rux::t_fontpanel *panel = rux::fontpanel_current();
            if (panel->favorite) object_free(panel->favorite);
            panel->favorite = dictionary_new();
            for (t_symbol *name : favoritefonts) fontpanel_addfavoritefont(name);
        }
        for (long i = 1; i < 16; ++i) rux::boxcolor_set(i, boxcolors[i]);
        for (size_t i = 0; i < std::size(kEditingOptions); ++i)
            object_attr_setlong(x, gensym(kEditingOptions[i]), editing[i]);
        object_attr_setfloat(x, gensym("fixwidthratio"), fixwidthratio);
        atom_setlong(&state, patcherwidth);
        object_method_typed(x, gensym("setdefaultpatcherwidth"), 1, &state, nullptr);
        atom_setlong(&state, patcherheight);
        object_method_typed(x, gensym("setdefaultpatcherheight"), 1, &state, nullptr);
        atom_setlong(&state, !noruxinwmenu);
        object_method_typed(x, gensym("ruxinwmenu"), 1, &state, nullptr);
        rux::fonttable_reset_fortests();
        rux::fonttable_init();
        rux::fontmap_reset_fortests();
        rux::objcategories_reset_fortests();
        rux::ctl::forgetsniffers();
        rux::rux_setoptionsdirty(optionsdirty);
    }
};

// The search-path entries are empty and no help path is set: what the restore goes back to.
bool pathentries_empty() {
    t_symbol *s = nullptr;
    for (long i = 1; i <= rux::path_prefentries_count(); ++i)
        if (path_getprefstring(1, i, &s) == 0) return false;
    return path_getprefstring(3, 0, &s) != 0;
}

// The objects registered by name in the namespaces the runtime uses.
void send_line(const std::vector<t_atom> &line) {
    std::vector<t_atom> atoms = line;
    bool as_box = false;
    if (!atoms.empty() && atoms[0].a_type == A_SYM && atoms[0].a_w.w_sym == gensym("rux")) {
        atoms.erase(atoms.begin());
        as_box = true;
    }
    if (atoms.empty() || atoms[0].a_type != A_SYM || !atoms[0].a_w.w_sym) return;
    for (const t_atom &a : atoms)
        if (names_foreign_thing(a)) return;
    t_symbol *s = atoms[0].a_w.w_sym;
    const long ac = static_cast<long>(atoms.size() - 1);
    t_atom *av = ac ? atoms.data() + 1 : nullptr;
    if (!allowed(s, ac, av, 0)) return;
    if (as_box) {
        typedmess(rux_object(), s, ac, av);
    } else {
        // The answer stays with its maker: "lookupcommand" answers a block its table keeps.
        t_atom rv;
        object_method_typed(rux_object(), s, ac, av, &rv);
    }
}

// Sends each message that has work to do once in each form, so that what the runtime makes on
// first use (method and attribute objects, the font panel's lists, a text converter) exists before
// the first input and is not taken for something an input left over.
void warm_up() {
    static const char *const kLines[] = {
        "setsleep 2", "getsleep fuzz_hears", "seteventinterval 2", "geteventinterval fuzz_hears", "setslop 1",
        "getslop fuzz_hears", "setpollthrottle 20", "getpollthrottle fuzz_hears", "setqueuethrottle 10",
        "getqueuethrottle fuzz_hears", "interval 1", "sendinterval fuzz_hears", "refreshrate 30",
        "getrefreshrate fuzz_hears", "enablerefresh 1", "getenablerefresh fuzz_hears", "preempt 1",
        "checkpreempt fuzz_hears", "preempt 0", "set 0", "takedump", "resume", "setoption allwindowsactive 1",
        "setoption allwindowsactive 0", "setoption overdrive 0", "setoption noloadbangdisable 0",
        "setoption searchformissingfiles 1", "setoption cantclosetoplevelpatchers 0", "setoption ruxwindowvisible 0",
        "setsearchpath 1 /no/such/folder", "sethelppath /no/such/folder", "paths", "pathtest x",
        "sendapppath fuzz_hears", "sendapppath rux", "searchformissingfiles 1", "useslowbutcompletesearching 0",
        "usesearchpath 0", "dumpxpcolls 0", "cantclosetoplevelpatchers 0", "setmirrortoconsole 0", "debug 0", "size",
        "counter", "getversion fuzz_hears", "getsystem fuzz_hears", "getruntime fuzz_hears",
        "system windows getversion fuzz_hears", "runtime 1 getruntime fuzz_hears", "lookupcommand a b",
        "definecommand a b sel 1 2.5 x", "snaptogrid 1", "snaptogrid 0", "newobjectlist 1", "newobjectlist 0",
        "optionsdirty", "window 0 1", "favoritefont Arial", "setdialogpath abcd /", "formats", "dumpkinds", "refresh",
        "clean", "setcontext 0", "within_freeobject", "getsleep", "setsleep x", "rux setsleep 2",
        "fontinfo 400 Foo", "fontmap a b", "savefontmap a b", "oblist a b", "findertest", "boxcolor 1 1 2 3 0",
        "getboxcolor 1 fuzz_hears", "definesniffer X 1 * 2", "autoboxedit 1", "getautoboxedit fuzz_hears",
        "fixwidthratio 2", "getfixwidthratio fuzz_hears", "setdefaultpatcherwidth 200", "ruxinwmenu 0",
        "rux lookupcommand a b", "nosuchmessage", "definejargon w a text", "jargon w", "jargon clear", "killjargon",
        "usecontext 1", "usecontext 0", "goto 1 1 2000", "externs", "midilist", "printsymvalue rux", "dspstatus",
        // Text that is no UTF-8 is read through the converter that the text readers share.
        "pathtest caf\xe9 1"};
    for (const char *line : kLines) send_line(ruxfuzz::atoms_of(line));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ruxfuzz::start();
    if (!rux_object()) std::abort();
    if (!pathentries_empty()) {
        std::fprintf(stderr, "the search-path entries are not empty at start\n");
        std::abort();
    }
    if (!rux::objcategories_list().empty() || !rux::fontmap_entries(false).empty() ||
        !rux::fontmap_entries(true).empty()) {
        std::fprintf(stderr, "object categories or font maps are not empty at start\n");
        std::abort();
    }
    make_hearer();
    rux::ctl::forgetcommands();
    rux::ctl::killjargon(rux_object());
    // The font panel that "favoritefont" adds to is made once, as a program that shows it does.
    if (!fontpanel_get()) std::abort();
    const State start = State::now();
    warm_up();
    start.restore();
    // What start-up left queued runs now, so that the counts below see only what an input did.
    rux::sched_runqueue();
    rux::console_pending_clear();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096) return 0;
    const State before = State::now();
    const ruxfuzz::Leftovers leftovers;
    // Counting the live objects walks the registry: the count after an input is the next one's
    // count before.
    static long objects = rux::objects_live_count();
    for (const std::string &line : ruxfuzz::lines_of(data, size)) send_line(ruxfuzz::atoms_of(line));
    before.restore();
    rux::sched_runqueue();
    rux::console_pending_clear();
    leftovers.check();
    if (const long now = rux::objects_live_count(); now != objects) {
        std::fprintf(stderr, "%ld objects left behind\n", now - objects);
        std::abort();
    }
    return 0;
}
