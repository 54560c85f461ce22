// The central document loader: every way of opening a document ends here. The reader is chosen
// by the file's type (JSON patcher text, the older text and binary formats, plain text), a
// patcher that would load itself is refused, and when the outermost load ends the loadbang
// queue runs.
#include <algorithm>
#include <climits>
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
#include "rux_quittask.h"
#include "rux_symbol.h"
#include "loader.h"
#include "loader_json.h"
#include "loader_legacyread.h"
#include "kernel/text/binbuf.h"
#include "kernel/memory/sysmem.h"
#include "rux_loadbang.h"
#include "objects/classic/patchers/loadbang_queue.h"
#include "system/files/fileformat.h"
#include "system/preferences/preferences.h"
#include "textprefs_loadfile.h"
#include "system/preferences/textprefs.h"
#include "tools/jed/jed.h"
#include "view/ui_startup.h"
#include "kernel/objects/object_internal.h"
#include "patcher/boxes/inoutbox.h"
#include "patcher/document/bpatcher.h"
#include "patcher/document/jpatcher.h"
#include "platform/plat_file.h"
#include "platform/threads/plat_signalpipe.h"
#include "system/files/fileread.h"

namespace rux {

using namespace loadertypes;

namespace {

bool g_stop = false;
bool g_loadunderway = false;
bool g_suspended = false;
bool g_collectiveload = false;
t_hashtab *g_obexprototype = nullptr;
std::vector<t_symbol *> g_loading;  // the files being loaded, innermost last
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
    if (g_loadunderway) return false;
    if (!g_suspended && !loadbang_dequeuing()) loadbang_clearqueue();
    g_loadunderway = true;
    return true;
}

void end_load(bool outermost) {
    if (!outermost) return;
    g_loadunderway = false;
    // No embedded bpatcher of the text waits for contents past the load.
    bpatcher_endembedstack();
    if (!g_suspended) loadbang_dequeue();
}

// The patchers that "#N vpatcher" made during each older-format read under way, innermost last,
// and whether the read nested its patchers too deeply.
struct LegacyMade {
    std::vector<t_object *> patchers;
    bool toodeep = false;
    long capacity = -1;    // the atoms the text holds, or -1 when that is not known
    std::string refused;  // what the text asked for that it cannot hold
};
std::vector<LegacyMade> g_legacymade;

// As deep as the JSON reader lets patchers nest.
constexpr int kLegacyDepth = 1024;

bool is_patcher(t_object *o) { return object_isalive_valid(o) && object_classname(o) == gensym("jpatcher"); }

// The older text's messages stop between boxes once the program is asked to quit, and once the
// text asked for more than it can hold.
bool legacy_stop() { return loader_stoprequested() || (!g_legacymade.empty() && !g_legacymade.back().refused.empty()); }

// The text of the file read as messages (the older patcher text when it starts like one).
void *read_text(t_binbuf *b, const char *name, short path, t_fourcc type, long argc, t_atom *argv, bool openothers,
                bool xml, long *format, char *savedlockout, bool *lockoutsaved, bool *stopped) {
    const bool prefs = textpreferences_reading();
    bool savedmode = false;
    if (!prefs) savedmode = readatom_setlegacymode(true);
    // A settings file is read to its end: what a quit stopped would be written back short.
    const short err = binbuf_readuntil(b, name, path, type == kRuxb ? 1 : 0, prefs ? nullptr : loader_stoprequested, stopped);
    if (!prefs) readatom_setlegacymode(savedmode);
    if (err) return nullptr;
    *savedlockout = lockout_set(1);
    *lockoutsaved = true;
    if (binbuf_ispatchertext(b)) {
        g_rux_memislow = 0;
        *format = type == kRuxb ? 1 : 0;
        LegacyRead read(b->b_count);
        // A table makes no patcher, nor does a settings file.
        t_atom first;
        long t = 0, v = 0;
        const bool table = binbuf_getatom(b, &t, &v, &first) == 0 && first.a_type == A_SYM && first.a_w.w_sym == gensym("table");
        // The text is evaluated once, what was evaluated dropped as the evaluation goes on.
        binbuf_evalfile(b, argc, argv, prefs ? nullptr : legacy_stop, true);
        *stopped = !prefs && loader_stoprequested();
        return read.finish(name, !prefs && !table, !prefs && !table);
    }
    if (prefs) {
        // A settings file is a list of messages to the things of their first symbols, whatever
        // its first word (the MIDI settings begin with "#SM"); it makes no object.
        binbuf_evalfile(b, argc, argv);
        return nullptr;
    }
    if (openothers && !xml) {
        // A text window needs a display: without one the toolkit would reach for a default one,
        // and wait there for ever when nothing answers.
        if (!ui_hasdisplay()) {
            char full[MAX_PATH_CHARS];
            error("%s: can't open: showing it as text needs a display",
                  path_topathname(path, name, full) == 0 ? full : name);
        } else if (type == kRuxb) {
            jed_openbinbuf(b);
        } else {
            jed_openfile(name, path);
        }
    }
    return nullptr;
}

}  // namespace

LegacyRead::LegacyRead(long capacity)
    : patcher_(gensym("#P")->thing), box_(gensym("#B")->thing), prepared_(gensym("#PO")->thing),
      bpatchers_(gensym("#BP")->thing), named_(gensym("patcher")->thing) {
    g_legacymade.emplace_back();
    g_legacymade.back().capacity = capacity;
}

LegacyRead::~LegacyRead() { finish(nullptr, false, false); }

void *LegacyRead::finish(const char *name, bool wanted, bool tell_missing) {
    if (done_) return nullptr;
    done_ = true;
    std::vector<t_object *> made = std::move(g_legacymade.back().patchers);
    const bool toodeep = g_legacymade.back().toodeep;
    const std::string refused = std::move(g_legacymade.back().refused);
    g_legacymade.pop_back();
    // A text refused or stopped by a quit loads nothing; a stopped one is told by the loader.
    const bool stopped = !refused.empty() || loader_stoprequested();
    t_object *document = nullptr;
    bool first = true, unfinished = false;
    std::vector<t_object *> loose;
    for (t_object *o : made) {
        if (!is_patcher(o)) continue;
        auto *p = reinterpret_cast<t_jpatcher *>(o);
        if (p->box || p->assoc) continue;  // a box holds it
        // A document is the first patcher; text pasted into a patcher leaves none open.
        if ((first || !wanted) && p->importing) unfinished = true;
        if (first && wanted && !p->importing && !toodeep && !stopped) document = o;
        else loose.push_back(o);
        first = false;
    }
    for (t_object *o : loose)
        if (is_patcher(o)) freeobject(o);
    // A patcher left unfinished was still the current one; a bpatcher left waiting for its
    // "#BP pop" and a comment left waiting for its inlet or outlet box end with the read.
    gensym("#P")->thing = patcher_;
    gensym("#B")->thing = box_;
    gensym("#PO")->thing = prepared_;
    gensym("#BP")->thing = bpatchers_;
    gensym("patcher")->thing = named_;
    inoutbox_droppendingcomment();
    if (!refused.empty()) {
        if (name) error("patcher file %s: %s", name, refused.c_str());
        else error("patcher text: %s", refused.c_str());
    } else if (stopped) {
        // told by the loader
    } else if (toodeep) {
        if (name) error("patcher file %s: patchers nested too deeply", name);
        else error("patcher text: patchers nested too deeply");
    } else if (unfinished) {
        if (name) error("patcher file %s: missing pop", name);
        else error("patcher text: missing pop");
    } else if (wanted && !document && tell_missing && made.empty()) {
        error("patcher file %s missing patcher!", name ? name : "");
    }
    return document;
}

const char *loader_currentfile() { return g_loading.empty() ? nullptr : g_loading.back()->name; }

bool loader_stoprequested() { return g_stop || plat::signalpipe_pending(); }

void loader_requeststop(bool on) { g_stop = on; }

extern "C" RUX_API long quittask_requested(void) { return loader_stoprequested() ? 1 : 0; }

void loader_legacymade(void *patcher) {
    if (!g_legacymade.empty() && patcher) g_legacymade.back().patchers.push_back(static_cast<t_object *>(patcher));
}

bool loader_legacyloose(void *patcher) {
    auto *o = static_cast<t_object *>(patcher);
    if (g_legacymade.empty() || !is_patcher(o)) return false;
    auto *p = reinterpret_cast<t_jpatcher *>(o);
    if (p->importing || p->box || p->assoc) return false;
    // The patcher closed last is made late: look from the end.
    const std::vector<t_object *> &made = g_legacymade.back().patchers;
    return std::find(made.rbegin(), made.rend(), o) != made.rend();
}

bool loader_legacyholds(t_atom_long count, const char *what) {
    if (g_legacymade.empty()) return true;
    LegacyMade &read = g_legacymade.back();
    if (!read.refused.empty()) return false;
    if (read.capacity < 0 || count <= read.capacity) return true;
    read.refused = std::string(what ? what : "a count") + " of " + std::to_string(count) + " is more than the text holds";
    return false;
}

bool loader_legacyroom() {
    if (!g_legacymade.empty() && g_legacymade.back().toodeep) return false;
    // The patchers still open, each kept the one it opened in.
    int depth = 0;
    for (auto *p = static_cast<t_object *>(gensym("#P")->thing); depth < kLegacyDepth && is_patcher(p);
         p = reinterpret_cast<t_jpatcher *>(p)->savedpatcher) {
        if (!reinterpret_cast<t_jpatcher *>(p)->importing) break;
        ++depth;
    }
    if (depth < kLegacyDepth) return true;
    if (!g_legacymade.empty()) g_legacymade.back().toodeep = true;
    else error("patcher text: patchers nested too deeply");
    return false;
}

bool loader_refusenotregular(const char *name, short path) {
    if (!name) return false;
    char full[MAX_PATH_CHARS];
    if (path_topathname(path, name, full) != 0) return false;
    return !file_mayread(full, kDocumentFile);
}

bool loader_collectiveload() { return g_collectiveload; }

t_hashtab *loader_obexprototype() { return g_obexprototype; }

void fileload_setloader(t_fileloader loader) { g_override = loader; }

void loader_clearstack() { g_loading.clear(); }

namespace {

void *load_file(const char *name, short path, t_fourcc type, long argc, t_atom *argv, bool openothers,
                const t_loadmade *made) {
    if (!name) return nullptr;
    bool json = false, xml = false;
    if (type == kText) {
        char suffix[256];
        fileformat_suffix(name, suffix);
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

    if (loader_refusenotregular(name, path)) return nullptr;
    t_symbol *file = gensym(name);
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
    bool stopped = false;  // an older format's read under way when a quit was asked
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
            format = 2;
            // Each atom of the binary form takes a byte of the file at least.
            char full[MAX_PATH_CHARS];
            const plat::FileStat st = path_topathname(path, name, full) == 0 ? plat::file_stat(full) : plat::FileStat{};
            LegacyRead read(st.size > 0 && st.size < static_cast<uint64_t>(LONG_MAX) ? static_cast<long>(st.size) : -1);
            // A file that could not be read or a table answers nothing; both told or meant.
            const bool evaluated = binbuf_readbinary(path, name, argc, argv) != nullptr;
            stopped = loader_stoprequested();
            x = read.finish(name, true, evaluated);
        } else {
            x = read_text(b, name, path, type, argc, argv, openothers, xml, &format, &savedlockout, &lockoutsaved,
                          &stopped);
        }
    }
    if (x && g_rux_memislow) {
        if (g_rux_memislow == 1) error("%s: can't load, out of memory", name);
        freeobject(x);
        x = nullptr;
    }
    if ((x || stopped) && loader_stoprequested()) {
        // Asked to quit while reading: what was read is dropped rather than run.
        if (outermost) post("%s: loading stopped: the program is quitting", name);
        if (x) freeobject(x);
        x = nullptr;
    }
    if (x && zgetfn(static_cast<t_object *>(x), gensym("filename")))
        object_method(x, gensym("filename"), name, reinterpret_cast<void *>(static_cast<intptr_t>(path)),
                      reinterpret_cast<void *>(static_cast<intptr_t>(format)));
    if (b) freeobject(b);

    if (!g_loading.empty()) g_loading.pop_back();
    if (lockoutsaved) lockout_set(savedlockout);
    g_collectiveload = savedcollective;
    if (x && made && *made) (*made)(x);
    end_load(outermost);
    return x;
}

}  // namespace

void *loader_loadfile(const char *name, short path, t_fourcc type, long argc, t_atom *argv, bool openothers) {
    return load_file(name, path, type, argc, argv, openothers, nullptr);
}

void *loader_loadabstraction(long argc, t_atom *argv, const char *name, short path, t_fourcc type) {
    t_atom padded[10];
    short count = 0;
    argpad(argc, argv, &count, padded);
    return loader_loadfile(name, path, type, count, padded, false);
}

void *fileload_typed(short path, const char *name, t_fourcc type) {
    t_atom args[10];
    crosshatch(args);
    if (!name) return nullptr;
    std::string cut(name, strnlen(name, 511));
    g_collectiveload = path > 0;
    if (loader_refusenotregular(cut.c_str(), path)) return nullptr;
    if (!type) {
        const t_fourcc types[] = {kRuxb, kText};
        fileformat_gettype(&type, cut.c_str(), path, types, 2, 1);
    }
    void *x = loader_loadfile(cut.c_str(), path, type, 10, args, false);
    g_collectiveload = false;
    return x;
}

void *fileload_made(const char *name, short path, t_fourcc type, long argc, t_atom *argv, long *err,
                    const t_loadmade &made) {
    if (err) *err = 0;
    if (!name) return nullptr;
    std::string cut(name, strnlen(name, 511));
    if (path < 0) path_setdefaultsingle(path);
    if (loader_refusenotregular(cut.c_str(), path)) return nullptr;
    if (!type) {
        const t_fourcc types[] = {kRuxb, kText};
        fileformat_gettype(&type, cut.c_str(), path, types, 2, 1);
    }
    if (g_override) {
        void *x = g_override(cut.c_str(), path, type, argc, argv);
        if (x && made) made(x);
        return x;
    }
    g_collectiveload = path > 0;
    loader_clearstack();
    void *x = load_file(cut.c_str(), path, type, argc, argv, true, &made);
    g_collectiveload = false;
    return x;
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API void *fileload_extended(const char *name, short path, t_fourcc type, long argc, t_atom *argv, long *err) {
    return fileload_made(name, path, type, argc, argv, err, nullptr);
}

RUX_API void *fileload(const char *name, short path) { return fileload_type(name, path, 0); }

RUX_API void *fileload_type(const char *name, short path, t_fourcc type) {
    t_atom args[10];
    crosshatch(args);
    long err = 0;
    return fileload_extended(name, path, type, 10, args, &err);
}

RUX_API void *intload(const char *name, short path, long, short argc, t_atom *argv, short openothers) {
    if (g_rux_memislow || !name) return nullptr;
    t_atom padded[10];
    short count = 0;
    argpad(argc, argv, &count, padded);
    t_fileinfo info{};
    static const t_fourcc types[] = {kJSON, kRuxb, kText};
    if (loader_refusenotregular(name, path) || path_extendedfileinfo(name, path, &info, types, 3, 1) != 0) return nullptr;
    return loader_loadfile(name, path, info.type, count, padded, openothers != 0);
}

void *textpreferences_loadfile(short path, const char *name) {
    if (!name) return nullptr;
    static const t_fourcc types[] = {kRuxb, kText};
    t_fileinfo info{};
    if (loader_refusenotregular(name, path) || path_extendedfileinfo(name, path, &info, types, 2, 1) != 0) return nullptr;
    if (info.type != kRuxb && info.type != kText) return nullptr;
    return fileload_typed(path, name, info.type);
}

RUX_API void *lowload_jpatcher_frombuffer(const char *text, long length) {
    if (!text || length < 0) return nullptr;
    const bool outermost = begin_load();
    const bool savedcollective = g_collectiveload;
    g_collectiveload = true;
    void *x = patcher_parsebuffer(text, length);
    g_collectiveload = savedcollective;
    end_load(outermost);
    return x;
}

RUX_API void *lowload_jpatcher_frombuffer_withobexprototype(const char *text, long length, t_hashtab *prototype) {
    g_obexprototype = prototype;
    void *x = lowload_jpatcher_frombuffer(text, length);
    g_obexprototype = nullptr;
    return x;
}

RUX_API void loadbang_suspend(void) { g_suspended = true; }

RUX_API void loadbang_resume(void) {
    if (!g_suspended) return;
    g_suspended = false;
    if (!g_loadunderway) loadbang_dequeue();
}

}  // extern "C"
