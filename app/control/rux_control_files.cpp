// The control object's messages of the settings files: remembered dialog folders and recent
// files; the files that provide object names; content sniffers; the font tables and the object
// categories; the way in to the MIDI system; documentation pages.
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/fonttable.h"
#include "app/objcategories.h"
#include "rux_control.h"
#include "rux_control_methods.h"
#include "kernel/objects/object_internal.h"
#include "rux_atom.h"
#include "rux_fileformat.h"
#include "rux_mess.h"
#include "rux_class.h"
#include "rux_fileusage.h"
#include "rux_jkeyboard.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "app/nametab.h"
#include "system/dialogs/dialog.h"
#include "system/files/fileformat.h"
#include "system/files/fileusage.h"

namespace rux {

namespace {

// The patterns of "definesniffer", one entry a byte, -1 for any byte. They live as long as their
// sniffer, which is as long as the program.
struct Pattern {
    t_fourcc type;
    std::vector<int32_t> bytes;
};
std::vector<std::unique_ptr<Pattern>> g_patterns;

// A file at least as long as the pattern whose first bytes equal it entry by entry; an entry
// outside -1..255 matches no byte.
long pattern_matches(t_sysfile *, const unsigned char *bytes, long, long available, long, void *data) {
    const auto *p = static_cast<const Pattern *>(data);
    if (available < static_cast<long>(p->bytes.size())) return 0;
    for (size_t i = 0; i < p->bytes.size(); ++i)
        if (p->bytes[i] != -1 && p->bytes[i] != bytes[i]) return 0;
    return 1;
}

bool installed(const Pattern *p) {
    for (t_fileformat_sniffer *s : fileformat_sniffers())
        if (s->type == p->type) return s->data == p;
    return false;
}

}  // namespace

namespace ctl {

void *definesniffer(t_object *, t_symbol *, long ac, t_atom *av) {
    if (ac < 1 || !av || av[0].a_type != A_SYM || !av[0].a_w.w_sym) return nullptr;
    auto p = std::make_unique<Pattern>();
    typecode_fromstring(av[0].a_w.w_sym, &p->type);
    for (long i = 1; i < ac; ++i) {
        const t_atom &a = av[i];
        if (a.a_type == A_SYM && a.a_w.w_sym)
            p->bytes.push_back(a.a_w.w_sym->name[0] == '*' ? -1 : static_cast<unsigned char>(a.a_w.w_sym->name[0]));
        else if (a.a_type == A_LONG)
            p->bytes.push_back(a.a_w.w_long);
        else
            p->bytes.push_back(-1);
    }
    fileformat_installsniffer(p->type, pattern_matches, static_cast<long>(p->bytes.size()), p.get());
    // A type keeps the first sniffer it was given.
    if (installed(p.get())) g_patterns.push_back(std::move(p));
    return nullptr;
}

void forgetsniffers() {
    for (const auto &p : g_patterns) fileformat_removesniffer(p->type, pattern_matches);
    g_patterns.clear();
}

void *midi(t_object *, t_symbol *, long ac, t_atom *av) {
    auto *system = static_cast<t_object *>(gensym("#SM")->thing);
    if (ac < 1 || !av || av[0].a_type != A_SYM || !av[0].a_w.w_sym || !object_isalive_valid(system)) return nullptr;
    typedmess(system, av[0].a_w.w_sym, ac - 1, ac > 1 ? av + 1 : nullptr);
    return nullptr;
}

void *getenablepathcache(t_object *, t_symbol *receiver) {
    rux_reply_long(receiver, 1);
    return nullptr;
}

// ---- font tables and object categories ----
void *fontmap(t_object *, t_symbol *from, t_symbol *to) {
    fontmap_add(from, to, false);
    return nullptr;
}
void *genericfontmap(t_object *, t_symbol *from, t_symbol *to) {
    fontmap_add(from, to, true);
    return nullptr;
}
void *savefontmap(t_object *, t_symbol *from, t_symbol *to) {
    fontmap_addsave(from, to, false);
    return nullptr;
}
void *genericsavefontmap(t_object *, t_symbol *from, t_symbol *to) {
    fontmap_addsave(from, to, true);
    return nullptr;
}

// Font numbers are 16-bit: a larger one would register a wrapped number in another font's place.
void *fontinfo(t_object *, long number, t_symbol *name) {
    if (number < INT16_MIN || number > INT16_MAX) {
        error("fontinfo: %ld is not a font number (-32768 to 32767)", number);
        return nullptr;
    }
    fonttable_add(static_cast<int16_t>(number), name);
    return nullptr;
}

void *oblist(t_object *, t_symbol *category, t_symbol *name, t_symbol *) {
    objcategories_add(category, name);
    return nullptr;
}

void *findertest(t_object *) {
    objcategories_post();
    return nullptr;
}

void *setdialogpath(t_object *, t_symbol *type, t_symbol *folder) {
    if (type && folder) dialogpaths_set(folder->name, type->name);
    return nullptr;
}

void *recentfile(t_object *, t_symbol *name, t_symbol *fullname, long flag) {
    if (name && fullname && *name->name && *fullname->name) recent_recordfile(name, fullname, flag);
    return nullptr;
}

void *objectfile(t_object *, t_symbol *object, t_symbol *file, t_symbol *ref) {
    nametab_add(object, file, ref);
    return nullptr;
}

namespace {

void doc(long argc, t_atom *argv, bool open) {
    if (argc < 1 || !argv || (argv[0].a_type == A_SYM && !argv[0].a_w.w_sym)) {
        error("rux showdoc needs URL/filename and optional style arg");
        return;
    }
    t_symbol *style = nullptr;
    if (argc >= 2) style = argv[1].a_type == A_SYM && argv[1].a_w.w_sym ? argv[1].a_w.w_sym : gensym("");
    docwindow_open(argv[0].a_type == A_SYM ? argv[0].a_w.w_sym : gensym(""), style, open);
}

}  // namespace

void docwindow_open(t_symbol *page, t_symbol *style, bool open) {
    t_atom args[3];
    atom_setsym(args, page);
    if (style)
        atom_setsym(args + 1, style);
    else
        atom_setobj(args + 1, nullptr);
    const bool alt = (jkeyboard_getcurrentmodifiers() & JKEYBOARD_MOD_ALT) != 0;
    atom_setlong(args + 2, open || alt ? 1 : 0);
    object_new_typed(gensym("nobox"), gensym("docwindow"), 3, args);
}

void *showdoc(t_object *, t_symbol *, long ac, t_atom *av) {
    doc(ac, av, false);
    return nullptr;
}

void *opendoc(t_object *, t_symbol *, long ac, t_atom *av) {
    doc(ac, av, true);
    return nullptr;
}

}  // namespace ctl
}  // namespace rux
