// Files and dragged items dropped on a canvas.
#include <cmath>

#include "rux_mess.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "canvas_file_atoms.h"
#include "view/canvas/patcher_component.h"
#include "view/jdrag.h"

// Passes drops on to the objects behind the canvas: files as symbol atoms straight to the view, at
// the point the toolkit gave, and dragged items through the base class, at a point converted to
// patcher units.
void PatcherComponent::filesDropped(const juce::StringArray &files, int x, int y) {
    if (!view || files.isEmpty()) return;
    long count = 0;
    t_atom *av = canvas_file_atoms(files, &count);
    using DropMethod = void *(*)(t_object *, double, double, long, t_atom *);
    // A view with no "dropfiles" method lets the drop pass; the atom array is freed below either
    // way.
    if (auto fn = reinterpret_cast<DropMethod>(zgetfn(view, gensym("dropfiles"))))
        fn(view, static_cast<double>(x), static_cast<double>(y), count, av);
    if (av) sysmem_freeptr(av);
}

void PatcherComponent::itemDropped(const SourceDetails &details) {
    const juce::Point<int> screen = localPointToGlobal(details.localPosition);
    double px = 0, py = 0;
    screenToPatcher(screen.x, screen.y, &px, &py);
    if (!target) target = getDropTarget();
    DragRecipient::view = getDropView();
    if (t_object *jdrag = jdrag_fromstring(details.description.toString().toRawUTF8()))
        object_method(jdrag, gensym("setglobalcoords"), static_cast<long>(screen.x), static_cast<long>(screen.y));
    // The patcher hears the drop at the point in patcher units.
    SourceDetails inPatcher(details.description, details.sourceComponent.get(),
                            juce::Point<int>(static_cast<int>(std::lround(px)), static_cast<int>(std::lround(py))));
    // With no owner component set, the point, already in patcher units, is not converted from
    // screen coordinates a second time.
    setOwnerComponent(nullptr);
    DragRecipient::itemDropped(inPatcher);
}
