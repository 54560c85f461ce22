// Preset files: a dictionary holding "preset_data" as a patcher saves it, written as JSON for
// all used slots or one, and read back into the slots it holds (the others keep their content).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "objects/preset/preset.h"
#include "rux_dialog.h"
#include "rux_fileformat.h"
#include "rux_json.h"
#include "rux_locatefile.h"
#include "rux_mess.h"
#include "rux_object.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_qelem.h"
#include "rux_symbol.h"
#include "patcher/interface/classattr.h"

namespace rux {

namespace {

// [slot] [file name]: the slot (0 when not given) and the name (empty when not given).
struct FileArgs {
    // For writing, 0 means all used slots, since preset_jsave skips none when writeslot is 0.
    long slot = 0;
    t_symbol *name = nullptr;
};

// "3 a.ruxpresets" gives slot 3 and the name, "a.ruxpresets" slot 0 and the name, and "3" slot 3
// without a name, which leads to a dialog. A first atom of another type gives neither.
FileArgs parse(long ac, const t_atom *av) {
    FileArgs f;
    if (ac > 0 && av[0].a_type == A_SYM) {
        f.name = av[0].a_w.w_sym;
    } else if (ac > 0 && av[0].a_type == A_LONG) {
        f.slot = static_cast<long>(av[0].a_w.w_long);
        if (ac > 1 && av[1].a_type == A_SYM) f.name = av[1].a_w.w_sym;
    }
    if (f.name && !f.name->name[0]) f.name = nullptr;
    return f;
}

// x->storage must be set, so callers ask preset_storage first.
void forward(t_preset *x, const char *selector, long ac, t_atom *av) {
    object_method_typed(x->storage, gensym(selector), ac, av, nullptr);
}

// Only the file name counts for reading; a slot number in front of it is skipped over and the
// slots in the file decide where the data goes.
void do_read(void *object, t_symbol *, short ac, t_atom *av) {
    auto *x = static_cast<t_preset *>(object);
    const FileArgs args = parse(ac, av);
    t_fourcc types[3] = {FOURCC('J', 'S', 'O', 'N'), FOURCC('r', 'u', 'x', 'b'), FOURCC('T', 'E', 'X', 'T')};
    short ntypes = 3;
    // A type set by the "name" message replaces the built-in list and is offered in both byte
    // orders. Up to four characters are used: "AB" gives A, B, 0, 0 and 0, 0, B, A.
    if (x->filetype && x->filetype->name[0]) {
        unsigned char c[4] = {0, 0, 0, 0};
        std::memcpy(c, x->filetype->name, std::min<size_t>(4, std::strlen(x->filetype->name)));
        types[0] = FOURCC(c[0], c[1], c[2], c[3]);
        types[1] = FOURCC(c[3], c[2], c[1], c[0]);
        ntypes = 2;
    }
    char name[MAX_PATH_CHARS] = "";
    short path = 0;
    t_fourcc type = 0;
    if (!args.name) {
        // A nonzero result means the dialog was cancelled, which ends the read without an error.
        if (open_dialog(name, &path, &type, types, ntypes)) return;
    } else {
        std::snprintf(name, sizeof(name), "%s", args.name->name);
        if (locatefile_extended(name, &path, &type, types, ntypes)) {
            object_error(&x->box.header, "preset: file %s not found", args.name->name);
            return;
        }
    }
    if (type != FOURCC('J', 'S', 'O', 'N')) {
        object_error(&x->box.header, "importing old preset files not implemented");
        return;
    }
    // A file that is no dictionary, or whose "preset_data" is not a list of slots, changes nothing
    // and is named.
    t_dictionary *d = nullptr;
    if (dictionary_read(name, path, &d) != RUX_ERR_NONE || !d) {
        object_error(&x->box.header, "preset: %s is not a preset file", name);
        return;
    }
    long count = 0;
    t_atom *slots = nullptr;
    const bool found = dictionary_lookupatoms(d, PATCHER_SYM("preset_data"), &count, &slots) == RUX_ERR_NONE;
    bool slotlist = found;
    // Every element is checked before the first slot is loaded, so a list with one wrong element
    // does not leave half of it in the preset.
    for (long i = 0; slotlist && i < count; ++i) slotlist = atomisdictionary(slots + i);
    if (!slotlist) {
        object_error(&x->box.header, "preset: %s holds no list of preset slots under \"preset_data\"", name);
        object_free(d);
        return;
    }
    if (count > 0) preset_set_data(x, nullptr, count, slots);
    // The patcher is already complete here, so the names just loaded can be resolved to objects at
    // once and need not wait for a loadbang.
    preset_pending(x);
    // The slot atoms came from d, so it is released only after they have been loaded.
    object_free(d);
}

void do_write(void *object, t_symbol *, short ac, t_atom *av) {
    auto *x = static_cast<t_preset *>(object);
    const FileArgs args = parse(ac, av);
    char name[MAX_PATH_CHARS] = "";
    short path = 0;
    if (!args.name) {
        std::snprintf(name, sizeof(name), "%s", "untitled.ruxpresets");
        t_fourcc type = FOURCC('J', 'S', 'O', 'N');
        t_fourcc types[1] = {type};
        if (saveasdialog_extended(name, &path, &type, types, 1)) return;
    } else {
        std::snprintf(name, sizeof(name), "%s", args.name->name);
    }
    t_dictionary *d = dictionary_new();
    if (!d) return;
    // Limits preset_jsave to one slot for this call. It must go back to 0 right after, or the next
    // save of the patcher would keep only that slot.
    x->writeslot = args.slot;
    preset_jsave(x, d);
    x->writeslot = 0;
    dictionary_write(d, name, path);
    object_free(d);
}

}  // namespace

// A linked storage gets the message at once. Otherwise the work is deferred to the main thread,
// where a dialog may be opened.
void *preset_read(t_preset *x, t_symbol *s, long ac, t_atom *av) {
    if (preset_storage(x)) {
        forward(x, "read", ac, av);
        return nullptr;
    }
    defer(x, do_read, s, static_cast<short>(ac), av);
    return nullptr;
}

void *preset_write(t_preset *x, t_symbol *s, long ac, t_atom *av) {
    if (preset_storage(x)) {
        forward(x, "write", ac, av);
        return nullptr;
    }
    defer(x, do_write, s, static_cast<short>(ac), av);
    return nullptr;
}

// The symbol is used by the next do_read; a message without one clears it and brings the built-in
// types back.
void *preset_name(t_preset *x, t_symbol *, long ac, t_atom *av) {
    x->filetype = ac > 0 && av && av->a_type == A_SYM ? av->a_w.w_sym : gensym("");
    return nullptr;
}

}  // namespace rux
