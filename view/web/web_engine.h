// What shows a web page for one view of a web box: the box talks to an engine through this
// interface and hears back through its client. The engine of the program runs the pages in a
// helper process of its own; tests put a scripted engine in its place.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>

namespace rux {

enum class WebEdit { cut = 0, copy = 1, paste = 2, selectall = 3 };

// Events of an engine, always on the main thread.
class WebEngineClient {
public:
    virtual ~WebEngineClient() = default;
    // The page's title changed (UTF-8).
    virtual void webTitleChanged(const std::string &title) = 0;
    // A page finished loading; the engine's URI for it.
    virtual void webLoaded(const std::string &uri) = 0;
    // A navigation failed: the HTTP status (400 or more) or the engine's own code; -1 when the
    // engine cannot run at all.
    virtual void webFailed(long status) = 0;
    // The page asked for a link of a private scheme ("rux:" or "ruxmessage:", given without the
    // scheme as `rest`); the engine refused the navigation itself. `fromFile`: the top page was
    // loaded from a file: URL. The engine reports a "rux:" link only when the frame that asked
    // for it holds a document of a file.
    virtual void webLink(bool toApplication, const std::string &rest, bool fromFile) = 0;
    // The engine's component came or went (the component to show, or null).
    virtual void webComponentChanged() {}
    // The last find found its text, or not.
    virtual void webFound(bool) {}
    // A key with Ctrl that the page does not take (a shortcut of the window): the character,
    // lower case, and whether Shift was down.
    virtual void webKey(char, bool) {}
};

class WebEngine {
public:
    virtual ~WebEngine() = default;
    // Starts loading the URL; false when the engine cannot run (no display, no helper).
    virtual bool navigate(const std::string &url) = 0;
    virtual void reload() = 0;
    // Finds the text in the page, wrapping round, ignoring case.
    virtual void find(const std::string &text, bool forward) = 0;
    virtual bool canEdit(WebEdit command) const = 0;
    virtual void edit(WebEdit command) = 0;
    // Scroll bars for the pages loaded from now on.
    virtual void setScrollbars(bool on) = 0;
    // The component that shows the page, once there is one (owned by the engine).
    virtual juce::Component *component() { return nullptr; }
    // Its place in the window changed (an ancestor moved): a page in a window of its own follows.
    virtual void followBounds() {}
};

using WebEngineMaker = std::unique_ptr<WebEngine> (*)(WebEngineClient &client);

// The maker of new engines; null restores the program's own (the helper process, or none
// without a display).
void webengine_setmaker(WebEngineMaker maker);
std::unique_ptr<WebEngine> webengine_make(WebEngineClient &client);

}  // namespace rux
