// The central document loader: every way of opening a document ends here. The reader is chosen
// by the file's type (JSON patcher text, the older text and binary formats, plain text), a
// patcher that would load itself is refused, and when the outermost load ends the loadbang
// queue runs.
#include <cstring>
#include <string>
#include <vector>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_binbuf.h"
#include "rux_classic.h"
#include "rux_mess.h"
#include "rux_fileformat.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "app/loader.h"
#include "app/loader_json.h"
#include "kernel/binbuf.h"
#include "kernel/sysmem.h"
#include "rux_loadbang.h"
#include "objects/classic/loadbang_queue.h"
#include "system/fileformat.h"
#include "system/preferences.h"
#include "app/textprefs_loadfile.h"
#include "system/textprefs.h"
#include "tools/jed_least.h"

namespace rux {

using namespace loadertypes;

namespace {

// True from the outermost begin_load to its end_load; loads nested in between leave the loadbang
// queue alone.
bool g_loadunderway = false;
bool g_suspended = false;
// Whether the load in progress comes from a path above 0 or from a buffer. loader_loadfile
// restores the outer value, so a nested load does not change it for its parent.
bool g_collectiveload = false;
t_hashtab *g_obexprototype = nullptr;
std::vector<t_symbol *> g_loading;  // the files being loaded, innermost last
// When set, fileload_extended hands the whole load to it; intload, fileload_typed and
// loader_loadabstraction still go straight to loader_loadfile.
t_fileloader g_override = nullptr;

// The folder of the patcher being built, ending in "/", or nothing.
std::string current_folder() {
    auto *patcher = static_cast<t_object *>(gensym("#P")->thing);
    if (!patcher) return std::string();
    t_symbol *folder = object_attr_getsym(patcher, gensym("pathname"));
    if (!folder || !folder->name[0]) return std::string();
    std::string text = folder->name;
    if (text.back() != '/') text += '/';
    return text;
}

// A load that starts while none is under way is the outermost: it starts from an empty loadbang
// queue (unless loadbangs are suspended or the queue is running) and runs the queue at its end.
bool begin_load() {
    // The result must be passed to end_load, which does nothing for a nested load.
    if (g_loadunderway) return false;
    if (!g_suspended && !loadbang_dequeuing()) loadbang_clearqueue();
    g_loadunderway = true;
    return true;
}

void end_load(bool outermost) {
    if (!outermost) return;
    // Cleared before the queue runs, so a load started by a loadbang is outermost itself; the
    // loadbang_dequeuing test in begin_load then keeps it from emptying the running queue.
    g_loadunderway = false;
    if (!g_suspended) loadbang_dequeue();
}

// The text of the file read as messages (the older patcher text when it starts like one).
void *read_text(t_binbuf *b, const char *name, short path, t_fourcc type, long argc, t_atom *argv, bool openothers,
                bool xml, long *format, char *savedlockout, bool *lockoutsaved) {
    const bool prefs = textpreferences_reading();
    bool savedmode = false;
    // Legacy mode covers just the reading and is put back before the error check, so a failed read
    // does not leave it on. Settings files are read in whatever mode is current.
    if (!prefs) savedmode = readatom_setlegacymode(true);
    const short err = binbuf_read(b, name, path, type == kRuxb ? 1 : 0);
    if (!prefs) readatom_setlegacymode(savedmode);
    if (err) return nullptr;
    *savedlockout = lockout_set(1);
    *lockoutsaved = true;
    if (binbuf_ispatchertext(b)) {
        // Cleared before evaluation so that the low-memory check in loader_loadfile answers for
        // this load and not an earlier one.
        g_rux_memislow = 0;
        *format = type == kRuxb ? 1 : 0;
        return binbuf_evalfile(b, argc, argv);
    }
    if (prefs) {
        // A settings file is a list of messages to the things of their first symbols, whatever
        // its first word (the MIDI settings begin with "#SM"); it makes no object.
        binbuf_evalfile(b, argc, argv);
        return nullptr;
    }
    // A text that is no patcher is shown in an editor if the caller asked for that; an .xml file
    // has already gone to "showdoc".
    if (openothers && !xml) {
        if (type == kRuxb) jed_openbinbuf(b);
        else jed_openfile(name, path);
    }
    return nullptr;
}

}  // namespace

bool loader_collectiveload() { return g_collectiveload; }

t_hashtab *loader_obexprototype() { return g_obexprototype; }

void fileload_setloader(t_fileloader loader) { g_override = loader; }

void loader_clearstack() { g_loading.clear(); }

// Picks a reader, builds the object and tells it its file name. The early returns come before the
// load is entered in g_loading or begin_load is called, so they have nothing to undo; past that
// point the state must be unwound at the end.
void *loader_loadfile(const char *name, short path, t_fourcc type, long argc, t_atom *argv, bool openothers) {
    if (!name) return nullptr;
    bool json = false, xml = false;
    if (type == kText) {
        char suffix[256];
        fileformat_suffix(name, suffix);
        // The suffix decides for text files: one registered for JSON sends a kText file to the
        // JSON reader.
        if (suffix[0] && fileformat_typeforsuffix(gensym(suffix)) == kJSON) json = true;
        if (!std::strcmp(suffix, ".xml")) {
            xml = true;
            char full[MAX_PATH_CHARS];
            if (path_topathname(path, name, full) != 0) std::snprintf(full, sizeof(full), "%s", name);
            t_atom a;
            atom_setsym(&a, gensym(full));
            if (t_object *control = rux_control()) object_method_typed(control, gensym("showdoc"), 1, &a, nullptr);
        }
    } else if (type == kJSON) {
        json = true;
    } else if (type != kRuxb) {
        return nullptr;
    }

    t_symbol *file = gensym(name);
    // Compares the name alone, not the folder. If a holds b and b holds a, the list is {a, b} when
    // a comes up again, and that load is refused instead of recursing without end.
    for (t_symbol *s : g_loading)
        if (s == file) {
            error("patcher attempting to load itself: %s%s", current_folder().c_str(), name);
            error("perhaps you have mistakenly named a patcher file the same name as an object it contains. this is "
                  "not permitted.");
            return nullptr;
        }
    g_loading.push_back(file);

    const bool outermost = begin_load();
    const bool savedcollective = g_collectiveload;
    g_collectiveload = path > 0;

    void *x = nullptr;
    long format = 0;
    char savedlockout = 0;
    bool lockoutsaved = false;
    t_binbuf *b = nullptr;
    if (json) {
        x = patcher_readjsonfile(name, path, argc, argv);
    } else {
        b = binbuf_new();
        short binary = 0;
        if (!b) {
            // nothing to read into
        } else if (type == kRuxb && binbuf_readfileheader(path, name, &binary) != 0) {
            // the header cannot be read
        } else if (type == kRuxb && binary) {
            savedlockout = lockout_set(1);
            lockoutsaved = true;
            // 2 stands for the binary form, 1 for kRuxb patcher text and 0 for the rest; the
            // object receives it with its "filename" message.
            format = 2;
            x = binbuf_readbinary(path, name, argc, argv);
        } else {
            x = read_text(b, name, path, type, argc, argv, openothers, xml, &format, &savedlockout, &lockoutsaved);
        }
    }
    // An object built while memory ran low may be incomplete, so it is freed and the load answers
    // null. The message is posted for the value 1 alone.
    if (x && g_rux_memislow) {
        if (g_rux_memislow == 1) error("%s: can't load, out of memory", name);
        freeobject(x);
        x = nullptr;
    }
    // Sent only to an object that has this method. The numbers are widened to pointer size because
    // object_method passes its arguments untyped.
    if (x && zgetfn(static_cast<t_object *>(x), gensym("filename")))
        object_method(x, gensym("filename"), name, reinterpret_cast<void *>(static_cast<intptr_t>(path)),
                      reinterpret_cast<void *>(static_cast<intptr_t>(format)));
    if (b) freeobject(b);

    // The list can be empty here: a fileload_extended called during this load clears it.
    if (!g_loading.empty()) g_loading.pop_back();
    if (lockoutsaved) lockout_set(savedlockout);
    g_collectiveload = savedcollective;
    // Last, because the outermost load may run loadbangs here, which should find the lockout and
    // collective flag already restored.
    end_load(outermost);
    return x;
}

void *loader_loadabstraction(long argc, t_atom *argv, const char *name, short path, t_fourcc type) {
    t_atom padded[10];
    short count = 0;
    argpad(argc, argv, &count, padded);
    // Text that is no patcher opens no editor here, since a box inside a patcher is being filled.
    return loader_loadfile(name, path, type, count, padded, false);
}

void *fileload_typed(short path, const char *name, t_fourcc type) {
    t_atom args[10];
    crosshatch(args);
    if (!name) return nullptr;
    // strnlen stops at 511, so a name of 600 characters is looked up by its first 511.
    std::string cut(name, strnlen(name, 511));
    g_collectiveload = path > 0;
    if (!type) {
        const t_fourcc types[] = {kRuxb, kText};
        fileformat_gettype(&type, cut.c_str(), path, types, 2, 1);
    }
    void *x = loader_loadfile(cut.c_str(), path, type, 10, args, false);
    g_collectiveload = false;
    return x;
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API void *fileload_extended(const char *name, short path, t_fourcc type, long argc, t_atom *argv, long *err) {
    if (err) *err = 0;
    if (!name) return nullptr;
    std::string cut(name, strnlen(name, 511));
    if (path < 0) path_setdefaultsingle(path);
    if (!type) {
        const t_fourcc types[] = {kRuxb, kText};
        fileformat_gettype(&type, cut.c_str(), path, types, 2, 1);
    }
    if (g_override) return g_override(cut.c_str(), path, type, argc, argv);
    g_collectiveload = path > 0;
    // A load through this entry starts a fresh self-load check, so names left from earlier loads
    // cannot refuse it.
    loader_clearstack();
    void *x = loader_loadfile(cut.c_str(), path, type, argc, argv, true);
    g_collectiveload = false;
    return x;
}

RUX_API void *fileload(const char *name, short path) { return fileload_type(name, path, 0); }

RUX_API void *fileload_type(const char *name, short path, t_fourcc type) {
    t_atom args[10];
    crosshatch(args);
    long err = 0;
    return fileload_extended(name, path, type, 10, args, &err);
}

RUX_API void *intload(const char *name, short path, long, short argc, t_atom *argv, short openothers) {
    // Refused while memory is low, before the file is even looked up.
    if (g_rux_memislow || !name) return nullptr;
    t_atom padded[10];
    short count = 0;
    argpad(argc, argv, &count, padded);
    t_fileinfo info{};
    static const t_fourcc types[] = {kJSON, kRuxb, kText};
    if (path_extendedfileinfo(name, path, &info, types, 3, 1) != 0) return nullptr;
    // g_loading is not cleared on this way in, so a load nested in another is still checked
    // against the files around it.
    return loader_loadfile(name, path, info.type, count, padded, openothers != 0);
}

void *textpreferences_loadfile(short path, const char *name) {
    if (!name) return nullptr;
    static const t_fourcc types[] = {kRuxb, kText};
    t_fileinfo info{};
    if (path_extendedfileinfo(name, path, &info, types, 2, 1) != 0) return nullptr;
    if (info.type != kRuxb && info.type != kText) return nullptr;
    return fileload_typed(path, name, info.type);
}

RUX_API void *lowload_jpatcher_frombuffer(const char *text, long length) {
    if (!text || length < 0) return nullptr;
    const bool outermost = begin_load();
    const bool savedcollective = g_collectiveload;
    // There is no file name, so g_loading is untouched; the text counts as collective content
    // while it is parsed.
    g_collectiveload = true;
    void *x = patcher_parsebuffer(text, length);
    g_collectiveload = savedcollective;
    end_load(outermost);
    return x;
}

RUX_API void *lowload_jpatcher_frombuffer_withobexprototype(const char *text, long length, t_hashtab *prototype) {
    // Lent for the duration of the call and reset afterwards; the table is not freed here.
    g_obexprototype = prototype;
    void *x = lowload_jpatcher_frombuffer(text, length);
    g_obexprototype = nullptr;
    return x;
}

RUX_API void loadbang_suspend(void) { g_suspended = true; }

RUX_API void loadbang_resume(void) {
    // Suspending is a flag, not a count: one resume ends any number of suspends, and a second
    // resume does nothing.
    if (!g_suspended) return;
    g_suspended = false;
    // During a load the queue is left to the outermost end_load, which runs it now that the flag
    // is clear.
    if (!g_loadunderway) loadbang_dequeue();
}

}  // extern "C"
