// What the canvas's mouse, key and cord code shares: the patcher's editing controller, the box
// a view shows, and the patcher's grid.
#pragma once

#include <vector>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_jbox.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "patcher/editing/jpatchercontroller.h"
#include "view/canvas/painting/zoomable_component.h"

namespace canvasedit {

// The controller object as the controller record, or null for anything else.
inline rux::t_jpatchercontroller *controller(t_object *controller) {
    return controller && object_classname(controller) == gensym("jpatchercontroller")
               ? reinterpret_cast<rux::t_jpatchercontroller *>(controller)
               : nullptr;
}

// The box of a box view, or null for another view.
inline t_jbox *box(SelectableComponent *v) {
    return v && v->getKind() == gensym("box") ? reinterpret_cast<t_jbox *>(v->getModelObject()) : nullptr;
}

// The boxes of the selected box views of a selection set, as object atoms.
template <typename Set> std::vector<t_atom> boxAtoms(Set &set) {
    std::vector<t_atom> out;
    for (int i = 0; i < set.getNumSelected(); ++i)
        if (t_jbox *b = box(set.getSelectedItem(i))) {
            t_atom a;
            atom_setobj(&a, &b->header);
            out.push_back(a);
        }
    return out;
}

// The patcher's grid spacing, 15 by 15 when it gives none.
inline void gridSize(t_object *patcher, double *gx, double *gy) {
    *gx = *gy = 15.0;
    long ac = 0;
    t_atom *av = nullptr;
    if (patcher && object_attr_getvalueof(patcher, gensym("gridsize"), &ac, &av) == RUX_ERR_NONE && ac >= 2) {
        *gx = atom_getfloat(av);
        *gy = atom_getfloat(av + 1);
    }
    if (av) sysmem_freeptr(av);
}

}  // namespace canvasedit
