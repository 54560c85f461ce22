/*
 * Shows one view of a web box by hosting a browser engine's component inside a JUCE component.
 * Actions come in through applyAction, which reads the box's pending action and drives the engine,
 * made on the first navigation. Engine reports travel the other way, to the jweb functions; title,
 * load and failure pass only from the first view in the box's list. The engine's component is a
 * child only while this one is showing, and its bounds are cut to the part that is visible. The
 * box and the view component are not owned here.
 */
#include "view/web/my_web_component.h"

#include <algorithm>

#include "rux_post.h"
#include "rux_symbol.h"
#include "view/web/web_links.h"

namespace rux {

// Hears about moves and visibility changes of the parents as well as of the component itself,
// which resized() alone would miss: a scrolled or hidden parent changes what is visible without
// changing this component's size.
class MyWebComponent::Follower : public juce::ComponentMovementWatcher {
public:
    explicit Follower(MyWebComponent &c) : juce::ComponentMovementWatcher(&c), owner(c) {}
    void componentMovedOrResized(bool, bool) override {
        owner.fitEngineComponent();
        if (WebEngine *e = owner.getEngine()) e->followBounds();
    }
    void componentPeerChanged() override { owner.placeEngineComponent(); }
    void componentVisibilityChanged() override { owner.placeEngineComponent(); }

private:
    MyWebComponent &owner;
};

MyWebComponent::MyWebComponent(juce::Component *viewComponent_, t_jweb *owner_, t_object *view_)
    : viewComponent(viewComponent_), owner(owner_), url(gensym("")), view(view_) {
    setInterceptsMouseClicks(true, true);
    if (owner) scrollbars = owner->scrollbars != 0;
    if (viewComponent) viewComponent->addComponentListener(this);
    follower = std::make_unique<Follower>(*this);
    juce::Desktop::getInstance().addFocusChangeListener(this);
}

// Leaves the owner's list first, which is what jweb_handaction relies on when a view goes during
// an action. The follower is destroyed before the engine its callbacks use, and the engine's
// component is detached before the engine is.
MyWebComponent::~MyWebComponent() {
    if (viewComponent) viewComponent->removeComponentListener(this);
    if (owner && owner->views) {
        auto &v = *owner->views;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    juce::Desktop::getInstance().removeFocusChangeListener(this);
    follower.reset();
    if (engine)
        if (juce::Component *c = engine->component()) removeChildComponent(c);
    engine.reset();
}

// Makes the engine on first need and tries again on later calls if that failed. A new engine
// receives the remembered scrollbar setting, which may have been changed before it existed.
bool MyWebComponent::ensureEngine() {
    if (!engine) {
        engine = webengine_make(*this);
        if (engine) {
            engine->setScrollbars(scrollbars);
            webComponentChanged();
        }
    }
    return engine != nullptr;
}

void MyWebComponent::navigateTo(t_symbol *u) {
    if (!u) return;
    url = u;
    // A missing engine and a refused navigation are both reported as status -1, so the box returns
    // to its previous URL.
    if (!ensureEngine() || !engine->navigate(u->name)) webFailed(-1);
}

void MyWebComponent::reloadPage() {
    if (engine) engine->reload();
}

void MyWebComponent::findInPage(const std::string &text, bool forward) {
    if (engine && !text.empty()) engine->find(text, forward);
}

bool MyWebComponent::queryEditCommand(WebEdit command) const { return engine && engine->canEdit(command); }

void MyWebComponent::runEditCommand(WebEdit command) {
    if (engine) engine->edit(command);
}

void MyWebComponent::setScrollbars(bool on) {
    scrollbars = on;
    if (engine) engine->setScrollbars(on);
}

void MyWebComponent::applyAction(t_jweb *o) {
    if (!o) return;
    switch (o->pendingaction) {
        case JWEB_NAVIGATE: navigateTo(o->url); break;
        case JWEB_RELOAD: reloadPage(); break;
        case JWEB_FINDNEXT:
        case JWEB_FINDPREV:
            if (o->findtext) findInPage(o->findtext, o->pendingaction == JWEB_FINDNEXT);
            break;
        default: break;
    }
}

void MyWebComponent::resized() { fitEngineComponent(); }

// Intersects the local bounds with those of each ancestor, converted to local coordinates. A
// component 300 wide with its left 50 outside a parent gives an area starting at x 50, 250 wide.
juce::Rectangle<int> MyWebComponent::shownArea() const {
    juce::Rectangle<int> area = getLocalBounds();
    for (const juce::Component *p = getParentComponent(); p; p = p->getParentComponent())
        area = area.getIntersection(getLocalArea(p, p->getLocalBounds()));
    return area;
}

void MyWebComponent::fitEngineComponent() {
    juce::Component *c = engine ? engine->component() : nullptr;
    if (c && c->getParentComponent() == this) c->setBounds(shownArea());
}

// A box shown in two views loads its page twice, but only the first view reports, so one visit is
// recorded and one set of messages is sent. Removing the first view passes the role to the next.
t_jweb *MyWebComponent::reportingOwner() const {
    if (!owner || !owner->views || owner->views->empty() || owner->views->front() != this) return nullptr;
    return owner;
}

void MyWebComponent::webTitleChanged(const std::string &title) {
    if (t_jweb *o = reportingOwner()) jweb_titlechanged(o, title);
}

void MyWebComponent::webLoaded(const std::string &uri) {
    if (t_jweb *o = reportingOwner()) jweb_pageloaded(o, web_canonicalurl(uri));
}

void MyWebComponent::webFailed(long status) {
    if (t_jweb *o = reportingOwner()) jweb_navfailed(o, status);
}

// Does not go through reportingOwner: a link is followed in one view, which may not be the first.
void MyWebComponent::webLink(bool toApplication, const std::string &rest, bool fromFile) {
    if (!owner) return;
    // Any page may carry such a link: messages to the application come only from the pages
    // of files on this machine.
    if (toApplication && !fromFile) {
        error("jweb: a rux: link of a page not loaded from a file was ignored");
        return;
    }
    jweb_link(owner, toApplication, rest);
}

void MyWebComponent::webComponentChanged() { placeEngineComponent(); }

void MyWebComponent::placeEngineComponent() {
    juce::Component *c = engine ? engine->component() : nullptr;
    if (!c) return;
    // Several callbacks lead here, often for the same change. Testing the current parent makes
    // repeated calls do nothing.
    const bool show = isShowing();
    if (show && c->getParentComponent() != this) {
        addAndMakeVisible(c);
        fitEngineComponent();
    } else if (!show && c->getParentComponent() == this) {
        removeChildComponent(c);
    }
}

void MyWebComponent::componentMovedOrResized(juce::Component &, bool, bool wasResized) {
    // Autosize runs first because it may change the box's rectangle. A move without a resize only
    // needs the visible area worked out again.
    if (wasResized && owner) jweb_autosize(owner, view);
    fitEngineComponent();
}

// The page's window holds the keyboard while it is clicked into; when another component of the
// same window takes the focus (the find bar's field), the window takes the keyboard back.
void MyWebComponent::globalFocusChanged(juce::Component *focused) {
    juce::ComponentPeer *peer = getPeer();
    // Focus that is lost, goes to another window or lands inside this component is left alone.
    if (!focused || !peer || focused->getPeer() != peer || isParentOf(focused)) return;
    peer->grabFocus();
}

// The page's shortcuts are the window's: they go to the window as if typed there.
void MyWebComponent::webKey(char key, bool shift) {
    juce::ComponentPeer *peer = getPeer();
    if (!peer) return;
    const juce::ModifierKeys mods(juce::ModifierKeys::ctrlModifier | (shift ? juce::ModifierKeys::shiftModifier : 0));
    // JUCE key codes for letters are upper case, while the text character keeps its own case: 'f'
    // is sent with code 'F' and character 'f'.
    const int code = key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
    peer->handleKeyPress(juce::KeyPress(code, mods, static_cast<juce::juce_wchar>(key)));
}

void MyWebComponent::componentBeingDeleted(juce::Component &c) {
    // Clears the pointer so that the destructor does not remove its listener from a component that
    // is gone.
    if (&c == viewComponent) viewComponent = nullptr;
}

}  // namespace rux
