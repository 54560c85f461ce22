// The toolkit application: the program's entry hands its file to a running instance or runs the
// application; start-up, the main loop's event timer, the single-instance socket and the quit
// signals are set up in initialise, and shutdown ends with the quit-time cleanup.
#include <juce_gui_basics/juce_gui_basics.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include <map>
#include <memory>
#include <string>

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_classic.h"
#include "rux_main.h"
#include "rux_object.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_qelem.h"
#include "rux_symbol.h"
#include "command_line.h"
#include "app/eventwindow.h"
#include "app/ouchstring.h"
#include "app/loading/loader.h"
#include "main.h"
#include "ruxapplication.h"
#include "graphics/text/jfont.h"
#include "platform/plat_file.h"
#include "platform/plat_inotify.h"
#include "platform/plat_instance.h"
#include "platform/plat_pretouch.h"
#include "platform/threads/plat_quit.h"
#include "platform/threads/plat_signalpipe.h"
#include "platform/plat_text.h"
#include "platform/display/plat_x11_windows.h"
#include "system/preferences/preferences.h"
#include "view/windows/jwind.h"

namespace rux {

namespace {

// The instance socket this program listens on, and the hand-overs being read from it.
struct Instance {
    std::string folder;
    std::string name;
    int listen_fd = -1;
    std::map<int, plat::InstanceReader> readers;
};
Instance g_instance;
int g_signal_fd = -1;
int g_settings_fd = -1;  // the lock on the settings folder, held until the process ends

// A short name for a settings folder (FNV-1a of its full name, in hexadecimal).
std::string settings_key(const std::string &folder) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : folder) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(h));
    return text;
}

class RuxApplication;
RuxApplication *g_application = nullptr;

class RuxApplication : public juce::JUCEApplication {
public:
    RuxApplication() { g_application = this; }
    ~RuxApplication() override { g_application = nullptr; }

    const juce::String getApplicationName() override { return application_name(plat::executable_path()); }
    const juce::String getApplicationVersion() override { return version_text(); }
    // The rule of one instance is kept by our own socket (main_run): the toolkit's lock file
    // is shared by every user of the machine and cannot hand a file over here.
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted(const juce::String &commandLine) override {
        open_command_line_file(commandLine.toStdString());
    }
    // A quit signal asks nothing and saves nothing, whatever is being done: questions, dialogs
    // and menus open now end as dismissed, and once their loops have returned the program quits
    // without asking, naming on the console what was not saved.
    void systemRequestedQuit() override {
        // Long walks and put-off starts stop from here on, the signal read or not.
        plat::quit_setunderway(true);
        auto &modal = *juce::ModalComponentManager::getInstance();
        for (int i = modal.getNumModalComponents(); --i >= 0;)
            if (juce::Component *c = modal.getModalComponent(i)) c->exitModalState(0);
        quitWhenFree.startTimer(10);
    }
    void suspended() override {}

    void initialise(const juce::String &commandLine) override {
        main_startup();
        ruxapplication_initclass();
        t_ruxapplication *app = ruxapplication_get();
        // The main loop ends: long walks and put-off starts stop, the quit's cleanup among them.
        ruxapplication_setquitfunction([] {
            plat::quit_setunderway(true);
            juce::JUCEApplicationBase::quit();
        });
        eventtimer_defer(app);
        listen();
        // The banner comes first: what the document posts as it opens follows it.
        post("Rux Runtime %s", version_text().c_str());
        open_command_line_file(commandLine.toStdString());
        eventtimer_startdeferred();
        plat::pretouch_stop();
        plat::folderwatch_hold(false);
        defer_low(nullptr, [](void *, t_symbol *, short, t_atom *) { ruxapplication_checkmenuwindow(); }, nullptr, 0,
                  nullptr);
    }

    void shutdown() override {
        // The toolkit's faces may still be being read when a quit comes early.
        graphics::fonts_wait();
        eventwindow_destroy(ruxapplication_find());
        // Closing the last window from its own callback quits before the loop deletes it.
        jwind_deletependingwindows();
        stop_listening();
        main_quitcleanup();
    }

private:
    // The quit of a signal waits for the loops of the questions and dialogs it dismissed to
    // return, for a quit request under way (its question dismissed) to end, and for signals not
    // yet read: while one waits, making objects stops early (as a load does), and the text being
    // typed into a box would make none.
    struct QuitWhenFree : juce::Timer {
        void timerCallback() override {
            if (alert_showing() || ruxapplication_requestunderway() || plat::signalpipe_pending() ||
                juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
                return;
            stopTimer();
            ruxapplication_quitunasked();
        }
    } quitWhenFree;

    static std::string version_text() {
        const int v = ruxversion() & 0x0fff;
        return std::to_string(v >> 8) + "." + std::to_string((v >> 4) & 0xf) + "." + std::to_string(v & 0xf);
    }

    // The instance socket and the quit signals are read on the message thread.
    void listen() {
        g_signal_fd = plat::signalpipe_install();
        if (g_signal_fd >= 0)
            juce::LinuxEventLoop::registerFdCallback(g_signal_fd, [this](int fd) {
                while (plat::signalpipe_next(fd)) systemRequestedQuit();
            });
        if (g_instance.listen_fd >= 0)
            juce::LinuxEventLoop::registerFdCallback(g_instance.listen_fd, [](int fd) {
                for (int c; (c = plat::instance_accept(fd)) >= 0;) {
                    g_instance.readers.emplace(c, plat::InstanceReader());
                    juce::LinuxEventLoop::registerFdCallback(c, read_handover);
                }
            });
    }

    static void read_handover(int fd) {
        auto it = g_instance.readers.find(fd);
        if (it == g_instance.readers.end()) return;
        plat::InstanceReader::State state = it->second.read(fd);
        if (state == plat::InstanceReader::State::More) return;
        std::string message = it->second.message();
        g_instance.readers.erase(it);
        juce::LinuxEventLoop::unregisterFdCallback(fd);
        ::close(fd);
        if (state == plat::InstanceReader::State::Done && g_application)
            g_application->anotherInstanceStarted(plat::juce_text(message.c_str()));
    }

    static void stop_listening() {
        for (auto &entry : g_instance.readers) {
            juce::LinuxEventLoop::unregisterFdCallback(entry.first);
            ::close(entry.first);
        }
        g_instance.readers.clear();
        if (g_instance.listen_fd >= 0) {
            juce::LinuxEventLoop::unregisterFdCallback(g_instance.listen_fd);
            plat::instance_release(g_instance.listen_fd, g_instance.folder, g_instance.name);
            g_instance.listen_fd = -1;
        }
        if (g_signal_fd >= 0) juce::LinuxEventLoop::unregisterFdCallback(g_signal_fd);
    }
};

juce::JUCEApplicationBase *make_application() { return new RuxApplication(); }

// A start that handed its file to the running instance ends here, once the threads it started
// beside start-up have ended.
int handed_over() {
    plat::pretouch_stop();
    graphics::fonts_wait();
    return 0;
}

}  // namespace

}  // namespace rux

extern "C" RUX_API int main_run(int argc, char **argv) {
    using namespace rux;
    // Start-up's fresh pages are mapped beside it from here until the first document is open,
    // and the installed faces are read beside it from here (the first document waits for them).
    // The toolkit's window system may start before our start-up runs: its atoms come first.
    plat::pretouch_start();
    plat::x11_prepare_toolkit_atoms();
    graphics::fonts_allow_deferred();
    graphics::fonts_prewarm();
    // From the first moment a quit signal is kept for the main loop (and ends a long load
    // early) rather than ending the program before its settings are written.
    plat::signalpipe_install();
    // A file given to a second start goes to the running instance, made absolute first: the
    // two may not share a working folder.
    std::string file = argc > 1 ? command_line_file(command_line_join(argc - 1, argv + 1)) : std::string();
    const std::string message = absolute_path(file);
    const std::string program = application_name(plat::executable_path());
    // One instance per runtime folder and settings folder: the socket's name carries the
    // settings folder, and the instance holds that folder as long as it runs.
    const std::string settings = preferences_makefolder("", true);
    g_instance.folder = plat::instance_folder();
    g_instance.name = program + (settings.empty() ? std::string() : "-" + settings_key(settings));
    switch (plat::instance_claim(g_instance.folder, g_instance.name, message, &g_instance.listen_fd)) {
        case plat::InstanceClaim::HandedOver: return handed_over();
        case plat::InstanceClaim::Claimed: break;
        case plat::InstanceClaim::Unavailable:
            std::fprintf(stderr, "%s: running without the single-instance socket\n", program.c_str());
            break;
    }
    std::string holder;
    const std::string socket =
        g_instance.listen_fd >= 0 ? plat::instance_socketname(g_instance.folder, g_instance.name) : std::string();
    if (plat::settings_claim(settings, program, socket, &holder, &g_settings_fd) == plat::SettingsClaim::Busy) {
        // An instance with the same settings runs under another runtime folder: it gets the file.
        if (plat::instance_handover(holder, message)) {
            plat::instance_release(g_instance.listen_fd, g_instance.folder, g_instance.name);
            g_instance.listen_fd = -1;
            return handed_over();
        }
        std::fprintf(stderr, "%s: another instance uses the settings in %s; this one will not write them\n",
                     program.c_str(), settings.c_str());
        preferences_setheldelsewhere(true);
    }
    // The folder watcher's thread waits until the first document has loaded (changes made
    // meanwhile are kept for it): nothing handles them before the main loop runs.
    plat::folderwatch_hold(true);
    juce::JUCEApplicationBase::createInstance = &make_application;
    return juce::JUCEApplicationBase::main(argc, const_cast<const char **>(argv));
}
