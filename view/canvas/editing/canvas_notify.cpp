// What the views of one box or one cord do when the patcher tells of a change to it.
#include <cstring>
#include <string>
#include <unordered_map>

#include "patcher/cords/jpatchline.h"
#include "rux_attr.h"
#include "rux_jbox.h"
#include "rux_mess.h"
#include "rux_symbol.h"
#include "platform/plat_text.h"
#include "view/canvas/boxes/box_component.h"
#include "view/canvas/painting/kept_image_cache.h"
#include "view/canvas/boxes/box_drawing.h"
#include "view/canvas/patcher_canvas_parts.h"
#include "view/canvas/patcher_component.h"
#include "view/canvas/cords/patchline_component.h"
#include "view/canvas/boxes/textfield_component.h"

namespace {

// What boxNotify does for an event. Several event names may share one value, as the text
// attributes do with TextRefresh.
enum class BoxOp {
    PatchingRect,
    PresentationRect,
    Hidden,
    Canhilite,
    Background,
    Zorder,
    Ignoreclick,
    Redraw,
    Redrawcontents,
    TextRefresh,
    Color,
    Textmargins,
    Grabfocus,
    Inletoutlet,
    Annotation,
    Presentation,
    Opaque,
    Useimagebuffer,
    Showcaption,
    Hidecaption,
    Outline,
};

// Built on the first call and kept. The keys are symbol pointers, so a lookup compares addresses
// and not text. A new event needs an entry here as well as a case in boxNotify; without the entry
// it is reported as not handled.
const std::unordered_map<t_symbol *, BoxOp> &box_ops() {
    static const std::unordered_map<t_symbol *, BoxOp> ops = {
        {gensym("patching_rect"), BoxOp::PatchingRect},
        {gensym("presentation_rect"), BoxOp::PresentationRect},
        {gensym("hidden"), BoxOp::Hidden},
        {gensym("canhilite"), BoxOp::Canhilite},
        {gensym("background"), BoxOp::Background},
        {gensym("zorder"), BoxOp::Zorder},
        {gensym("ignoreclick"), BoxOp::Ignoreclick},
        {gensym("redraw"), BoxOp::Redraw},
        {gensym("redrawcontents"), BoxOp::Redrawcontents},
        {gensym("textchanged"), BoxOp::TextRefresh},
        {gensym("textcolor"), BoxOp::TextRefresh},
        {gensym("readonly"), BoxOp::TextRefresh},
        {gensym("wordwrap"), BoxOp::TextRefresh},
        {gensym("useellipsis"), BoxOp::TextRefresh},
        {gensym("autoscroll"), BoxOp::TextRefresh},
        {gensym("wantsreturn"), BoxOp::TextRefresh},
        {gensym("wantstab"), BoxOp::TextRefresh},
        {gensym("color"), BoxOp::Color},
        {gensym("textmargins"), BoxOp::Textmargins},
        {gensym("grabfocus"), BoxOp::Grabfocus},
        {gensym("inletoutlet"), BoxOp::Inletoutlet},
        {gensym("annotation"), BoxOp::Annotation},
        {gensym("presentation"), BoxOp::Presentation},
        {gensym("opaque"), BoxOp::Opaque},
        {gensym("useimagebuffer"), BoxOp::Useimagebuffer},
        {gensym("showcaption"), BoxOp::Showcaption},
        {gensym("hidecaption"), BoxOp::Hidecaption},
        {gensym("outline"), BoxOp::Outline},
    };
    return ops;
}

// Does nothing for a view that is not a BoxComponent, so callers need not check the kind.
void invalidate_layers(SelectableComponent *v) {
    if (auto *b = dynamic_cast<BoxComponent *>(v)) b->invalidateLayers();
}

}  // namespace

// Returns false for an unknown event or a box without a view, and true otherwise, even where the
// case finds nothing to do. Box fields are read when the event arrives, since the event itself
// carries no value.
bool PatcherComponent::boxNotify(t_symbol *event, t_object *box) {
    const auto &ops = box_ops();
    auto op = ops.find(event);
    SelectableComponent *v = findBoxView(box);
    if (op == ops.end() || !v) return false;
    if (op->second == BoxOp::PatchingRect) {
        // The common case of a moving box, answered before the rest is looked up.
        placeViewOnce(v, false);
        setCanvasUpdate();
        return true;
    }
    auto *b = reinterpret_cast<t_jbox *>(box);
    auto *bv = dynamic_cast<BoxComponent *>(v);
    switch (op->second) {
        case BoxOp::PatchingRect:
            break;
        case BoxOp::PresentationRect:
            // Unlike a patching change, this one also drops the kept layers before the view is
            // placed.
            invalidate_layers(v);
            placeViewOnce(v, false);
            setCanvasUpdate();
            break;
        case BoxOp::Hidden: {
            const bool shown = !jbox_isinvisibleinview(b, view);
            v->setVisible(shown);
            // A view that has just been hidden needs no repaint of its own.
            if (shown) v->repaint();
            setCanvasUpdate();
            break;
        }
        case BoxOp::Canhilite: {
            // While the patcher is unlocked each box takes the keyboard focus; when locked, only
            // one with canhilite set does.
            const bool wants = !isLocked() || b->canhilite;
            v->setWantsKeyboardFocus(wants);
            v->setMouseClickGrabsKeyboardFocus(wants);
            break;
        }
        case BoxOp::Background:
            placeBoxView(box);
            setCanvasUpdate();
            break;
        case BoxOp::Zorder:
            placeBoxView(box);
            break;
        case BoxOp::Ignoreclick:
            // Applied only while locked; in an unlocked patcher the event leaves the view's mouse
            // handling as it is. The two arguments cover the view itself and its children, which
            // are switched together.
            if (isLocked()) v->setInterceptsMouseClicks(!b->ignoreclick, !b->ignoreclick);
            break;
        case BoxOp::Redraw:
            invalidate_layers(v);
            v->repaint();
            break;
        case BoxOp::Redrawcontents: {
            t_jboxdrawparams params;
            // Zeroed so that a field the call does not fill is not left with stack contents.
            std::memset(&params, 0, sizeof params);
            jbox_getdrawparams(b, view, &params);
            invalidate_layers(v);
            v->repaint();
            break;
        }
        case BoxOp::TextRefresh:
            // Only an open editor is refreshed here. Its read-only state is read again from the
            // textfield, and the font is applied before the repaint so that the new look is what
            // gets drawn.
            if (bv && bv->getTextfieldComponent() && bv->getTextfieldComponent()->getEditor()) {
                TextfieldComponent *tf = bv->getTextfieldComponent();
                tf->getEditor()->setReadOnly(object_attr_getchar(tf->getTextfield(), gensym("readonly")) != 0);
                tf->applyEditorFont();
                tf->repaint();
            }
            break;
        case BoxOp::Color:
            v->repaint();
            break;
        case BoxOp::Textmargins:
            if (bv && bv->getTextfieldComponent()) bv->getTextfieldComponent()->updateZoomedBounds();
            break;
        case BoxOp::Grabfocus: {
            // The textfield is preferred over the box view where there is one. The casts give both
            // branches the same type.
            juce::Component *target = bv && bv->getTextfieldComponent()
                                          ? static_cast<juce::Component *>(bv->getTextfieldComponent())
                                          : static_cast<juce::Component *>(v);
            // Passing true counts focus held by a child, so an editor open inside the target keeps
            // the focus instead of losing it to its parent.
            if (!target->hasKeyboardFocus(true)) target->grabKeyboardFocus();
            break;
        }
        case BoxOp::Inletoutlet:
            invalidate_layers(v);
            break;
        case BoxOp::Annotation:
            invalidate_layers(v);
            v->repaint();
            break;
        case BoxOp::Presentation: {
            if (bv)
                bv->presentationChanged();
            else
                v->setVisible(boxShownInDisplay(box));
            // A box that is no longer shown leaves the selection; otherwise beginMoveSelection and
            // beginResizeSelection would go on changing a box the user can't see.
            if (!v->isVisible()) selectedBoxes.deselect(v);
            break;
        }
        case BoxOp::Opaque:
            // JUCE does not paint what lies behind an opaque component, so the box then has to
            // fill its whole area.
            v->setOpaque(b->opaque != 0);
            break;
        case BoxOp::Useimagebuffer:
            keptimage_setbuffered(*v, b->useimagebuffer != 0);
            break;
        case BoxOp::Showcaption: {
            char text[128] = {0};
            long x = 0, y = 0, w = 0, h = 0;
            // The object is asked only if it has the method. Without it no caption is shown, and
            // the event still counts as handled.
            if (b->object && zgetfn(b->object, gensym("getcaptioninfo"))) {
                // The arguments go through an untyped call, so the size is passed at pointer
                // width. It has to match the length of the text array.
                object_method(b->object, gensym("getcaptioninfo"), text, reinterpret_cast<void *>(128L), &x, &y, &w, &h);
                // Ends the text even if the object filled all 128 bytes; the conversion below
                // would otherwise read past the array.
                text[sizeof text - 1] = 0;
                BoxComponent::showCaptionFor(v, plat::juce_text(text), static_cast<int>(x), static_cast<int>(y),
                                             static_cast<int>(w), static_cast<int>(h));
            }
            break;
        }
        case BoxOp::Hidecaption:
            BoxComponent::hideCaption();
            break;
        case BoxOp::Outline:
            jbox_redraw(b);
            break;
    }
    return true;
}

// The counterpart of boxNotify for cords, with the same meaning of the result. The symbols are
// looked up once, and each event is then matched by comparing pointers.
bool PatcherComponent::cordNotify(t_symbol *event, t_object *cord) {
    static t_symbol *const linechanged = gensym("linechanged");
    static t_symbol *const hidden = gensym("hidden");
    static t_symbol *const color = gensym("color");
    static t_symbol *const addwiretap = gensym("addwiretap");
    static t_symbol *const removewiretap = gensym("removewiretap");
    static t_symbol *const pulsate = gensym("pulsate");
    SelectableComponent *v = findCordView(cord);
    if (!v) return false;
    auto *c = reinterpret_cast<rux::t_jpatchline *>(cord);
    if (event == linechanged) {
        // The second argument is true for a cord; the box events pass false.
        placeViewOnce(v, true);
        auto *pv = dynamic_cast<PatchlineComponent *>(v);
        // The badge follows the cord, so its bounds are updated after the view has been placed.
        if (pv && pv->getBadge()) pv->getBadge()->updateZoomedBounds();
        setCanvasUpdate();
    } else if (event == hidden) {
        showCordView(cord);
        setCanvasUpdate();
    } else if (event == color) {
        v->repaint();
    } else if (event == addwiretap) {
        // Other kinds of view get no badge but are still repainted.
        if (auto *pv = dynamic_cast<PatchlineComponent *>(v)) pv->makeBadge();
        v->repaint();
    } else if (event == removewiretap) {
        if (auto *pv = dynamic_cast<PatchlineComponent *>(v)) pv->removeBadge();
        v->repaint();
    } else if (event == pulsate) {
        if (auto *pv = dynamic_cast<PatchlineComponent *>(v)) {
            pv->updatePulse();
        } else if (!c->pulsate) {
            // A view that is not a PatchlineComponent is handled only when pulsing stops: the
            // phase goes back to 0 and one repaint draws the cord at rest.
            c->pulsephase = 0;
            v->repaint();
        }
    } else {
        return false;
    }
    return true;
}
