// The program's web engine: each view's page runs in a "ruxweb" helper process (beside the
// program), whose window the view embeds. The helper's lines arrive through the toolkit's event
// loop, which watches the socket: nothing polls, nothing waits on a round trip.
#include "view/web/helper_engine.h"

#include <juce_events/juce_events.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <cstdlib>
#include <vector>

#include "rux_post.h"
#include "platform/display/plat_webhelper.h"

namespace rux {

namespace {

// Left empty unless helperengine_setprogram names a program, and read at each start, so a change
// reaches only engines made afterwards.
std::string g_program;

// A named program wins; otherwise a folder such as "/opt/app" gives "/opt/app/ruxweb". An unknown
// folder gives "", which start() takes as a failure without trying to run anything.
std::string helper_program() {
    if (!g_program.empty()) return g_program;
    const std::string folder = plat::program_folder();
    return folder.empty() ? std::string() : folder + "/ruxweb";
}

// Commands go out as a word and a text through send(), and lines come back through readLines() to
// handle(), which turns each into a call on the client. The end of the helper, noticed while
// sending or while receiving, leads to ended(), which reports it once. The client is held by
// reference and must outlive the engine.
class HelperEngine : public WebEngine {
public:
    explicit HelperEngine(WebEngineClient &c) : client(c) {}
    ~HelperEngine() override { stop(); }

    bool start() {
        const std::string program = helper_program();
        std::string why = "no program folder";
        if (program.empty() || !helper.start(program, why)) {
            // Static, so the message is posted once in the process and not once per view that
            // fails to start.
            static bool told = false;
            if (!told) error("jweb: the web helper %s could not be started: %s", program.c_str(), why.c_str());
            told = true;
            return false;
        }
        watched = helper.socket();
        // The callback holds this object's address, so stop() must unregister it before the engine
        // goes.
        juce::LinuxEventLoop::registerFdCallback(watched, [this](int) { readLines(); });
        return true;
    }

    // When the send itself fails, ended() has already called webFailed(-1) by the time false comes
    // back.
    bool navigate(const std::string &url) override {
        if (!alive()) return false;
        return send("navigate", url);
    }
    void reload() override { send("reload", ""); }
    void find(const std::string &text, bool forward) override { send("find", std::string(forward ? "1 " : "0 ") + text); }
    // Answers from the flags of the last "edit" line, so the question never waits for the helper.
    bool canEdit(WebEdit c) const override { return editStates[static_cast<int>(c)]; }
    void edit(WebEdit c) override {
        // Indexed by the number of the WebEdit value, so the order here must follow that
        // enumeration.
        static const char *const names[] = {"cut", "copy", "paste", "selectall"};
        send("edit", names[static_cast<int>(c)]);
    }
    void setScrollbars(bool on) override { send("scrollbars", on ? "1" : "0"); }
    juce::Component *component() override { return embedded.get(); }
    void followBounds() override {
        if (embedded) embedded->updateEmbeddedBounds();
    }

private:
    bool alive() const { return helper.running(); }

    bool send(const char *word, const std::string &text) {
        if (!helper.running()) return false;
        if (helper.send(word, text)) return true;
        ended();
        return false;
    }

    void readLines() {
        std::vector<std::string> lines;
        const bool open = helper.receive(lines);
        juce::Component::SafePointer<juce::Component> guard(embedded.get());
        for (const std::string &line : lines) handle(line);
        if (!open) ended();
    }

    // Only the first space splits the line: "title My page" gives the word "title" and the text
    // "My page". A line without a space is all word with an empty text; unknown words and texts
    // too short for their fields are ignored.
    void handle(const std::string &line) {
        const size_t space = line.find(' ');
        const std::string word = line.substr(0, space);
        const std::string text = space == std::string::npos ? std::string() : line.substr(space + 1);
        if (word == "plug") {
            const unsigned long id = std::strtoul(text.c_str(), nullptr, 10);
            // Text that is no number reads as 0 and is ignored, as is a second "plug" while a
            // window is embedded.
            if (id && !embedded) {
                embedded = std::make_unique<juce::XEmbedComponent>(id, true, false);
                client.webComponentChanged();
            }
        } else if (word == "title") {
            client.webTitleChanged(text);
        } else if (word == "loaded") {
            client.webLoaded(text);
        } else if (word == "failed") {
            client.webFailed(std::strtol(text.c_str(), nullptr, 10));
        } else if (word == "link" && text.size() >= 4) {
            // "APP FROMFILE REST"
            client.webLink(text[0] == '1', text.substr(4), text[2] == '1');
        } else if (word == "edit" && text.size() >= 7) {
            // Flags stand at every second character: in "1 0 1 0" they are at 0, 2, 4 and 6, hence
            // the least length of 7.
            for (int i = 0; i < 4; ++i) editStates[i] = text[static_cast<size_t>(2 * i)] == '1';
        } else if (word == "key" && text.size() >= 3) {
            // "CHAR SHIFT"
            client.webKey(text[0], text[2] == '1');
        } else if (word == "found") {
            client.webFound(text == "1");
        }
    }

    // May run more than once, since ended() calls it and the destructor calls it again; watched at
    // -1 keeps the socket from being unregistered twice.
    void stop() {
        if (watched >= 0) juce::LinuxEventLoop::unregisterFdCallback(watched);
        watched = -1;
        embedded.reset();
        helper.stop();
    }

    void ended() {
        // stop() sets watched to -1 before the client is called, so a second failure, or one met
        // inside those calls, returns here.
        if (watched < 0) return;
        error("jweb: the web helper ended");
        stop();
        // Comes after stop(), so a client that asks for component() now gets null and can let go
        // of the old one.
        client.webComponentChanged();
        client.webFailed(-1);
    }

    WebEngineClient &client;
    plat::HelperProcess helper;
    int watched = -1;
    std::unique_ptr<juce::XEmbedComponent> embedded;
    bool editStates[4] = {false, false, false, false};
};

}  // namespace

void helperengine_setprogram(const std::string &path) { g_program = path; }

std::unique_ptr<WebEngine> helperengine_make(WebEngineClient &client) {
    auto engine = std::make_unique<HelperEngine>(client);
    if (!engine->start()) return nullptr;
    return engine;
}

}  // namespace rux
