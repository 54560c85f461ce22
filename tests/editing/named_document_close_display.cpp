// A document opened under a name by "openfile" and closed with Ctrl+W in its window, as a user
// closes it: the name is let go with it ("openfile" takes the name again, "closefile" says that
// nothing is bound), and each [freebang] of the document and of its subpatchers fired once. Keys
// go through the display server, as a user's do.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "editing/patcher_windows.h"
#include "common/freebang_document.h"
#include "app/rux_control_test_util.h"
#include "app/startup/main_idletick.h"
#include "common/patcher_probe.h"
#include "common/unique_name.h"
#include "kernel/kernel_test_util.h"

namespace {

using namespace editingtest;
using ruxtest::S;
using ruxtest::send_control;

long count_heard(const std::string &line) {
    const auto &heard = ruxtest::probe_heard();
    return static_cast<long>(std::count(heard.begin(), heard.end(), line));
}

TEST(ControlDocumentsDisplay, ClosingTheWindowOfADocumentOpenedUnderANameLetsTheNameGo) {
    load_interface();
    boxcomponent_install(nullptr);  // the program's box views (tests of others put stand-ins in)
    if (!ruxtest::FakeInput::get().usable()) GTEST_SKIP() << "no test extension";
    QuitUndone undone;
    ruxtest::probe_class();
    ruxtest::probe_heard().clear();
    Folder folder;
    // Where the windows of other test programs on the display seldom stand.
    const std::string file = folder.write("dw.ruxpat", ruxtest::freebang_document("\"rect\":[820,600,300,200]"));
    const std::string name = ruxtest::unique_name("docs_dw");
    t_symbol *bound = gensym(name.c_str());

    send_control("openfile", {S(name), S(file)});
    auto *p = static_cast<rux::t_jpatcher *>(bound->thing);
    ASSERT_NE(p, nullptr);
    // The window shows once the patcher's deferred showing has run (the program's main loop).
    OnScreen s;
    ASSERT_TRUE(ruxtest::display_until([&] {
        main_idletick();
        return (s = shown(p)).ready();
    })) << "\"openfile\" brings the document's window up";
    raise(s);
    ASSERT_TRUE(ctrl_key(s, XK_w));
    ASSERT_TRUE(ruxtest::display_until([&] {
        main_idletick();
        return !rux_object_isalive(p);
    })) << "Ctrl+W closes the document";
    EXPECT_EQ(bound->thing, nullptr);
    for (const char *tag : ruxtest::kFreebangTags) EXPECT_EQ(count_heard(std::string(tag) + "_freed bang"), 1) << tag;

    ruxtest::ConsoleCapture console;
    send_control("closefile", {S(name)});
    EXPECT_TRUE(console.contains("closefile: no patcher associated with " + name));
    send_control("openfile", {S(name), S(file)});
    EXPECT_FALSE(console.contains("openfile: " + name + ": symbol in use"));
    ASSERT_NE(bound->thing, nullptr) << "the name opens the file again";
    send_control("closefile", {S(name)});
    EXPECT_EQ(bound->thing, nullptr);
    settle();
}

}  // namespace
