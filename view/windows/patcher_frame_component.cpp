#include "view/windows/patcher_frame_component.h"

#include <string>

#include "rux_attr.h"
#include "rux_obex.h"
#include "rux_object.h"
#include "rux_qelem.h"
#include "rux_reveal.h"
#include "rux_symbol.h"
#include "patcher/files/jpatcher_help.h"
#include "patcher/document/jpatcher_notify.h"
#include "view/canvas/patcher_canvas_parts.h"
#include "view/canvas/patcher_component.h"
#include "view/canvas/patcherview/patcherview.h"
#include "view/toolkit/desktop_windows.h"
#include "view/windows/patcher_toolbar.h"
#include "view/windows/rux_toplevel_window.h"

namespace {

rux::t_jpatcher *patcher_of(t_object *view) {
    rux::t_patcherview *x = rux::patcherview_cast(view);
    return x ? rux::patcherview_livepatcher(x) : nullptr;
}

// The deferred "obtrusiveerror" after the close box: the views show the next error, or hide
// the bar, once the click is over. The patcher may have gone meanwhile.
void notify_error_later(void *patcher, t_symbol *, short, t_atom *) {
    if (!rux_object_isalive(patcher)) return;
    rux::jpatcher_notifyviews(static_cast<rux::t_jpatcher *>(patcher), gensym("obtrusiveerror"), nullptr);
}

}  // namespace

PatcherFrameComponent::PatcherFrameComponent(t_object *owner, juce::Component *content)
    : view(owner), canvas(content) {
    setOpaque(false);
    setWantsKeyboardFocus(false);
    if (canvas) {
        setSize(canvas->getWidth(), canvas->getHeight());
        // The canvas shows with the frame (visibilityChanged); until then nothing repaints.
        addChildComponent(canvas);
        canvas->addComponentListener(this);
    }
    // The find bar of a patcher window (with its select-all button), hidden until asked for; it
    // tells the view what it is asked.
    findBar = std::make_unique<FindComponent>(true);
    findBar->setOwner(view);
    addChildComponent(findBar.get());
    // The toolbar of the view's "toolbarid": a definition without items makes none, and the view
    // then shows none.
    toolbar = std::make_unique<PatcherToolbarComponent>(view);
    if (toolbar->getNumItems() > 0) {
        addChildComponent(toolbar.get());
        if (view && object_attr_getlong(view, gensym("toolbarvisible"))) toolbar->setVisible(true);
    } else {
        toolbar.reset();
        if (view && object_attr_getlong(view, gensym("toolbarvisible")))
            object_attr_setlong(view, gensym("toolbarvisible"), 0);
    }
    messageBar = std::make_unique<MessageBarComponent>();
    messageBar->addListener(this);
    messageBar->setSize(getWidth(), 0);
    addAndMakeVisible(messageBar.get());
    messageBar->addComponentListener(this);
    if (toolbar) {
        toolbar->setStyle(juce::Toolbar::iconsOnly);
        resized();
    }
}

PatcherFrameComponent::~PatcherFrameComponent() {
    if (messageBar) {
        messageBar->removeComponentListener(this);
        messageBar->removeListener(this);
    }
    if (canvas) {
        canvas->removeComponentListener(this);
        removeChildComponent(canvas);
    }
    toolbar.reset();
    messageBar.reset();
    findBar.reset();
}

bool PatcherFrameComponent::setActive(bool on) {
    if (on == active) return false;
    active = on;
    if (toolbar) toolbar->setActive(on);
    return true;
}

void PatcherFrameComponent::setToolbarVisible(bool on) {
    if (!toolbar || toolbar->isVisible() == on) return;
    toolbar->setVisible(on);
    resized();
}

bool PatcherFrameComponent::isToolbarVisible() const { return toolbar && toolbar->isVisible(); }

void PatcherFrameComponent::invalidateToolbar() {
    if (toolbar) toolbar->refreshButtons();
}

bool PatcherFrameComponent::isFullScreen() const {
    juce::Component *top = getTopLevelComponent();
    if (top == this) return false;
    if (auto *w = dynamic_cast<RuxTopLevelWindow *>(top))
        if (w->isFullScreenMode()) return true;
    return top && rux::toolkit::isFullScreen(*top);
}

void PatcherFrameComponent::resized() {
    const int w = getWidth(), h = getHeight();
    const int findH = getFindBarHeight();
    const int messageH = getMessageBarHeight();
    const int toolbarH = isToolbarVisible() && !isFullScreen() ? toolbarHeight : 0;
    if (messageBar) messageBar->setBounds(0, 0, w, messageH);
    if (findBar) findBar->setBounds(0, messageH, w, findH);
    if (canvas) canvas->setBounds(0, findH + messageH, w, h - toolbarH - messageH - findH);
    if (toolbar) toolbar->setBounds(0, h - toolbarH, w, toolbarH);
}

void PatcherFrameComponent::visibilityChanged() {
    if (canvas && isVisible() && !canvas->isVisible()) canvas->setVisible(true);
}

void PatcherFrameComponent::showFindBar(bool show, bool selectAll) {
    auto *pc = dynamic_cast<PatcherComponent *>(canvas);
    PatcherViewport *vp = pc ? pc->getViewport() : nullptr;
    const bool was = findBar->isVisible();
    // Where the view stands (the target of a running scroll animation).
    const juce::Point<int> position = vp ? vp->getEffectiveViewPosition() : juce::Point<int>();
    findBar->setShown(selectAll);
    findBar->setVisible(show);
    if (show) findBar->focusSearchField();
    resized();
    // The canvas moved down (or up) by the bar's height: the patcher keeps its place in the window.
    if (!vp || was == show) return;
    const int dy = show ? FindComponent::kHeight : -FindComponent::kHeight;
    const juce::Point<int> target = position.translated(0, dy);
    double cx = 0, cy = 0;
    pc->contentToPatcher(vp->getViewedComponent(), target, &cx, &cy);
    pc->scrollToPoint(cx, cy, false);
}

void PatcherFrameComponent::showPatcherError() {
    if (!messageBar) return;
    const char *text = nullptr;
    t_object *object = nullptr;
    rux::jpatcher_peekerror(&text, patcher_of(view), &object);
    juce::String name;
    if (object && rux_object_isalive(object))
        if (t_symbol *cls = object_classname(object)) name = juce::String::fromUTF8(cls->name);
    messageBar->setMessage(name, text ? juce::String::fromUTF8(text) : juce::String());
}

void PatcherFrameComponent::messageBarClicked(MessageBarComponent *) {
    rux::t_jpatcher *p = patcher_of(view);
    const char *text = nullptr;
    t_object *object = nullptr;
    rux::jpatcher_peekerror(&text, p, &object);
    // The error outlives its object: only an object (and a patcher) the registry still knows
    // is read.
    if (!p || !text || !object || !rux_object_isalive(object)) return;
    t_object *holder = nullptr;
    if (object_obex_lookup(object, gensym("#P"), &holder) != RUX_ERR_NONE || !holder || !rux_object_isalive(holder))
        return;
    if (holder == &p->ob) {
        patcherview_tingeobjects(1, &object, view);
        return;
    }
    const std::string message = text;
    object_show(1, &object);
    if (!rux_object_isalive(holder) || !rux_object_isalive(object)) return;
    rux::jpatcher_pusherror(reinterpret_cast<rux::t_jpatcher *>(holder), message.c_str(), object);
    // The view may have gone with what the other window did.
    if ((p = patcher_of(view))) rux::jpatcher_poperror(p);
}

void PatcherFrameComponent::messageBarCloseClicked(MessageBarComponent *) {
    rux::t_jpatcher *p = patcher_of(view);
    if (!p) return;
    rux::jpatcher_droperror(p);
    defer_low(p, notify_error_later, nullptr, 0, nullptr);
}

void PatcherFrameComponent::componentMovedOrResized(juce::Component &component, bool, bool wasResized) {
    if (&component == messageBar.get() && wasResized) resized();
}

void PatcherFrameComponent::componentBeingDeleted(juce::Component &component) {
    if (&component == canvas) canvas = nullptr;
}
