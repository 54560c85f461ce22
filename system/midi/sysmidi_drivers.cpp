// MIDI driver plug-ins: loading them from their folder, accepting them, and their settings files
// ("midi@<driver>.txt", with "ruxmidiprefs.txt" standing in for the platform driver).
#include <cstdio>
#include <cstring>
#include <string>

#include "rux_binbuf.h"
#include "rux_mess.h"
#include "rux_oldclass.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_classic.h"
#include "app/loading/loader.h"
#include "app/objmaker.h"
#include "sysmidi.h"
#include "rux_textprefs.h"
#include "system/preferences/preferences.h"

namespace rux {

namespace {

// Turns the files of a folder into MIDI driver objects and keeps a settings file for each driver.
// The folder loop passes files with an accepted type code to the single-file loader, which makes
// the object, lets it describe itself, sets it up, lists it and then reads its settings. Port
// settings are stored as messages to "#SM", so reading a file replays them through the system
// object, with "#MD" bound to the driver meanwhile.
bool driver_type(t_fourcc type) {
    return type == FOURCC('?', '?', '?', '?') || type == FOURCC('A', 'A', 'x', 'L') ||
           type == FOURCC('i', 'L', 'a', 'F') || type == FOURCC('i', 'L', 'a', 'X');
}

// A driver without a name gives "midi@.txt"; a name too long for the buffer is cut.
std::string settings_name(t_object *driver) {
    t_symbol *name = reinterpret_cast<t_mididriver *>(driver)->name;
    char buf[MAX_FILENAME_CHARS];
    std::snprintf(buf, sizeof(buf), "midi@%s.txt", name ? name->name : "");
    return buf;
}

void add_port_lines(t_binbuf *b, t_linklist *ports, t_object *driver, bool input) {
    t_symbol *sm = gensym("#SM");
    t_symbol *which = gensym(input ? "innum" : "outnum");
    long n = linklist_getsize(ports);
    for (long i = 0; i < n; ++i) {
        auto *p = static_cast<t_sysmidi_port *>(linklist_getindex(ports, i));
        if (!p || p->driver != driver || !p->saved) continue;
        t_symbol *name = p->name ? p->name : gensym("");
        // This line must come before the others for the port: they look it up by name, so a port
        // made on request has to exist again first.
        if (p->dynamic) binbuf_vinsert(b, "ssss", sm, gensym("createport"), which, name);
        binbuf_vinsert(b, "ssssl", sm, gensym("portabbrev"), which, name, static_cast<long>(p->abbrev));
        binbuf_vinsert(b, "ssssl", sm, gensym("portoffset"), which, name, static_cast<long>(p->offset));
        // The last number is the output flag that "portenable" expects: 0 picks the input list, 1
        // the output list.
        binbuf_vinsert(b, "sssll", sm, gensym("portenable"), name, static_cast<long>(p->enabled), input ? 0L : 1L);
    }
}

}  // namespace

t_object *sysmidi_loaddriver(short path, const char *filename, t_fourcc type) {
    t_sysmidi *x = sysmidi_object();
    if (!x || !filename) return nullptr;
    char objname[MAX_FILENAME_CHARS];
    std::snprintf(objname, sizeof(objname), "%s", filename);
    t_fourcc types[1] = {type};
    fileformat_stripsuffix(objname, types, 1);

    // A driver whose entry already ran is made by the object maker; others are loaded from the
    // folder given.
    t_symbol *di = gensym("#SM_DI");
    // "#SM_DI" points to the system object only while the driver is being made.
    di->thing = x;
    t_object *obj = nullptr;
    if (objmaker_constructor(gensym(objname))) {
        obj = static_cast<t_object *>(newinstance(gensym(objname), 0, nullptr));
    } else {
        loader_setpath(type, path);
        obj = static_cast<t_object *>(object_new_loadclass(gensym(objname), 0, nullptr));
    }
    di->thing = nullptr;
    // An object already in the list is left alone, not freed, since the list still uses it.
    if (!obj || linklist_objptr2index(x->drivers, obj) >= 0) return nullptr;

    t_method info = zgetfn(obj, gensym("mididriverinfo"));
    if (!info) {
        freeobject(obj);
        return nullptr;
    }
    // The driver fills in its own record here, so accepted and name are read only afterwards.
    info(obj);
    auto *d = reinterpret_cast<t_mididriver *>(obj);
    if (!d->accepted) {
        freeobject(obj);
        return nullptr;
    }
    if (!d->name) d->name = gensym(objname);
    if (t_method setup = getfn(obj, gensym("setup"))) setup(obj, x);
    // Listing comes before the settings: their port messages do nothing while the driver list is
    // empty, and "createport" refuses a driver that is not listed.
    linklist_append(x->drivers, obj);
    sysmidi_readsettings(obj);
    return obj;
}

long sysmidi_loadfolder(short path) {
    t_folderiter *iter = path_openfolder(path);
    if (!iter) return 0;
    long accepted = 0;
    t_fourcc type = 0;
    char name[MAX_FILENAME_CHARS];
    while (path_foldernextfile(iter, &type, name, 0)) {
        if (name[0] == '.' || !driver_type(type)) continue;
        if (sysmidi_loaddriver(path, name, type)) ++accepted;
    }
    path_closefolder(iter);
    return accepted;
}

void sysmidi_readsettings(t_object *driver) {
    t_symbol *md = gensym("#MD");
    md->thing = driver;
    t_symbol *name = reinterpret_cast<t_mididriver *>(driver)->name;
    // The second file is tried only for "midi_mme", and only when its own file could not be read.
    if (textpreferences_read(settings_name(driver).c_str(), 0, 0) != 0 && name &&
        std::strcmp(name->name, "midi_mme") == 0)
        textpreferences_read("ruxmidiprefs.txt", 0, 0);
    md->thing = nullptr;
}

long sysmidi_savesettings(t_object *driver, t_sysmidi *x) {
    if (!driver || !x) return -1;
    short folder = 0;
    if (preferences_getpath("", true, &folder) != 0) return -1;
    t_binbuf *b = binbuf_new();
    if (!b) return -1;
    binbuf_vinsert(b, "sss", gensym("midi"), gensym("driverselect"), gensym(""));
    add_port_lines(b, x->inports, driver, true);
    add_port_lines(b, x->outports, driver, false);
    using SaveFn = void *(*)(t_object *, t_symbol *, t_binbuf *);
    // The driver adds its own lines after the port lines, and gets "#MD" as the name to address
    // them to.
    if (t_method m = zgetfn(driver, gensym("saveprefs"))) reinterpret_cast<SaveFn>(m)(driver, gensym("#MD"), b);
    return textpreferences_close(b, settings_name(driver).c_str(), folder);
}

}  // namespace rux
