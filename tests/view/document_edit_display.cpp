// A document in its window on the test display, used as a user would: a document saved unlocked
// opens unlocked, a double click and the keys "+ 1" make a box, the title shows the change, and
// closing the window asks to save and writes the edit into the file.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <fstream>
#include <string>

#include "rux.h"
#include "rux_atombuf.h"
#include "rux_dictionary.h"
#include "rux_json.h"
#include "rux_loader.h"
#include "rux_path.h"
#include "app/ouchstring.h"
#include "app/startup/ruxapplication.h"
#include "common/patcher_probe.h"
#include "patcher/document/jpatcher.h"
#include "platform/plat_file.h"
#include "view/canvas/boxes/box_component.h"
#include "view/canvas/patcher_canvas_parts.h"
#include "view/canvas/patcher_component.h"
#include "view/canvas/patcherview/patcherview.h"
#include "view/canvas/boxes/textfield_component.h"
#include "view/windows/jwind.h"
#include "view/windows/rux_toplevel_window.h"

namespace {

void settle(int ms = 80) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

// The text of the object box whose text it is, in the patcher entry of a document file.
bool file_has_box(const std::string &file, const std::string &text) {
    std::ifstream in(file);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return all.find("\"text\" : \"" + text + "\"") != std::string::npos;
}

t_jbox *box_with_text(rux::t_jpatcher *p, const char *text) {
    for (long i = 0; i < linklist_getsize(p->boxes); ++i) {
        auto *b = static_cast<t_jbox *>(linklist_getindex(p->boxes, i));
        if (!b->textatoms) continue;
        long size = 0;
        char *t = nullptr;
        atom_gettext(b->textatoms->a_argc, b->textatoms->a_argv, &size, &t, 0);
        const bool same = t && std::string(t) == text;
        sysmem_freeptr(t);
        if (same) return b;
    }
    return nullptr;
}

// Closing the last window asks the program to quit: the request is taken back after the test.
struct QuitUndone {
    ~QuitUndone() {
        rux::ruxapplication_resetquit();
        if (auto *control = static_cast<t_object *>(gensym("rux")->thing)) object_attr_setlong(control, gensym("quitting"), 0);
    }
};

struct Alerts {
    explicit Alerts(int answer) {
        rux::ouchstring_clearhistory();
        rux::alert_setanswerer([answer](const rux::AlertRecord &, const rux::AlertLayout &) { return answer; });
    }
    ~Alerts() { rux::alert_setanswerer(nullptr); }
};

TEST(DocumentInWindow, ASavedUnlockedDocumentIsEditedAndItsEditSavedOnClose) {
    QuitUndone undone;
    boxcomponent_install(nullptr);  // the program's box views (tests of others put stand-ins in)
    const std::string dir = plat::private_temp_folder("r3-document");
    ASSERT_FALSE(dir.empty());
    const std::string file = dir + "/doc.ruxpat";
    std::ofstream(file) << "{\"patcher\":{\"fileversion\":1,\"rect\":[80,80,400,300],\"locked\":0,\"boxes\":["
                        << ruxtest::newobj_json("a", "loadbang", 20, 20) << "],\"lines\":[]}}";
    short path = 0;
    char name[MAX_FILENAME_CHARS] = "";
    ASSERT_EQ(path_frompathname(file.c_str(), &path, name), 0);
    auto *p = static_cast<rux::t_jpatcher *>(fileload(name, path));
    ASSERT_NE(p, nullptr);
    // Whatever fails, the document and its window go with the test.
    struct Gone {
        rux::t_jpatcher *p;
        ~Gone() {
            if (rux_object_isalive(p)) freeobject(reinterpret_cast<t_object *>(p));
            settle();
        }
    } gone{p};
    if (!p->views || !linklist_getsize(p->views)) rux::jpatcher_vis(p, true);
    settle();
    ASSERT_EQ(linklist_getsize(p->views), 1);
    auto *view = static_cast<t_object *>(linklist_getindex(p->views, 0));
    EXPECT_EQ(object_attr_getlong(view, gensym("locked")), 0) << "saved unlocked, it opens unlocked";
    auto *container = rux::jwind_cast(rux::patcherview_getholder(view));
    ASSERT_NE(container, nullptr);
    RuxTopLevelWindow *window = container->window;
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->getPeer(), nullptr);
    PatcherComponent *canvas = patchercomponent_of_view(view);
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(window->getName().endsWithChar('*'), false);

    // Later than any click of an earlier test, so that the first click here starts a new count.
    juce::int64 time = juce::Time::currentTimeMillis() + 5000;
    auto send = [&](double x, double y, juce::ModifierKeys mods) {
        time += 5;
        const auto at = window->getLocalPoint(canvas->getWorld(), canvas->patcherToWorld(x, y)).toFloat();
        window->getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                            juce::MouseInputSource::defaultPressure, 0.0f, time);
    };
    auto click = [&](double x, double y) {
        send(x, y, {});
        send(x, y, juce::ModifierKeys::leftButtonModifier);
        send(x, y, {});
    };
    // A double click on empty canvas makes an object box that is being edited.
    const long before = linklist_getsize(p->boxes);
    click(150, 150);
    click(150, 150);
    settle();
    ASSERT_EQ(linklist_getsize(p->boxes), before + 1);
    auto *made = canvas->boxViewFor<BoxComponent>(static_cast<t_object *>(linklist_getindex(p->boxes, before)));
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->isEditing());
    // The keys reach the editor as the window delivers them.
    for (const char c : std::string("+ 1")) window->getPeer()->handleKeyPress(juce::KeyPress(c, {}, c));
    settle();
    EXPECT_EQ(made->getTextfieldComponent()->getEditor()->getText(), "+ 1");
    // A click elsewhere ends the editing: the box becomes "+ 1", and the title shows the change.
    click(300, 250);
    settle();
    t_jbox *plus = box_with_text(p, "+ 1");
    ASSERT_NE(plus, nullptr);
    EXPECT_EQ(object_attr_getlong(plus, gensym("numinlets")), 2);
    EXPECT_EQ(object_attr_getlong(p, gensym("dirty")), 1);
    EXPECT_TRUE(window->getName().endsWithChar('*')) << window->getName();

    // Closing asks to save; saving writes the file the document came from.
    EXPECT_FALSE(file_has_box(file, "+ 1"));
    {
        Alerts alerts(1);
        EXPECT_EQ(object_method(container, gensym("close")), nullptr);
        settle();
        const auto shown = rux::alert_history();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].message, "Save changes to \"doc.ruxpat\" before closing?");
    }
    EXPECT_FALSE(rux_object_isalive(p)) << "its only window closed the document";
    EXPECT_TRUE(file_has_box(file, "+ 1"));
    EXPECT_TRUE(file_has_box(file, "loadbang"));
    plat::folder_remove_all(dir);
}

}  // namespace
