// The web box's component in one patcher view: it runs the box's page in an engine, shows the
// engine's component, and reports the engine's events to the box. It follows the view's
// component, so that the box can keep its gaps when the view is resized (autosize).
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>

#include "rux_object.h"
#include "view/web/jweb.h"
#include "view/web/web_engine.h"

namespace rux {

class MyWebComponent : public juce::Component,
                       public WebEngineClient,
                       private juce::ComponentListener,
                       private juce::FocusChangeListener {
public:
    // `viewComponent` is the view's component (its "getcomponent"); `view` the patcher view.
    MyWebComponent(juce::Component *viewComponent, t_jweb *owner, t_object *view);
    ~MyWebComponent() override;

    void navigateTo(t_symbol *url);
    void reloadPage();
    void findInPage(const std::string &text, bool forward);
    bool queryEditCommand(WebEdit command) const;
    void runEditCommand(WebEdit command);
    void setScrollbars(bool on);
    // Does the owner's pending action.
    void applyAction(t_jweb *owner);

    t_object *getView() const { return view; }
    t_symbol *getUrl() const { return url; }
    WebEngine *getEngine() const { return engine.get(); }
    // The owner goes first when the box is freed: late events then do nothing.
    void forgetOwner() { owner = nullptr; }

    void resized() override;
    void visibilityChanged() override { placeEngineComponent(); }
    void parentHierarchyChanged() override { placeEngineComponent(); }

    // WebEngineClient
    void webTitleChanged(const std::string &title) override;
    void webLoaded(const std::string &uri) override;
    void webFailed(long status) override;
    void webLink(bool toApplication, const std::string &rest, bool fromFile) override;
    void webComponentChanged() override;
    void webFound(bool found) override { lastFound = found ? 1 : 0; }
    void webKey(char key, bool shift) override;
    // What the last find answered: 1 found, 0 not, -1 none yet.
    int getLastFound() const { return lastFound; }

private:
    void componentMovedOrResized(juce::Component &c, bool moved, bool resized) override;
    void componentBeingDeleted(juce::Component &c) override;
    void globalFocusChanged(juce::Component *focused) override;
    bool ensureEngine();
    // The engine's component is a child only while this shows: a page in a window of its own
    // (embedded) leaves the screen with it, and follows this wherever an ancestor moves it.
    void placeEngineComponent();
    // The engine's component covers only the part of this that its ancestors show: a page in a
    // window of its own is not clipped by them and would lie over the rest of the window (the
    // toolbar under the canvas) wherever the box reaches past the canvas.
    void fitEngineComponent();
    juce::Rectangle<int> shownArea() const;
    class Follower;
    std::unique_ptr<Follower> follower;
    // Events are the box's only while this is its first view: every view loads the same pages.
    t_jweb *reportingOwner() const;

    juce::Component *viewComponent;
    t_jweb *owner;
    t_symbol *url;
    t_object *view;
    std::unique_ptr<WebEngine> engine;
    bool scrollbars = false;
    int lastFound = -1;
};

}  // namespace rux
