// "opened": reports every file the application opens (its full name, its name and its type),
// optionally only files of one type, and can load and bring to the front a patcher of its own
// each time.
#include "objects/classic/patchers/opened.h"

#include <cstring>
#include <unordered_set>
#include <vector>

#include "rux_atom.h"
#include "rux_loader.h"
#include "rux_locatefile.h"
#include "rux_mess.h"
#include "rux_object.h"
#include "rux_outlet.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_qelem.h"
#include "rux_sched.h"
#include "rux_symbol.h"
#include "objects/classic/classic.h"

namespace rux {

namespace {

constexpr t_fourcc kAnyType = 0x2D2D2D2D;  // '----'

struct t_opened {
    t_object ob;
    t_qelem *qelem;
    t_symbol *path;
    t_symbol *name;
    t_symbol *type;
    t_outlet *typeout;
    t_outlet *nameout;
    t_outlet *pathout;
    t_fourcc filter;
    t_symbol *patcher;
    t_opened *next;
    bool loading;  // its own patcher is being loaded
};

t_classhandle g_opened = nullptr;
t_opened *g_head = nullptr;  // newest first

// The objects alive, asked before loading: a patcher's load may free any of them.
std::unordered_set<t_opened *> &live() {
    static std::unordered_set<t_opened *> set;
    return set;
}

void send_symbol(t_outlet *outlet, t_symbol *s) {
    t_atom a;
    atom_setsym(&a, s);
    outlet_anything(outlet, gensym("symbol"), 1, &a);
}

void opened_report(t_opened *x) {
    send_symbol(x->typeout, x->type);
    send_symbol(x->nameout, x->name);
    send_symbol(x->pathout, x->path);
}

void *opened_bang(t_opened *x) {
    opened_report(x);
    return nullptr;
}

void opened_qfn(void *arg) {
    t_atom_long old = isr_set(1);
    opened_report(static_cast<t_opened *>(arg));
    isr_set(old);
}

// The four characters of a type code in reading order; zero bytes end the text.
t_symbol *type_symbol(t_fourcc type) {
    char text[5] = {static_cast<char>((type >> 24) & 0xff), static_cast<char>((type >> 16) & 0xff),
                    static_cast<char>((type >> 8) & 0xff), static_cast<char>(type & 0xff), 0};
    return gensym(text);
}

// Loads the object's patcher and brings it to the front. A load that opens files notifies every
// object again; while this object's own load runs, those notifications load nothing.
void load_patcher(t_opened *x) {
    if (x->loading) return;
    char name[MAX_PATH_CHARS];
    std::strncpy(name, x->patcher->name, sizeof(name) - 1);
    name[sizeof(name) - 1] = 0;
    short path = 0;
    t_fourcc type = 0;
    static const t_fourcc types[] = {FOURCC('r', 'u', 'x', 'b'), FOURCC('T', 'E', 'X', 'T'), FOURCC('J', 'S', 'O', 'N')};
    if (locatefile_extended(name, &path, &type, types, 3) != 0) {
        object_error(&x->ob, "can't open %s", x->patcher->name);
        return;
    }
    t_atom args[10];
    char placeholder[3] = "#0";
    for (int i = 0; i < 10; ++i) {
        placeholder[1] = static_cast<char>('0' + i);
        atom_setsym(&args[i], gensym(placeholder));
    }
    x->loading = true;
    long err = 0;
    void *loaded = fileload_extended(name, path, type, 10, args, &err);
    if (live().count(x)) x->loading = false;
    if (loaded) object_method(loaded, gensym("front"));
}

void *opened_assist(t_opened *, void *, long kind, long index, char *dst) {
    static const char *const outlets[] = {" Pathname", " Filename", " Four-character Type Code", nullptr};
    classic_assist(dst, "%s", kind == 1 ? " bang Reports Opened Filename and Type" : classic_pick(outlets, index));
    return nullptr;
}

void *opened_free(t_opened *x) {
    for (t_opened **p = &g_head; *p; p = &(*p)->next)
        if (*p == x) {
            *p = x->next;
            break;
        }
    live().erase(x);
    if (x->qelem) {
        qelem_unset(x->qelem);
        qelem_free(x->qelem);
        x->qelem = nullptr;
    }
    return nullptr;
}

void define() {
    classic_defineclass("opened", reinterpret_cast<t_method>(opened_free), sizeof(t_opened));
    classic_addmess(opened_bang, "bang");
    classic_addmess(opened_assist, "assist", "\x09");
}

// The first four bytes of a type name, big-endian, zero-padded when the name is shorter.
t_fourcc filter_of(t_symbol *s) {
    if (!s || !s->name[0]) return kAnyType;
    t_fourcc code = 0;
    size_t n = std::strlen(s->name);
    for (size_t i = 0; i < 4; ++i)
        code = (code << 8) | (i < n ? static_cast<unsigned char>(s->name[i]) : 0u);
    return code;
}

}  // namespace

void *opened_new(t_symbol *type, t_symbol *patcher) {
    auto *x = static_cast<t_opened *>(classic_newobject(&g_opened, define));
    if (!x) return nullptr;
    x->typeout = outlet_new(x, nullptr);
    x->nameout = outlet_new(x, nullptr);
    x->pathout = outlet_new(x, nullptr);
    x->qelem = qelem_new(x, opened_qfn);
    x->filter = filter_of(type);
    x->patcher = patcher ? patcher : gensym("");
    x->path = x->name = x->type = gensym("");
    x->loading = false;
    x->next = g_head;
    g_head = x;
    live().insert(x);
    return x;
}

}  // namespace rux

using namespace rux;

extern "C" short opened_notifyall(short path, t_fourcc type, const char *name) {
    t_symbol *file = gensym(name ? name : "");
    t_symbol *typesym = nullptr;
    t_symbol *full = nullptr;
    std::vector<t_opened *> loaders;
    short matched = 0;
    for (t_opened *x = g_head; x; x = x->next) {
        if (x->filter != type && x->filter != kAnyType) continue;
        matched = 1;
        if (!typesym) {
            typesym = type_symbol(type);
            char text[MAX_PATH_CHARS] = "";
            full = path_topathname(path, file->name, text) == 0 ? gensym(text) : nullptr;
        }
        x->name = file;
        if (full) x->path = full;
        x->type = typesym;
        if (x->patcher->name[0] && !x->loading) loaders.push_back(x);
        qelem_set(x->qelem);
    }
    for (t_opened *x : loaders)
        if (live().count(x)) load_patcher(x);
    return matched;
}
