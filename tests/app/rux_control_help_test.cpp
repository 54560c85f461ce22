// The control object's documentation pages, web pages, the HTML reference and the jargon
// dictionary: pages reach the documentation window, addresses the desktop's opener (replaced
// here by a recorder), words the clue window.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "rux.h"
#include "app/rux_control_test_util.h"
#include "rux_jbox.h"
#include "rux_jkeyboard.h"
#include "app/docwindow_standin.h"
#include "app/standin_box.h"
#include "app/control/rux_control_methods.h"
#include "platform/plat_shell.h"
#include "tools/clue/jclue.h"
#include "../kernel/kernel_test_util.h"
#include "../patcher/patcher_test_util.h"
#include "tests/system/paths/path_test_util.h"

// Checks what the control object's help messages hand on: addresses to the desktop's opener, page
// names to the documentation window, and words with their texts to the clue window. In place of
// the real opener a recorder is installed for the length of a scope, so no browser starts and a
// test can compare the exact addresses. Refusals and failures are read from the captured console.
// The records of pages, boxes and clues are shared between tests, so a test clears them or counts
// from where they stood.
extern "C" short g_ruxversion;

namespace {

using ruxtest::L;
using ruxtest::S;
using ruxtest::send_control;


// The addresses the opener was started with; it answers `answer` and, when `status` is set,
// reports that its run failed with that status.
class Opener {
public:
    // A launch can fail in two ways, and both are played here: `answer` is returned at once as the
    // launcher's own error, while `status` goes to the `failed` callback, as if the opener had
    // started and then ended badly. The address is recorded in either case. The lambda keeps
    // `this`, so the object must stay in place while it is installed.
    explicit Opener(int answer = 0, int status = 0) {
        plat::shell_setlauncher([this, answer, status](const char *url, void (*failed)(int)) {
            opened.push_back(url);
            if (status && failed) failed(status);
            return answer;
        });
    }
    // Takes the launcher out before the object goes; it would otherwise write to a destroyed list.
    ~Opener() { plat::shell_setlauncher(nullptr); }
    std::vector<std::string> opened;
};

TEST(ControlHelp, OnlyWebAndFileAddressesReachTheOpenerAsTheyAre) {
    // The scheme decides, whatever its case, and spaces and quotes pass unchanged. A line break is
    // refused even in an https address.
    const struct {
        const char *address;
        bool opens;
    } cases[] = {
        {"https://example.org", true},
        {"HTTP://example.org/a b?c=\"d\"", true},
        {"file:///tmp/page.html", true},
        {"/bin/sh", false},
        {"-x", false},
        {"mailto:someone@example.org", false},
        {"javascript:alert(1)", false},
        {"https://example.org/\nsecond", false},
    };
    for (const auto &k : cases) {
        // A fresh recorder for each case keeps an address from one case out of the next
        // comparison.
        Opener opener;
        ruxtest::ConsoleCapture console;
        send_control("launchbrowser", {S(k.address)});
        EXPECT_EQ(opener.opened, k.opens ? std::vector<std::string>{k.address} : std::vector<std::string>{})
            << k.address;
        EXPECT_EQ(console.lines().empty(), k.opens) << k.address << ": a refusal is told";
    }
    // Of these three messages one opens something: the second spelling of the message works, while
    // no argument or a number in place of the address adds nothing to the list.
    Opener opener;
    send_control("launch_browser", {S("https://example.org/2")});
    send_control("launchbrowser");
    send_control("launchbrowser", {L(5)});
    EXPECT_EQ(opener.opened, std::vector<std::string>{"https://example.org/2"});
}

TEST(ControlHelp, AnOpenerThatFailsIsToldWithItsError) {
    {
        // The launcher itself returns ENOENT, which is the 2 in the message.
        Opener opener(ENOENT);
        ruxtest::ConsoleCapture console;
        send_control("launchbrowser", {S("https://example.org")});
        EXPECT_EQ(console.lines(), std::vector<std::string>{"Rux could not launch URL. err = 2"});
    }
    // Here the launcher returns 0 and the failure comes through the callback, yet the line has the
    // same form, with the status 4.
    Opener opener(0, 4);
    ruxtest::ConsoleCapture console;
    send_control("launchbrowser", {S("https://example.org")});
    EXPECT_EQ(console.lines(), std::vector<std::string>{"Rux could not launch URL. err = 4"});
}

TEST(ControlHelp, HtmlrefOpensAPageOfTheSearchPathByItsNameOnly) {
    ruxtest::TempTree tree;
    tree.file("zqref.html", "<html></html>");
    const short folder = tree.id();
    // The page is found through the search path, so its folder is added for this test and removed
    // at the end, before the temporary tree goes.
    path_addpath(folder, 0, 0);
    Opener opener;
    ruxtest::ConsoleCapture console;
    send_control("htmlref", {S("zqref")});
    EXPECT_EQ(opener.opened, std::vector<std::string>{"file://" + tree.root() + "/zqref.html"});
    send_control("html_ref", {S("zq_nosuchref")});
    EXPECT_EQ(console.lines(), (std::vector<std::string>{"Rux could not locate zq_nosuchref.html",
                                                         "Please make sure that the html object ",
                                                         "reference is in the Rux search path."}));
    console.clear();
    // A name with a folder in it would reach any file of the disk.
    send_control("htmlref", {S("../" + tree.root().substr(tree.root().rfind('/') + 1) + "/zqref")});
    // The path given leads out of the folder and back to the page that does exist, so a missing
    // file cannot be the reason it stays shut. The count is still the 1 from the first message,
    // and the single line posted differs from the three for a page not found.
    EXPECT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(console.lines().size(), 1u);
    path_removepath(folder);
}

TEST(ControlHelp, PageMessagesOpenTheirPagesInTheDocumentationWindow) {
    ruxtest::DocwindowStandin standin;
    ruxtest::docs_shown().clear();
    for (const char *s : {"docintro", "docnew", "shortcuts", "keycommands", "ruxindex", "broolindex", "pxmindex",
                          "doctesting"})
        send_control(s);
    // The version holds one digit in each group of four bits: 0x508 gives 5, 0 and 8, so
    // "version508". The name is built the same way as the number is stored, from the highest digit
    // down.
    char version[64];
    std::snprintf(version, sizeof(version), "version%d%d%d.ruxvig.xml", (g_ruxversion >> 8) & 0xf,
                  (g_ruxversion >> 4) & 0xf, g_ruxversion & 0xf);
    // Without a display no Alt key is down: the flag stays 0.
    const std::vector<ruxtest::DocShown> want = {
        {"docintro.ruxvig.xml", "null", 0}, {"docnew.ruxvig.xml", "null", 0},   {"shortcuts.ruxvig.xml", "null", 0},
        {"keycommands.ruxvig.xml", "null", 0}, {"ruxindex.ruxtut.xml", "null", 0}, {"broolindex.ruxtut.xml", "null", 0},
        {"pxmindex.ruxtut.xml", "null", 0},  {version, "null", 0}};
    // The pages are compared in the order the messages were sent, so the version page, asked for
    // by "doctesting", comes last.
    EXPECT_EQ(ruxtest::docs_shown(), want);
    // Pins the digits themselves, which the comparison above takes from the same variable. A
    // change of version has to be made here too.
    EXPECT_EQ(std::string(version), "version508.ruxvig.xml");
}

// ---- web pages ----

TEST(ControlHelp, OpenwebShowsTheAddressInAWebPagePatcher) {
    // The program's web view is out of the way: first none, then a stand-in that records boxes.
    patchertest::HiddenClass programs_own("box", "jweb");
    {
        ruxtest::ConsoleCapture console;
        send_control("openweb");
        EXPECT_EQ(console.lines(), std::vector<std::string>{"rux showweb needs URL/filename"});
    }
    {
        // No web view class: the desktop's browser shows the page.
        Opener opener;
        send_control("openweb", {S("https://example.org/a")});
        EXPECT_EQ(opener.opened, std::vector<std::string>{"https://example.org/a"});
    }
    patchertest::BorrowedBoxNames names;
    names.add("jweb", ruxtest::standin_box_class);
    // The list of boxes may already hold some from elsewhere, so the new one is recognised by the
    // count growing by one.
    const size_t before = ruxtest::standin_boxes().size();
    Opener opener;
    // Text that would read as more attributes stays one address.
    const std::string address = "https://example.org/x y\" @ruxclass newobj @text boom";
    send_control("openweb", {S(address)});
    EXPECT_TRUE(opener.opened.empty());
    ASSERT_EQ(ruxtest::standin_boxes().size(), before + 1);
    ruxtest::t_standinbox *web = ruxtest::standin_boxes().back();
    // The whole text, quote and @ signs included, must arrive as one symbol. Had it been parsed as
    // attributes, the address would end early and the class would read "newobj" instead of "jweb".
    EXPECT_EQ(ruxtest::standin_entry(web, "url"), gensym(address.c_str()));
    EXPECT_EQ(ruxtest::standin_entry(web, "ruxclass"), gensym("jweb"));
    t_object *patcher = jbox_get_patcher(&web->box.header);
    ASSERT_NE(patcher, nullptr);
    // The box is alone in its patcher, and the patcher is locked.
    EXPECT_EQ(object_attr_getlong(patcher, gensym("count")), 1);
    EXPECT_EQ(object_attr_getlong(patcher, gensym("locked")), 1);
    EXPECT_EQ(object_attr_getsym(patcher, gensym("title")), gensym("Web Page"));
    double r[4] = {};
    object_attr_getdouble_array(patcher, gensym("defrect"), 4, r);
    EXPECT_EQ(std::vector<double>(r, r + 4), (std::vector<double>{50, 50, 600, 700}));
    // The patcher stays open after the message, so the test frees it, and does so before `names`
    // goes out of scope and gives "jweb" back.
    object_free(patcher);
}

// ---- jargon ----

TEST(ControlJargon, WordsShowTheirTextsTitledByTheWordUntilTheDictionaryIsFreed) {
    // The arguments after the word are joined by spaces, numbers written as text, so these four
    // make "a window 3 of boxes".
    send_control("definejargon", {S("patcher"), S("a"), S("window"), L(3), S("of boxes")});
    send_control("definejargon", {S("clear"), S("never stored")});
    // A word given without a text counts as unknown when it is asked for below.
    send_control("definejargon", {S("lonely")});
    send_control("jargon", {S("patcher")});
    EXPECT_EQ(rux::jclue_lastshown().title, "patcher");
    EXPECT_EQ(rux::jclue_lastshown().text, "a window 3 of boxes");
    EXPECT_EQ(rux::jclue_lastshown().highlight, -1);

    // A message that shows nothing leaves the last title and text standing, so the counter is what
    // proves that no new clue appeared.
    const long shows = rux::jclue_lastshown().shows;
    send_control("jargon", {S("lonely")});
    send_control("jargon");
    EXPECT_EQ(rux::jclue_lastshown().shows, shows) << "an unknown word and no word show nothing";

    // "clear" is a command here: it shows an empty clue, which counts as one more show, and not
    // the text offered for it above.
    send_control("jargon", {S("clear")});
    EXPECT_EQ(rux::jclue_lastshown().title, "");
    EXPECT_EQ(rux::jclue_lastshown().text, "");
    EXPECT_EQ(rux::jclue_lastshown().shows, shows + 1);

    send_control("killjargon");
    EXPECT_FALSE(rux::ctl::jargon_defined());
    send_control("jargon", {S("patcher")});
    // Still the one show that "clear" added.
    EXPECT_EQ(rux::jclue_lastshown().shows, shows + 1) << "after killjargon nothing shows";
}

TEST(ControlJargon, ClearIsNoWordThatCanBeDefined) {
    // A dictionary left by another test would make the check below fail, so any is freed first.
    send_control("killjargon");
    send_control("definejargon", {S("clear"), S("text")});
    EXPECT_FALSE(rux::ctl::jargon_defined()) << "nothing stored, not even the dictionary made";
}

}  // namespace
