// The controller's clipboard operations: copy, cut, paste (from JSON or older text), paste at a
// point, duplicate, paste-replace, and pasting a whole patcher file into a patcher. Each paste
// reads the boxes into the patcher with the paste offset added and ends in the after-create
// step, which records their removal for undo and places them.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "rux_atom.h"
#include "rux_binbuf.h"
#include "rux_classic.h"
#include "rux_dictionary.h"
#include "rux_json.h"
#include "rux_jpatchercontroller.h"
#include "rux_locatefile.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "rux_fileformat.h"
#include "rux_patcher.h"
#include "rux_path.h"
#include "kernel/text/binbuf.h"
#include "patcher/interface/classattr.h"
#include "clipboard.h"
#include "patcher/document/jpatcher_boxes.h"
#include "patcher/files/jpatcher_legacy.h"
#include "patcher/files/jpatcher_save.h"
#include "jpatchercontroller_internal.h"

namespace rux {

namespace {

constexpr long kPasteMenu = 0x1 | 0x2 | 0x10 | 0x40;   // 83
constexpr long kPasteAt = 0x1 | 0x2 | 0x4 | 0x10;      // 23
constexpr long kDuplicate = 0x1 | 0x10;                // 17
constexpr long kPasteReplace = 0x2 | 0x10;             // 18

// Methods answer with a pointer-sized value that really holds a number. Going through intptr_t
// makes the narrowing explicit where long is smaller than a pointer.
long answer_of(void *v) { return static_cast<long>(reinterpret_cast<intptr_t>(v)); }

// A patcher dictionary of the boxes and the cords among them; null when it holds no box.
t_dictionary *selection(t_jpatchercontroller *x, long ac, t_atom *av) {
    if (!x || !x->patcher || ac < 1 || !av) return nullptr;
    std::vector<t_atom> boxes;
    for (long i = 0; i < ac; ++i)
        if (t_jbox *b = controller_box(x, av + i)) {
            // Whatever form the caller used, name or object, the boxes are rewritten as object
            // atoms, so the writer and the search for cords get the same plain list. Atoms that
            // resolve to no box drop out.
            t_atom a;
            atom_setobj(&a, b);
            boxes.push_back(a);
        }
    if (boxes.empty()) return nullptr;
    t_dictionary *d = dictionary_new();
    if (!d) return nullptr;
    jpatcher_writeselection(x->patcher, d, static_cast<long>(boxes.size()), boxes.data());
    long n = 0;
    t_atom *cords = nullptr;
    // Only cords running between the chosen boxes are fetched. With A joined to B and B to C,
    // selecting A and B keeps the first cord and drops the second.
    jpatcher_getlinesbetween(&n, &cords, x->patcher, static_cast<long>(boxes.size()), boxes.data());
    t_atomarray *lines = jpatcher_cordentries(x->patcher, n, cords);
    sysmem_freeptr(cords);
    if (lines) dictionary_appendatomarray(d, PATCHER_SYM("lines"), reinterpret_cast<t_object *>(lines));
    // The caller has to free the dictionary.
    return d;
}

// Runs the read with the paste offset and created-boxes list in place, inside a nested group
// that becomes an item of the caller's transaction.
template <class Read>
long paste_with(t_jpatchercontroller *x, const char *group, long flags, Read read) {
    if (!x || !x->patcher) return -1;
    t_jpatcher *p = x->patcher;
    long result = -1;
    {
        ControllerTransaction t(x, group);
        // Outside paste-at mode the offset is the running paste step. In paste-at mode the caller
        // has already put its own offset in the patcher, and overwriting it would move the boxes
        // elsewhere.
        if (!x->pasteat) p->pasteoffset = x->pastestep;
        jpatcher_startcollecting(p);
        read(p);
        // Runs after the read and before collecting stops, because it works on the boxes just
        // created, and inside the transaction, so that its records land there.
        result = jpatchercontroller_aftercreate(flags, x, t.group(), x->view);
        jpatcher_stopcollecting(p);
    }
    // Cleared so that boxes read later are not shifted. In paste-at mode the caller that set the
    // offset clears it.
    if (!x->pasteat) p->pasteoffset = {0, 0};
    return result;
}

// Paste-at mode for the span of one call: the boxes go to (px, py).
template <class Body>
long at_point(t_jpatchercontroller *x, double px, double py, Body body) {
    // The previous mode is kept and put back, so a call made while paste-at is already on does not
    // switch it off. The patcher is used without a check, so callers test it first.
    const int32_t saved = x->pasteat;
    x->patcher->pasteoffset = {px, py};
    x->pasteat = 1;
    const long result = body();
    x->pasteat = saved;
    x->patcher->pasteoffset = {0, 0};
    return result;
}

}  // namespace

long jpatchercontroller_pastefromdictionary(t_jpatchercontroller *x, t_dictionary *d, long flags) {
    if (!d) return -1;
    // The dictionary is only read during this call and stays with the caller, who frees it.
    return paste_with(x, "pastefromdictionary", flags, [d](t_jpatcher *p) { jpatcher_readcontents(p, d); });
}

long jpatchercontroller_pastefrombinbuf(t_jpatchercontroller *x, t_binbuf *b, long loaderarg, long flags) {
    if (!b) return -1;
    // A whole patcher's "#N vpatcher" line takes this patcher rather than making one.
    return paste_with(x, "pastefrombinbuf", flags,
                      [b, loaderarg](t_jpatcher *p) { jpatcher_legacypaste(p, b, loaderarg != 0); });
}

long jpatchercontroller_copyop(t_jpatchercontroller *x, t_symbol *s, long ac, t_atom *av) {
    if (!x || !x->patcher) return -1;
    // A new copy starts the steps again, so the first paste after it lands 15 to the right and 15
    // down.
    x->pastestep = {0, 0};
    t_dictionary *d = selection(x, ac, av);
    if (!d) return -1;
    long result = -1;
    if (t_object *clip = clipboard_make()) {
        const bool compressed = s == PATCHER_SYM("copycompressed");
        result = compressed ? answer_of(object_method(clip, PATCHER_SYM("fromdictionary_compress"), d,
                                                    reinterpret_cast<void *>(1)))
                            : answer_of(object_method(clip, PATCHER_SYM("fromdictionary"), d));
        object_free(clip);
    }
    object_free(d);
    // Read after the clipboard has been written, so that jpatchercontroller_pasteop recognises
    // this copy and does not take it for one made elsewhere.
    x->pasteserial = clipboard_serial();
    return result;
}

long jpatchercontroller_cutop(t_jpatchercontroller *x, t_symbol *, long ac, t_atom *av) {
    if (!x || !x->patcher) return -1;
    ControllerTransaction t(PATCHER_SYM("cut"), x);
    // Copying comes first because it writes out the live boxes, which the next call removes. The
    // value returned is the copy's.
    const long result = jpatchercontroller_copyop(x, PATCHER_SYM("copy"), ac, av);
    jpatchercontroller_removeobjects(x, PATCHER_SYM("removeobjects"), ac, av);
    return result;
}

long jpatchercontroller_pasteop(t_jpatchercontroller *x, t_symbol *, long ac, t_atom *av) {
    if (!x || !x->patcher) return -1;
    // Flags are optional; a first atom that is missing or not an integer means 0.
    const long flags = ac > 0 && av && av[0].a_type == A_LONG ? atom_getlong(av) : 0;
    ControllerTransaction t(PATCHER_SYM("paste"), x);
    t_object *clip = clipboard_make();
    if (!clip) return -1;
    // A copy made anywhere else (another patcher, another program) starts the steps again, as
    // a copy here does.
    const uint64_t serial = clipboard_serial();
    if (serial != x->pasteserial) {
        x->pastestep = {0, 0};
        x->pasteserial = serial;
    }
    // The step grows before the paste. Three pastes after one copy land at offsets 15, 30 and 45,
    // so they do not cover each other or the original. It grows in paste-at mode too, although
    // paste_with does not use it there.
    x->pastestep.x += 15;
    x->pastestep.y += 15;
    long result = -1;
    // The patcher format is asked for first; the older text is read only if the clipboard does not
    // offer it. With neither, the result stays -1.
    if (answer_of(object_method(clip, PATCHER_SYM("hasdatatype"), reinterpret_cast<void *>(CLIPBOARD_PATCHER)))) {
        t_dictionary *d = nullptr;
        result = answer_of(object_method(clip, PATCHER_SYM("todictionary"), &d));
        if (result == 0 && d) {
            // The dictionary was made for this call and is freed as soon as the boxes have been
            // read from it.
            jpatchercontroller_pastefromdictionary(x, d, flags);
            object_free(d);
        }
    } else if (answer_of(object_method(clip, PATCHER_SYM("hasdatatype"), reinterpret_cast<void *>(CLIPBOARD_LEGACY)))) {
        if (t_binbuf *b = binbuf_new()) {
            // Filled in by "tobinbuf" and handed on as the loader argument of the older-text
            // paste.
            short whole = 0;
            result = answer_of(object_method(clip, PATCHER_SYM("tobinbuf"), b, &whole));
            if (result == 0) jpatchercontroller_pastefrombinbuf(x, b, whole, flags);
            freeobject(reinterpret_cast<t_object *>(b));
        }
    }
    object_free(clip);
    return result;
}

long jpatchercontroller_duplicate(t_jpatchercontroller *x, t_symbol *, long ac, t_atom *av) {
    if (!x || !x->patcher) return -1;
    ControllerTransaction t(PATCHER_SYM("dup"), x);
    // The boxes go straight from the patcher into a dictionary and back, so the clipboard and the
    // paste steps are left alone.
    t_dictionary *d = selection(x, ac, av);
    if (!d) return -1;
    const int32_t saved = x->pasteat;
    // Switching paste-at on keeps paste_with from using the running step. The fixed offset of 15
    // applies unless a surrounding call has already chosen a point.
    x->pasteat = 1;
    if (!saved) x->patcher->pasteoffset = {15, 15};
    const long result = jpatchercontroller_pastefromdictionary(x, d, kDuplicate);
    // paste_with does not clear the offset in this mode, so it has to be done here.
    x->patcher->pasteoffset = {0, 0};
    x->pasteat = saved;
    object_free(d);
    return result;
}

long jpatchercontroller_pastereplace(t_jpatchercontroller *x, t_symbol *, long ac, t_atom *av) {
    if (!x || !x->patcher) return -1;
    ControllerTransaction t(PATCHER_SYM("pastereplace"), x);
    t_object *clip = clipboard_make();
    if (!clip) return -1;
    t_dictionary *d = nullptr;
    long result = answer_of(object_method(clip, PATCHER_SYM("todictionary"), &d));
    object_free(clip);
    // An error from the clipboard is passed on as it is; an answer of 0 without a dictionary
    // becomes -1.
    if (result != 0 || !d) return result ? result : -1;
    std::vector<t_atom> args(2);
    // Flags and dictionary go first and the boxes to be replaced follow in the caller's order.
    atom_setlong(&args[0], kPasteReplace);
    atom_setobj(&args[1], d);
    for (long i = 0; i < ac && av; ++i) args.push_back(av[i]);
    result = jpatchercontroller_replace(x, PATCHER_SYM("replace"), static_cast<long>(args.size()), args.data());
    object_free(d);
    return result;
}

}  // namespace rux

using namespace rux;

namespace {

// Checks the class by its symbol before casting, so an exported function given null or another
// kind of object gets null here and can return -1.
t_jpatchercontroller *as_controller(t_object *o) {
    return o && object_classname(o) == PATCHER_SYM("jpatchercontroller") ? reinterpret_cast<t_jpatchercontroller *>(o)
                                                                         : nullptr;
}

}  // namespace

extern "C" {

RUX_API long jpatchercontroller_copy(t_object *controller, long count, t_atom *boxes, long compressed) {
    t_jpatchercontroller *x = as_controller(controller);
    if (!x) return -1;
    // The choice of symbol is what tells jpatchercontroller_copyop which of the two clipboard
    // methods to call.
    return jpatchercontroller_copyop(x, compressed ? PATCHER_SYM("copycompressed") : PATCHER_SYM("copy"), count, boxes);
}

RUX_API long jpatchercontroller_cut(t_object *controller, t_symbol *name, long count, t_atom *boxes) {
    t_jpatchercontroller *x = as_controller(controller);
    return x ? jpatchercontroller_cutop(x, name, count, boxes) : -1;
}

RUX_API long jpatchercontroller_paste(t_object *controller) {
    t_jpatchercontroller *x = as_controller(controller);
    if (!x) return -1;
    t_atom flags;
    atom_setlong(&flags, kPasteMenu);
    return jpatchercontroller_pasteop(x, PATCHER_SYM("paste"), 1, &flags);
}

RUX_API long jpatchercontroller_pasteat(double px, double py, t_object *controller, long *out) {
    t_jpatchercontroller *x = as_controller(controller);
    if (!x || !x->patcher) return -1;
    // The whole paste runs inside at_point, so px and py replace the running step and the earlier
    // mode is restored afterwards.
    const long result = at_point(x, px, py, [x] {
        t_atom flags;
        atom_setlong(&flags, kPasteAt);
        return jpatchercontroller_pasteop(x, PATCHER_SYM("paste"), 1, &flags);
    });
    // The result is returned and, if the caller gave a place for it, stored there too. A wrong
    // controller returns before this, leaving out untouched.
    if (out) *out = result;
    return result;
}

RUX_API long jpatchercontroller_pastefileat(t_object *controller, t_symbol *filename, double px, double py) {
    t_jpatchercontroller *x = as_controller(controller);
    if (!x || !x->patcher || !filename) return -1;
    return at_point(x, px, py, [x, filename]() -> long {
        char name[MAX_FILENAME_CHARS];
        // The search is given a buffer of its own, since a symbol's text is shared and must not be
        // written to. Longer names are cut to the buffer's size.
        snprintf(name, sizeof(name), "%s", filename->name);
        short path = 0;
        t_fourcc type = 0;
        t_fourcc types[3] = {FOURCC('J', 'S', 'O', 'N'), FOURCC('r', 'u', 'x', 'b'), FOURCC('T', 'E', 'X', 'T')};
        if (locatefile_extended(name, &path, &type, types, 3) != 0) return -1;
        // The type that the search found decides the reader: a dictionary for JSON, a binbuf for
        // the other two.
        if (type == FOURCC('J', 'S', 'O', 'N')) {
            t_dictionary *d = nullptr;
            if (dictionary_read(name, path, &d) != RUX_ERR_NONE || !d) return -1;
            t_object *entry = nullptr;
            long result = -1;
            // The entry belongs to the dictionary read from the file, so that is freed only after
            // the paste is done.
            if (dictionary_getdictionary(d, PATCHER_SYM("patcher"), &entry) == RUX_ERR_NONE && entry)
                result = jpatchercontroller_pastefromdictionary(x, reinterpret_cast<t_dictionary *>(entry), kPasteAt);
            object_free(d);
            return result;
        }
        t_binbuf *b = binbuf_new();
        if (!b) return -1;
        // The old mode is needed only while the file is read. The previous setting is put back
        // right away, whether or not the read failed, so that the paste and later reading are not
        // affected.
        const bool saved = readatom_setlegacymode(true);
        const short err = binbuf_read(b, name, path, type == FOURCC('r', 'u', 'x', 'b') ? 1 : 0);
        readatom_setlegacymode(saved);
        // A file holds a whole patcher, hence the loader argument 1. A failed read skips the
        // paste, but the binbuf is still freed.
        const long result = err ? -1 : jpatchercontroller_pastefrombinbuf(x, b, 1, kPasteAt);
        freeobject(reinterpret_cast<t_object *>(b));
        return result;
    });
}

RUX_API long jpatchercontroller_pastefileintoobject(void *, t_object *object, t_symbol *filename) {
    if (!object || !filename) return -1;
    long result = -1;
    // The index carries the place from one call to the next, so the loop goes through the object's
    // subpatchers until null comes back.
    long index = 0;
    while (t_object *sub = static_cast<t_object *>(object_subpatcher(object, &index, nullptr))) {
        t_object *controller = object_attr_getobj(sub, PATCHER_SYM("controller"));
        // Each subpatcher that has a controller gets the file at (0, 0). One success is enough for
        // a result of 0: if two of three pastes fail, the answer is still 0.
        if (controller && jpatchercontroller_pastefileat(controller, filename, 0, 0) == 0) result = 0;
    }
    return result;
}

}  // extern "C"
