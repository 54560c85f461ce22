// A web engine for tests: it records what the box asks of it, and the test plays the engine's
// events through its client.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

#include "view/web/web_engine.h"

namespace webtest {

struct ScriptedEngine;

inline std::vector<ScriptedEngine *> &engines() {
    static std::vector<ScriptedEngine *> e;
    return e;
}

inline std::vector<std::string> &engine_log() {
    static std::vector<std::string> log;
    return log;
}

struct ScriptedEngine : rux::WebEngine {
    explicit ScriptedEngine(rux::WebEngineClient &c) : client(c) { engines().push_back(this); }
    ~ScriptedEngine() override {
        auto &e = engines();
        for (auto it = e.begin(); it != e.end(); ++it)
            if (*it == this) {
                e.erase(it);
                break;
            }
    }
    bool navigate(const std::string &url) override {
        engine_log().push_back("navigate " + url);
        last = url;
        return runs;
    }
    void reload() override { engine_log().push_back("reload"); }
    void find(const std::string &text, bool forward) override {
        engine_log().push_back(std::string(forward ? "find " : "findback ") + text);
    }
    bool canEdit(rux::WebEdit c) const override { return enabled[static_cast<int>(c)]; }
    void edit(rux::WebEdit c) override { engine_log().push_back("edit " + std::to_string(static_cast<int>(c))); }
    void setScrollbars(bool on) override { engine_log().push_back(on ? "scrollbars 1" : "scrollbars 0"); }

    // Plays a finished load of the last URL asked for (or of another URI), with a title.
    void load(const std::string &title, const std::string &uri = "") {
        client.webTitleChanged(title);
        client.webLoaded(uri.empty() ? last : uri);
    }

    rux::WebEngineClient &client;
    std::string last;
    bool runs = true;
    bool enabled[4] = {false, true, false, true};
};

inline std::unique_ptr<rux::WebEngine> make_scripted(rux::WebEngineClient &c) {
    return std::make_unique<ScriptedEngine>(c);
}

}  // namespace webtest
