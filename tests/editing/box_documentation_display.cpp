// A box's context menu in a patcher window on the test display, with the documentation that ships
// on the search path: a right click on "print" and "Open "print" Help File" opens print's help
// patcher in a window of its own, "Open "print" Reference" shows print's reference page in a
// documentation window, and for a class the documentation does not hold the console says so.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/startup/main_idletick.h"
#include "common/when_shown.h"
#include "editing/editing_fixture.h"
#include "kernel/kernel_test_util.h"
#include "tools/docs_folder.h"
#include "tools/docwindow/docwindow.h"
#include "view/web/web_engine.h"
#include "web/scripted_engine.h"

namespace {

using namespace editingtest;

struct WindowOfFile {
    t_symbol *full;
    t_object *patcher;
};

long shows_file(t_object *window, void *arg) {
    auto *find = static_cast<WindowOfFile *>(arg);
    if (object_attr_getsym(window, gensym("filepath")) != find->full) return 0;
    find->patcher = object_attr_getobj(window, gensym("patcher"));
    return find->patcher != nullptr;
}

// The patcher of an open window loaded from the file, or null.
t_object *window_of_file(const std::string &full) {
    WindowOfFile find{gensym(full.c_str()), nullptr};
    if (t_class *jwind = class_findbyname(gensym("nobox"), gensym("jwind")))
        if (t_method iterate = class_method(jwind, gensym("iterate")))
            iterate(nullptr, reinterpret_cast<void *>(shows_file), &find);
    return find.patcher;
}

std::string docwindow_url() {
    rux::t_docwindow *x = rux::docwindow_current();
    return x && x->url ? x->url->name : "<no documentation window>";
}

bool ends_with(const std::string &text, const std::string &end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The items of the box menu's actions, counted from its last one ("Send Message...").
enum FromLast { kHelp = 4, kReference = 3 };

class BoxDocumentation : public ::testing::Test {
protected:
    void SetUp() override {
        load_interface();
        boxcomponent_install(nullptr);
        rux::webengine_setmaker(webtest::make_scripted);
        short docs = 0;
        ASSERT_TRUE(docstest::add_to_searchpath(RUX_DOCS_DIR, &docs));
        doc = std::make_unique<Document>(folder.write("hello.ruxpat", read_file(RUX_EXAMPLES_DIR "/hello.ruxpat")));
        ASSERT_TRUE(doc->ready());
        doc->press(juce::KeyPress('e', juce::ModifierKeys::ctrlModifier, 0));
        ASSERT_EQ(doc->attr("locked"), 0);
    }
    void TearDown() override {
        doc.reset();
        if (rux::t_docwindow *x = rux::docwindow_current())
            if (x->patcher) object_free(x->patcher);
        rux::webengine_setmaker(nullptr);
        settle();
    }

    t_jbox *find_box(const char *text) {
        for (long i = 0; i < doc->boxes(); ++i) {
            t_jbox *b = doc->box(i);
            if (b->textatoms && b->textatoms->a_argc > 0 && atom_getsym(b->textatoms->a_argv) == gensym(text)) return b;
        }
        return nullptr;
    }

    // A right click on the box, then the action chosen in its menu with the keys.
    void choose(t_jbox *b, FromLast item) {
        std::vector<int> keys(static_cast<size_t>(item), juce::KeyPress::upKey);
        keys.push_back(juce::KeyPress::returnKey);
        bool shown = false;
        ruxtest::WhenShown<juce::Component> when(ruxtest::shown_modal<juce::Component>, [&](juce::Component *menu) {
            shown = true;
            for (int key : keys) menu->keyPressed(juce::KeyPress(key));
        });
        const double x = b->patching_rect.x + 10, y = b->patching_rect.y + b->patching_rect.height / 2;
        doc->mouse(x, y, {});
        doc->mouse(x, y, juce::ModifierKeys::rightButtonModifier);
        doc->mouse(x, y, {});
        settle();
        EXPECT_TRUE(shown) << "the box's menu";
    }

    Folder folder;
    std::unique_ptr<Document> doc;
};

TEST_F(BoxDocumentation, HelpFileOpensTheHelpPatcherTheDocumentationHoldsInAWindow) {
    t_jbox *print = find_box("print");
    ASSERT_NE(print, nullptr);
    const std::string help = std::string(RUX_DOCS_DIR) + "/help/print.ruxhelp";
    ASSERT_EQ(window_of_file(help), nullptr);
    choose(print, kHelp);
    // The window shows once the patcher's deferred showing has run (the program's main loop).
    ASSERT_TRUE(ruxtest::display_until(
        [&] {
            main_idletick();
            return window_of_file(help) != nullptr;
        },
        std::chrono::seconds(10)))
        << "no window shows " << help;
    t_object *opened = window_of_file(help);
    // Asked again (as the menu's item asks the box), the window already open comes to the
    // front: no second copy.
    long windows = 0;
    typedmess(&print->header, gensym("help"), 0, nullptr);
    for (int i = 0; i < 20; ++i) {
        main_idletick();
        settle(10);
    }
    EXPECT_EQ(window_of_file(help), opened);
    if (t_class *jwind = class_findbyname(gensym("nobox"), gensym("jwind")))
        if (t_method iterate = class_method(jwind, gensym("iterate")))
            iterate(nullptr, reinterpret_cast<void *>(+[](t_object *, void *n) -> long {
                        ++*static_cast<long *>(n);
                        return 0;
                    }),
                    &windows);
    EXPECT_EQ(windows, 2) << "the document's window and one of the help patcher";
    object_free(opened);
    settle();
}

TEST_F(BoxDocumentation, ReferenceShowsTheReferencePageInADocumentationWindow) {
    t_jbox *print = find_box("print");
    ASSERT_NE(print, nullptr);
    choose(print, kReference);
    ASSERT_NE(rux::docwindow_current(), nullptr);
    const std::string url = docwindow_url();
    EXPECT_EQ(url.rfind("file://", 0), 0u) << url;
    EXPECT_TRUE(ends_with(url, "/refpages/rux-ref/print.ruxref.xml")) << url;
}

TEST_F(BoxDocumentation, AClassWithoutThemIsNamedOnTheConsole) {
    t_jbox *plus = find_box("+");
    ASSERT_NE(plus, nullptr);
    struct Case {
        FromLast item;
        const char *line;
    } cases[] = {{kHelp, "no help file found for +"}, {kReference, "no reference page found for +"}};
    for (const Case &c : cases) {
        ruxtest::ConsoleCapture console;
        choose(plus, c.item);
        EXPECT_TRUE(console.contains(c.line)) << c.line;
    }
    EXPECT_EQ(rux::docwindow_current(), nullptr);
}

}  // namespace
