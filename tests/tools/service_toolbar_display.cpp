// The toolbars of the service windows on a display: a window that asks for an empty toolbar id
// shows none, the documentation window shows its browser toolbar whose buttons act on the
// window, and its page never covers that toolbar; the buttons of the document, inspector and
// console toolbars draw their own pictures.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rux.h"
#include "rux_jmenu.h"
#include "app/startup/main_idletick.h"
#include "app/startup/ruxapplication.h"
#include "app/sysabout.h"
#include "common/shipped_interface.h"
#include "common/toolkit_environment.h"
#include "tools/docs_folder.h"
#include "system/midi/sysmidi.h"
#include "tools/clue/jclue.h"
#include "tools/console/jruxwindow.h"
#include "tools/console/ruxviewer.h"
#include "tools/docwindow/docwindow.h"
#include "tools/inspector/inspector.h"
#include "tools/midisetup/midisetup.h"
#include "tools/service_patcher.h"
#include "tools/watchpoints/tapwindow.h"
#include "view/canvas/patcher_component.h"
#include "view/canvas/patcherview/patcherview.h"
#include "view/web/jweb.h"
#include "view/web/my_web_component.h"
#include "view/web/web_engine.h"
#include "view/windows/patcher_frame_component.h"
#include "view/windows/patcher_toolbar.h"
#include "view/windows/patcher_toolbar_items.h"

namespace {

// Runs the toolkit's loop and the runtime's ticks (deferred showing, pending page loads).
void settle(int ms = 80) {
    for (int done = 0; done < ms; done += 20) {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        main_idletick();
    }
}

using ruxtest::load_interface;

PatcherFrameComponent *frame_of(t_object *patcher) {
    t_object *view = patcher ? object_attr_getobj(patcher, gensym("firstview")) : nullptr;
    rux::t_patcherview *v = rux::patcherview_cast(view);
    return v ? v->frame : nullptr;
}

// Opens a window (its patcher answered by `open`) and runs the loop until its frame shows, for
// at most 10 s; null when it does not.
PatcherFrameComponent *shown_frame(const std::function<t_object *()> &open, t_object **patcher) {
    *patcher = open();
    PatcherFrameComponent *frame = nullptr;
    for (int i = 0; i < 500 && *patcher; ++i) {
        if ((frame = frame_of(*patcher)) && frame->isShowing()) return frame;
        settle(20);
    }
    return nullptr;
}

// The names of the toolbar's buttons, in order.
std::vector<std::string> button_names(PatcherToolbarComponent *bar) {
    std::vector<std::string> names;
    for (int i = 0; bar && i < bar->getNumItems(); ++i)
        if (auto *b = dynamic_cast<PatcherToolbarButton *>(bar->getItemComponent(i)))
            names.push_back(b->getCommand() ? b->getCommand()->message->name : "?");
    return names;
}

PatcherToolbarButton *button_named(PatcherToolbarComponent *bar, const char *name) {
    for (int i = 0; bar && i < bar->getNumItems(); ++i)
        if (auto *b = dynamic_cast<PatcherToolbarButton *>(bar->getItemComponent(i)))
            if (b->getCommand() && std::string(b->getCommand()->message->name) == name) return b;
    return nullptr;
}

// An engine that loads every address at once and shows a plain component for the page.
std::vector<std::string> &navigations() {
    static std::vector<std::string> n;
    return n;
}
class InstantEngine : public rux::WebEngine {
public:
    explicit InstantEngine(rux::WebEngineClient &c) : client(c) {}
    bool navigate(const std::string &url) override {
        navigations().push_back(url);
        client.webLoaded(url);
        return true;
    }
    void reload() override {}
    void find(const std::string &, bool) override {}
    bool canEdit(rux::WebEdit) const override { return false; }
    void edit(rux::WebEdit) override {}
    void setScrollbars(bool) override {}
    juce::Component *component() override { return &page; }

private:
    rux::WebEngineClient &client;
    juce::Component page;
};
std::unique_ptr<rux::WebEngine> make_instant(rux::WebEngineClient &c) { return std::make_unique<InstantEngine>(c); }

struct ServiceWindow {
    const char *name;
    std::function<t_object *()> open;  // answers the window's patcher
};

// Each of these asks for an empty toolbar id: its window shows no toolbar, and its patcher's area
// reaches the window's bottom.
TEST(ServiceToolbarDisplay, AWindowAskingForAnEmptyToolbarIdShowsNone) {
    if (!juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()) GTEST_SKIP() << "no display";
    load_interface();
    const std::vector<ServiceWindow> windows = {
        {"Watchpoints",
         [] {
             rux::tapcontroller_show();
             rux::t_tapcontroller *c = rux::tapcontroller_get();
             return c ? c->patcher : nullptr;
         }},
        {"MIDI Setup",
         [] {
             rux::sysmidi_make();
             rux::midisetup_show();
             t_object *setup = rux::midisetup_get(false);
             return setup ? reinterpret_cast<rux::t_midisetup *>(setup)->patcher : nullptr;
         }},
        {"Clue",
         [] {
             auto *clue = static_cast<t_object *>(object_new(gensym("nobox"), gensym("jclue")));
             t_object *patcher = nullptr;
             rux::jclue_parts(clue, &patcher, nullptr, nullptr);
             if (patcher) object_method(patcher, gensym("vis"));
             return patcher;
         }},
        {"About",
         [] {
             rux::sysabout_open();
             return rux::sysabout_patcher();
         }},
    };
    for (const ServiceWindow &w : windows) {
        SCOPED_TRACE(w.name);
        t_object *patcher = nullptr;
        PatcherFrameComponent *frame = shown_frame(w.open, &patcher);
        ASSERT_NE(frame, nullptr);
        EXPECT_FALSE(frame->isToolbarVisible());
        t_object *view = object_attr_getobj(patcher, gensym("firstview"));
        EXPECT_EQ(object_attr_getlong(view, gensym("toolbarvisible")), 0);
        rux::t_patcherview *v = rux::patcherview_cast(view);
        EXPECT_EQ(v->patchercomponent->getBottom(), frame->getHeight()) << "the patcher reaches the bottom";
        object_free(patcher);
        settle();
    }
}

// A patcher that names no toolbar id keeps the document toolbar.
TEST(ServiceToolbarDisplay, APatcherNamingNoToolbarIdShowsTheDocumentToolbar) {
    if (!juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()) GTEST_SKIP() << "no display";
    load_interface();
    t_object *patcher = rux::service_patcher_new("@defrect 100 100 300 200 @title plain");
    ASSERT_NE(patcher, nullptr);
    object_method(patcher, gensym("vis"));
    settle(150);
    PatcherFrameComponent *frame = frame_of(patcher);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isToolbarVisible());
    const std::vector<std::string> names = button_names(frame->getToolbar());
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "edit");
    object_free(patcher);
    settle();
}

// Every button of the document window's toolbar, the floating inspector's and the console's
// draws a picture of its own, and a button that toggles has one for each state.
TEST(ServiceToolbarDisplay, EveryButtonOfTheDocumentInspectorAndConsoleToolbarsDrawsItsIcon) {
    if (!juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()) GTEST_SKIP() << "no display";
    load_interface();
    // The pictures lie beside the interface file, where the program finds them on its search path.
    short interfaces = 0;
    ASSERT_TRUE(docstest::add_to_searchpath(RUX_INTERFACES_DIR, &interfaces));
    rux::inspector_initclass();
    t_object *document = rux::service_patcher_new("@defrect 100 100 300 200 @title icons");
    ASSERT_NE(document, nullptr);
    object_method(document, gensym("vis"));
    struct Shown {
        const char *name;
        std::function<t_object *()> open;  // answers the window's patcher
        std::vector<std::string> buttons;  // "?" for a menu's button
    };
    const std::vector<Shown> windows = {
        {"document", [&] { return document; },
         {"edit", "presentation", "newobject", "zoomout", "zoomin", "inspector", "?"}},
        {"inspector",
         [&] {
             t_atom inspected;
             atom_setobj(&inspected, document);
             rux::inspector_showfor(object_attr_getobj(document, gensym("firstview")), 1, &inspected);
             return rux::inspector_window();
         },
         {"addattr", "removeattr", "attr_reveal", "revert", "freeze", "unfreeze", "showattrs"}},
        {"console",
         [] {
             jruxwindow_show();
             return rux::jruxwindow_patcher();
         },
         {"ruxclearall", "reveal", "dialog", "?"}},
    };
    for (const Shown &w : windows) {
        SCOPED_TRACE(w.name);
        t_object *patcher = nullptr;
        PatcherFrameComponent *frame = shown_frame(w.open, &patcher);
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(frame->isToolbarVisible());
        PatcherToolbarComponent *bar = frame->getToolbar();
        EXPECT_EQ(button_names(bar), w.buttons);
        for (int i = 0; i < bar->getNumItems(); ++i) {
            auto *b = dynamic_cast<PatcherToolbarButton *>(bar->getItemComponent(i));
            if (!b) continue;
            SCOPED_TRACE(b->getButtonText().toStdString());
            auto *icon = dynamic_cast<juce::DrawableImage *>(b->getNormalImage());
            ASSERT_NE(icon, nullptr) << "no picture";
            EXPECT_TRUE(icon->getImage().isValid());
            t_jcommand *command = b->getCommand();
            if (command && (command->flags & JCOMMAND_CHECKABLE)) {
                auto *down = dynamic_cast<juce::DrawableImage *>(b->getDownImage());
                ASSERT_NE(down, nullptr) << "no picture of the checked state";
                EXPECT_TRUE(down->getImage().isValid());
            }
        }
    }
    // The console's buttons reach the console: Clear All empties its list.
    post("a line to clear");
    rux::jruxwindow_drain();
    ASSERT_GT(rux::ruxviewer_rowcount(rux::ruxviewer_get()), 0);
    PatcherToolbarComponent *bar = frame_of(rux::jruxwindow_patcher())->getToolbar();
    bar->setActive(true);
    bar->refreshButtons();
    PatcherToolbarButton *clear = button_named(bar, "ruxclearall");
    ASSERT_NE(clear, nullptr);
    ASSERT_TRUE(clear->isEnabled());
    clear->triggerClick();
    for (int i = 0; i < 500 && rux::ruxviewer_rowcount(rux::ruxviewer_get()) != 0; ++i) settle(20);
    EXPECT_EQ(rux::ruxviewer_rowcount(rux::ruxviewer_get()), 0);
    rux::jruxwindow_release();
    rux::ruxapplication_resetquit();
    object_attr_setlong(static_cast<t_object *>(gensym("rux")->thing), gensym("quitting"), 0);
    if (t_object *inspector = rux::inspector_window()) object_free(inspector);
    object_free(document);
    settle();
}

// The documentation window shows its six browser buttons below the page, which stays above them;
// a button is enabled as the window's "updatecommand" says and runs its command on the window.
TEST(ServiceToolbarDisplay, TheDocumentationWindowShowsItsBrowserToolbarAndItsButtonsWork) {
    if (!juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()) GTEST_SKIP() << "no display";
    load_interface();
    rux::webengine_setmaker(make_instant);
    navigations().clear();
    rux::docwindow_initclass();
    t_atom av[3];
    atom_setsym(av, gensym("http://docs.test/one"));
    atom_setsym(av + 1, gensym(""));
    atom_setlong(av + 2, 1);
    auto *x = static_cast<rux::t_docwindow *>(object_new_typed(gensym("nobox"), gensym("docwindow"), 3, av));
    ASSERT_NE(x, nullptr);
    ASSERT_NE(x->web, nullptr);
    settle(200);
    PatcherFrameComponent *frame = frame_of(x->patcher);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->isToolbarVisible());
    PatcherToolbarComponent *bar = frame->getToolbar();
    EXPECT_EQ(button_names(bar), (std::vector<std::string>{"browser_back", "browser_fwd", "browser_home",
                                                           "browser_related", "browser_patch", "browser_web"}));
    EXPECT_GT(bar->getHeight(), 0);

    // The page's own component stays within the canvas, clear of the toolbar.
    rux::t_patcherview *v = rux::patcherview_cast(x->view);
    ASSERT_NE(v, nullptr);
    // The first page loads a moment after the box is made.
    for (int i = 0; i < 100 && navigations().empty(); ++i) settle(40);
    ASSERT_FALSE(navigations().empty());
    settle();
    auto *web = reinterpret_cast<rux::t_jweb *>(x->web);
    ASSERT_TRUE(web->views && !web->views->empty());
    rux::WebEngine *engine = web->views->front()->getEngine();
    juce::Component *page = engine ? engine->component() : nullptr;
    ASSERT_NE(page, nullptr);
    const juce::Rectangle<int> shown = page->getScreenBounds();
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_TRUE(v->patchercomponent->getScreenBounds().contains(shown)) << shown.toString();
    EXPECT_FALSE(shown.intersects(bar->getScreenBounds())) << shown.toString() << " over " << bar->getScreenBounds().toString();

    // Back is greyed until there is a page to go back to; its click goes back.
    bar->setActive(true);
    bar->refreshButtons();
    PatcherToolbarButton *back = button_named(bar, "browser_back");
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->isEnabled());
    EXPECT_TRUE(button_named(bar, "browser_home")->isEnabled());
    EXPECT_FALSE(button_named(bar, "browser_web")->isEnabled()) << "no online version of a page from the web";
    object_method(x->web, gensym("read"), gensym("http://docs.test/two"));
    settle();
    bar->refreshButtons();
    ASSERT_TRUE(back->isEnabled());
    navigations().clear();
    back->triggerClick();
    settle(150);
    ASSERT_FALSE(navigations().empty());
    EXPECT_EQ(navigations().back(), "http://docs.test/one");

    object_free(x->patcher);
    settle();
    rux::webengine_setmaker(nullptr);
}

}  // namespace
