// What follows every creation of boxes through the controller (recording their removal,
// selecting them, bringing them to the front, fixing widths, starting to edit a new text box),
// replacing boxes, and the clipboard operations, which do not work yet without a clipboard.
#include <cstdint>
#include <vector>

#include "rux_attr.h"
#include "rux_jpatchercontroller.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "patcher/classattr.h"
#include "patcher/jpatcher_boxes.h"
#include "patcher/jpatchercontroller_internal.h"

namespace rux {

// Works on the boxes the patcher has collected, so the caller must start collecting before it
// creates them and stop only after this call, as jpatchercontroller_replace does. Returns 0 only
// when there were boxes and a group was given to record in, otherwise -1. In flags, 0x1 brings to
// the front, 0x8 fixes widths, 0x10 selects and 0x80 hands on the prototype name.
long jpatchercontroller_aftercreate(long flags, t_jpatchercontroller *x, t_jundo_commandgroup *group, t_object *view) {
    if (!x || !x->patcher) return -1;
    const bool replaying = controller_replaying(x);
    if (replaying) flags |= 0x2;
    long result = -1;
    long n = 0;
    t_atom *made = nullptr;
    if (jpatcher_getcreatedboxes(x->patcher, &n, &made) == 0 && n > 0) {
        t_object *edit = nullptr;
        // Editing starts only when exactly one box was made and it is one of the three text
        // classes. With several new boxes there is no single one to edit.
        if (x->editnewbox && n == 1) {
            t_object *b = static_cast<t_object *>(atom_getobj(made));
            t_symbol *c = b ? object_classname(b) : nullptr;
            if (c == PATCHER_SYM("newobj") || c == PATCHER_SYM("message") || c == PATCHER_SYM("comment")) edit = b;
        }
        if (view) {
            // Boxes made in a view that shows the presentation are added to it, or they would not
            // appear there. A replay leaves this step out, like bringing to the front below.
            if (!replaying && object_attr_getlong(view, PATCHER_SYM("presentation"))) {
                t_atom one;
                atom_setlong(&one, 1);
                jpatchercontroller_setattr_atoms(x, 1, &one, PATCHER_SYM("presentation"), n, made);
            }
            // A box about to be edited is not selected as well, and a locked view gets no
            // selection.
            if ((flags & 0x10) && !object_attr_getlong(view, PATCHER_SYM("locked")) && !edit)
                object_attr_setvalueof(view, PATCHER_SYM("selectedboxes"), n, made);
        }
        if ((flags & 0x1) && !replaying) {
            t_atom rv;
            object_method_typed(x->patcher, PATCHER_SYM("bringtofront"), n, made, &rv);
        }
        // Undoing a creation means removing the boxes, so that command is recorded. It holds
        // references built by controller_refatom and not the box atoms themselves, and a box that
        // yields no reference is left out.
        if (group) {
            std::vector<t_atom> refs;
            for (long i = 0; i < n; ++i) {
                t_atom ref;
                if (controller_refatom(static_cast<t_object *>(atom_getobj(made + i)), &ref)) refs.push_back(ref);
            }
            if (!refs.empty())
                jpatchercontroller_record(x, group, nullptr, PATCHER_SYM("removeobjects"), static_cast<long>(refs.size()),
                                          refs.data());
            result = 0;
        }
        if (flags & 0x8)
            for (long i = 0; i < n; ++i) controller_fixwidth(static_cast<t_object *>(atom_getobj(made + i)), view, nullptr);
        if ((flags & 0x80) && x->prototypename) {
            for (long i = 0; i < n; ++i)
                reinterpret_cast<t_jbox *>(atom_getobj(made + i))->prototypename = x->prototypename;
            // The name serves one creation only, so it is cleared once the new boxes carry it.
            x->prototypename = nullptr;
        }
        // Comes last, so that the steps above are done before the text box opens for editing.
        if (edit && view) object_method(view, PATCHER_SYM("begineditbox"), edit);
    }
    sysmem_freeptr(made);
    // The request holds for one call, even if no box was made, so it cannot spill over to a later
    // creation.
    x->editnewbox = 0;
    return result;
}

long jpatchercontroller_replace(t_jpatchercontroller *x, t_symbol *, long ac, t_atom *av) {
    if (!x || !x->patcher || ac < 1 || !av) return -1;
    long flags = 0;
    // A leading integer is taken as flags and removed before the rest goes to the patcher. A
    // leading 17, which is 0x11, brings the new boxes to the front and selects them.
    if (av[0].a_type == A_LONG) {
        flags = atom_getlong(av);
        ++av;
        --ac;
    }
    // Lives until the function returns, so the group it supplies covers both the replacing and the
    // recorded removal, and it ends after collecting has stopped.
    ControllerTransaction t(x, PATCHER_SYM("replace"));
    jpatcher_startcollecting(x->patcher);
    t_atom rv;
    object_method_typed(x->patcher, PATCHER_SYM("replace"), ac, av, &rv);
    jpatchercontroller_aftercreate(flags, x, t.group(), x->view);
    jpatcher_stopcollecting(x->patcher);
    return rv.a_type == A_LONG ? atom_getlong(&rv) : 0;
}

long jpatchercontroller_clipboardop(t_jpatchercontroller *, t_symbol *, long, t_atom *) { return -1; }

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API long jpatchercontroller_pastefileat(t_object *, t_symbol *, double, double) { return -1; }

RUX_API long jpatchercontroller_pastefileintoobject(void *, t_object *, t_symbol *) { return -1; }

}  // extern "C"
