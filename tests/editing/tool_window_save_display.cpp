// A tool window (the floating inspector, a documentation window) holds no document: Save and
// Save As typed while one is in front act on the document window right below it, the one the
// user works in, and never write the tool window's own patcher. Keys go through the display
// server as a user's do.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/control/rux_control_methods.h"
#include "editing/patcher_windows.h"
#include "tools/docs_folder.h"
#include "tools/docwindow/docwindow.h"
#include "tools/inspector/inspector.h"
#include "view/web/web_engine.h"
#include "web/scripted_engine.h"

namespace {

using namespace editingtest;

enum class Tool { inspector, documentation };

struct Case {
    const char *what;
    Tool tool;
    bool saveas;  // Ctrl+Shift+S, the chooser answered with a second file
};

// The patcher and window of the tool.
rux::t_jpatcher *tool_patcher(Tool tool) {
    t_object *p = nullptr;
    if (tool == Tool::inspector)
        p = rux::inspector_window();
    else if (rux::t_docwindow *x = rux::docwindow_current())
        p = x->patcher;
    return p && rux_object_isalive(p) ? reinterpret_cast<rux::t_jpatcher *>(p) : nullptr;
}

void close_tools() {
    if (t_object *w = rux::inspector_window()) object_free(w);
    if (rux::t_docwindow *x = rux::docwindow_current())
        if (x->patcher) object_free(x->patcher);
    settle();
}

class ToolWindow : public ::testing::Test {
protected:
    void SetUp() override {
        load_interface();
        boxcomponent_install(nullptr);
        if (!ruxtest::FakeInput::get().usable()) GTEST_SKIP() << "no test extension";
        rux::inspector_initclass();
        rux::docwindow_initclass();
        rux::webengine_setmaker(webtest::make_scripted);
        short docs = 0;
        ASSERT_TRUE(docstest::add_to_searchpath(RUX_DOCS_DIR, &docs));
        close_tools();
    }
    void TearDown() override {
        close_tools();
        rux::webengine_setmaker(nullptr);
    }
    Folder folder;
};

TEST_F(ToolWindow, SaveInFrontOfAToolWindowActsOnTheDocumentBelow) {
    const Case cases[] = {
        {"Ctrl+S, the inspector in front", Tool::inspector, false},
        {"Ctrl+Shift+S, the inspector in front", Tool::inspector, true},
        {"Ctrl+S, a documentation window in front", Tool::documentation, false},
        {"Ctrl+Shift+S, a documentation window in front", Tool::documentation, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QuitUndone undone;
        close_tools();
        const std::string file = folder.write("hello.ruxpat", read_file(RUX_EXAMPLES_DIR "/hello.ruxpat"));
        const std::string copy = folder.path + "/copy.ruxpat";
        Choosers choosers(c.saveas ? copy : "");
        Alerts alerts(3);
        Document d(file);
        ASSERT_TRUE(d.ready());
        OnScreen top = shown(d.p);

        // The document changed: a new box, typed and ended with a click beside it.
        ASSERT_TRUE(ctrl_key(top, XK_e));
        ASSERT_TRUE(ruxtest::display_until([&] { return d.attr("locked") == 0; }));
        point_at(top, 200, 60);
        ASSERT_TRUE(ctrl_key(top, XK_1));
        ASSERT_TRUE(ruxtest::display_until([&] { return top.canvas->getEditBox() != nullptr; }));
        ASSERT_TRUE(ruxtest::fake_type(0, "print z"));
        ASSERT_TRUE(click_at(top, 300, 250));
        ASSERT_TRUE(ruxtest::display_until([&] { return find_box(d.p, "print z") != nullptr && d.dirty(); }));

        // The tool window in front of it.
        if (c.tool == Tool::inspector)
            ASSERT_TRUE(ctrl_key(top, XK_i));
        else
            rux::ctl::docwindow_open(gensym("print"), nullptr, false);
        rux::t_jpatcher *tool = nullptr;
        OnScreen toolwin;
        ASSERT_TRUE(ruxtest::display_until([&] { return (tool = tool_patcher(c.tool)) && (toolwin = shown(tool)).ready(); }));
        raise(toolwin);

        ASSERT_TRUE(ctrl_key(toolwin, XK_s, c.saveas));
        ASSERT_TRUE(ruxtest::display_until([&] { return !d.dirty() || !choosers.asked.empty(); }));
        settle(100);
        EXPECT_FALSE(d.dirty()) << "the document is saved";
        EXPECT_EQ(choosers.asked.size(), c.saveas ? 1u : 0u);
        EXPECT_EQ(Saved(c.saveas ? copy : file).texts(),
                  std::vector<std::string>({"+ 3", "int 5", "loadbang", "print", "print z"}));
        EXPECT_TRUE(!tool->filename || !tool->filename->name[0]) << "the tool's patcher has no file";
        EXPECT_TRUE(rux_object_isalive(tool));
        ASSERT_TRUE(ctrl_key(top, XK_w));
        ASSERT_TRUE(ruxtest::display_until([&] { return !d.alive(); })) << "nothing is left to save";
        EXPECT_TRUE(rux::alert_history().empty());
    }
}

}  // namespace
