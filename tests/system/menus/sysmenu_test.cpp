// Native menus: records, items, texts, state, command ids and copies, without a display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/menus/jmenu.h"
#include "kernel/kernel_test_util.h"
#include "rux.h"
#include "system/menus/sysmenu.h"
#include "system/menus/sysmenu_test_util.h"

namespace {

using ruxtest::menu_item;
using ruxtest::menu_text;

// Captures the console for the whole test, so a test can also show that a call posted nothing.
// Menus made through make are disposed of at the end.
class SysMenu : public ::testing::Test {
protected:
    void TearDown() override {
        // Some of these are already gone, as a test disposed of them or they went with a parent; a
        // second dispose is refused quietly.
        for (t_hmenu m : made_) sysmenu_dispose(m);
    }
    // Ids need not differ: several menus of one test can share the default 1.
    t_hmenu make(short id = 1, const char *title = "Menu") {
        t_hmenu m = sysmenu_new(id, title);
        made_.push_back(m);
        return m;
    }
    // The texts land at positions 1, 2 and so on, and go through the escaping of
    // sysmenu_appenditem.
    t_hmenu with_items(std::initializer_list<const char *> texts) {
        t_hmenu m = make();
        for (const char *t : texts) sysmenu_appenditem(m, t);
        return m;
    }
    ruxtest::ConsoleCapture console_;

private:
    std::vector<t_hmenu> made_;
};

TEST_F(SysMenu, RecordHoldsIdTitleAndReference) {
    // The id is a signed short and must come back negative; the title holds a character of two
    // bytes in UTF-8.
    t_hmenu m = make(-7, "Édition");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(sysmenu_getid(m), -7);
    char title[64] = "";
    sysmenu_gettitle(m, title);
    EXPECT_STREQ(title, "Édition");
    t_sysmenu *record = nullptr;
    ASSERT_EQ(sysmenu_fromhandle(m, &record), RUX_ERR_NONE);
    EXPECT_EQ(record->reference, 0);
    // The value needs more than 32 bits, so a reference cut to an int on the way would show. The
    // call returns the record itself.
    EXPECT_EQ(sysmenu_setreference(m, 99, static_cast<intptr_t>(-12345678901LL)), record);
    EXPECT_EQ(record->reference, static_cast<intptr_t>(-12345678901LL));
    EXPECT_EQ(sysmenu_deletemh(m), RUX_ERR_NONE);
    EXPECT_EQ(sysmenu_itemcount(m), 0);

    t_hmenu untitled = make(3, nullptr);
    // The buffer still holds the earlier title, so an empty result shows that a null title was
    // read back as "" and not skipped.
    sysmenu_gettitle(untitled, title);
    EXPECT_STREQ(title, "");
}

TEST_F(SysMenu, MenusWithoutRecordAnswerNothingAndPostNothing) {
    t_hmenu bar = sysmenu_menubar();  // a native menu not made by sysmenu_new
    t_hmenu gone = sysmenu_new(5, "gone");
    sysmenu_dispose(gone);
    // Three kinds of handle without a record: a native menu that exists, one already destroyed,
    // and null. All must get the same answers.
    for (t_hmenu m : {bar, gone, static_cast<t_hmenu>(nullptr)}) {
        EXPECT_EQ(sysmenu_getid(m), 0);
        char title[16] = "unchanged";
        sysmenu_gettitle(m, title);
        EXPECT_STREQ(title, "unchanged");
        EXPECT_EQ(sysmenu_setreference(m, 0, 1), nullptr);
        EXPECT_EQ(sysmenu_deletemh(m), RUX_ERR_GENERIC);
        // A made-up pointer that is never followed. Unlike the title buffer, which stays as it
        // was, this output must be set to null on failure.
        t_sysmenu *record = reinterpret_cast<t_sysmenu *>(0x1);
        EXPECT_EQ(sysmenu_fromhandle(m, &record), RUX_ERR_GENERIC);
        EXPECT_EQ(record, nullptr);
    }
    EXPECT_EQ(sysmenu_itemcount(nullptr), 0);
    EXPECT_EQ(sysmenu_itemcount(gone), 0);
    // Appending to a destroyed menu does nothing and posts nothing, as the last line of the test
    // checks.
    sysmenu_appenditem(gone, "x");
    sysmenu_dispose(gone);  // a second dispose of the same handle is refused quietly
    sysmenu_dispose(nullptr);
    EXPECT_TRUE(console_.lines().empty());
}

TEST_F(SysMenu, AppendItemKeepsRawShortcutTextsAndEscapesTheRest) {
    // A text with '/' as its second-to-last character is kept as it is unless it starts with a
    // digit; otherwise each '&' is doubled so that it shows as a character. "1&/2" has the slash
    // in the right place but starts with 1, so it becomes "1&&/2". Characters are counted, not
    // bytes: in "Tön&/é" the final é takes two bytes.
    struct Case {
        const char *text;
        const char *stored;  // as read back: "&&" shows one '&'
    } cases[] = {
        {"Open/O", "Open/O"},        // raw: a letter first, '/' before the last character
        {"&Open/O", "&Open/O"},      // raw: the ampersand marks a mnemonic
        {"Save & Quit", "Save && Quit"},
        {"1&/2", "1&&/2"},           // a digit first: escaped although it ends in "/2"
        {"Tön&/é", "Tön&/é"},        // the last character may take several bytes
        {"a&/", "a&&/"},             // '/' last, not second-to-last
        {"/x", "/x"},                // '/' is not a digit
        {"x", "x"},
        {"&", "&&"},
    };
    t_hmenu m = make();
    long position = 0;
    for (const Case &c : cases) {
        sysmenu_appenditem(m, c.text);
        ++position;
        ASSERT_EQ(sysmenu_itemcount(m), position) << c.text;
        EXPECT_EQ(menu_text(m, position), c.stored) << c.text;
        // A new item has no command yet, whichever way its text was stored.
        EXPECT_EQ(menu_item(m, position).id, 0u) << c.text;
    }
    EXPECT_TRUE(console_.lines().empty());
}

TEST_F(SysMenu, SetTextCutsWholeUnitsToFit511Bytes) {
    // The limit counts bytes after escaping, and a unit that does not fit whole is left out. 255
    // doubled ampersands take 510 bytes and the one byte left cannot hold another pair; 255 times
    // "é" also makes 510. With an "a" in front, 1 + 510 fills the 511 exactly.
    struct Case {
        std::string text;
        std::string stored;
    } cases[] = {
        {std::string(600, 'a'), std::string(511, 'a')},
        {std::string(300, '&'), std::string(510, '&')},  // never half of a doubled '&'
        {[] { std::string s; for (int i = 0; i < 300; ++i) s += "é"; return s; }(),
         [] { std::string s; for (int i = 0; i < 255; ++i) s += "é"; return s; }()},
        {"a" + std::string(300, '&'), "a" + std::string(510, '&')},
    };
    t_hmenu m = with_items({"x"});
    for (const Case &c : cases) {
        // Each call replaces the text of the same item, so nothing of the longer text before it
        // may remain.
        sysmenu_settext(m, 1, c.text.c_str());
        EXPECT_EQ(menu_text(m, 1), c.stored);
    }
    EXPECT_TRUE(console_.lines().empty());
}

TEST_F(SysMenu, TextThatCannotBeSetLeavesTheItemAndSaysWhy) {
    t_hmenu m = with_items({"keep"});
    // The byte C3 opens a two-byte sequence, but 28 cannot continue one. The whole text is
    // refused, so the item keeps its old one.
    sysmenu_settext(m, 1, "bad \xC3\x28 text");
    EXPECT_EQ(menu_text(m, 1), "keep");
    EXPECT_TRUE(console_.contains("sysmenu_processitemtext: text is not valid UTF-8"));

    console_.clear();
    // Position 2 is past the single item and 0 lies before the first, and both post error 2. A
    // null menu is told apart by error 22. None of the calls touches the existing item.
    sysmenu_processitemtext("new", m, 2);
    sysmenu_processitemtext("new", m, 0);
    sysmenu_processitemtext("new", nullptr, 1);
    auto lines = console_.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "sysmenu_processitemtext: error 2 from SetMenuItemInfo");
    EXPECT_EQ(lines[1], "sysmenu_processitemtext: error 2 from SetMenuItemInfo");
    EXPECT_EQ(lines[2], "sysmenu_processitemtext: error 22 from SetMenuItemInfo");
    EXPECT_EQ(menu_text(m, 1), "keep");

    // A raw text that is not UTF-8 appends nothing.
    console_.clear();
    // The text has the form of a raw shortcut, but the byte FF cannot occur in UTF-8.
    sysmenu_appendrawitem(m, "x\xFF/y");
    EXPECT_EQ(sysmenu_itemcount(m), 1);
    EXPECT_TRUE(console_.contains("sysmenu_appendrawitem: text is not valid UTF-8"));
}

TEST_F(SysMenu, GetTextReadsAtMost511Units) {
    std::string smiles;
    // 300 of these make 600 units, well over the limit. The first 255 take 510 units, and unit 511
    // would be half of the next pair.
    for (int i = 0; i < 300; ++i) smiles += "\xF0\x9F\x98\x80";  // two UTF-16 units each
    t_hmenu m = make();
    sysmenu_appendrawitem(m, smiles.c_str());
    sysmenu_appendrawitem(m, std::string(600, 'z').c_str());
    sysmenu_appendrawitem(m, "");
    sysmenu_appendseparator(m);

    // The limit is in UTF-16 units, but the result is UTF-8 and can be longer: the first text
    // comes to 255 * 4 = 1020 bytes. 511 units can need up to 1533 bytes and a terminator, so a
    // caller needs a buffer of at least 1534.
    std::string buffer(2048, '\0');
    EXPECT_EQ(sysmenu_gettext(m, 1, buffer.data()), 255 * 4);  // 255 whole pairs: a half pair is dropped
    EXPECT_EQ(std::string(buffer.c_str()), smiles.substr(0, 255 * 4));
    EXPECT_EQ(sysmenu_gettext(m, 2, buffer.data()), 511);
    EXPECT_EQ(std::string(buffer.c_str()), std::string(511, 'z'));

    // An empty text, a separator, a position past the end, 0 and a negative one all answer 0 and
    // leave the buffer alone. A caller cannot tell them apart by the result.
    for (long position : {3L, 4L, 5L, 0L, -1L}) {
        char small[8] = "same";
        EXPECT_EQ(sysmenu_gettext(m, position, small), 0) << position;
        EXPECT_STREQ(small, "same") << position;
    }
    EXPECT_EQ(sysmenu_gettext(m, 1, nullptr), 0);
}

TEST_F(SysMenu, EnableCheckAndCommandIds) {
    t_hmenu m = with_items({"a", "b", "c"});
    // Any value other than 0 enables, -1 included. The last 0 follows an enabled state and shows
    // that the item can be greyed again.
    for (long enable : {0L, 1L, 2L, -1L, 0L}) {
        sysmenu_setitem(m, 2, enable);
        EXPECT_EQ(menu_item(m, 2).enabled, enable != 0) << enable;
    }
    EXPECT_TRUE(menu_item(m, 1).enabled);

    // Starts at 7 so that the 0 for an unticked item is seen to be written.
    long flag = 7;
    EXPECT_EQ(sysmenu_getcheck(m, 3, &flag), 0);
    EXPECT_EQ(flag, 0);
    // Any value other than 0 ticks the item, and it reads back as 1, not as the 5 passed in.
    sysmenu_checkitem(m, 3, 5);
    EXPECT_EQ(sysmenu_getcheck(m, 3, &flag), 1);
    EXPECT_EQ(flag, 1);
    sysmenu_checkitem(m, 3, 0);
    EXPECT_EQ(sysmenu_getcheck(m, 3, nullptr), 0);
    EXPECT_EQ(sysmenu_getcheck(m, 9, &flag), 0);

    // The largest id accepted; ids must fit in 16 bits without a sign.
    sysmenu_cmdid_set(m, 1, 65535);
    EXPECT_EQ(menu_item(m, 1).id, 65535u);
    EXPECT_TRUE(console_.lines().empty());
    // The last value has 32 zero bits at its low end, so a range check made after narrowing to 32
    // bits would take it for 0 and let it through. Each refused id leaves the 65535 in place.
    for (long bad : {65536L, -1L, 0x100000000L}) {
        console_.clear();
        sysmenu_cmdid_set(m, 1, bad);
        EXPECT_EQ(menu_item(m, 1).id, 65535u) << bad;
        EXPECT_EQ(console_.lines(), std::vector<std::string>{"sysmenu_cmdid_set: id out of range"}) << bad;
    }
    // Items that do not exist are left alone and nothing else changes.
    sysmenu_setitem(m, 4, 0);
    sysmenu_checkitem(m, 0, 1);
    sysmenu_cmdid_set(m, 4, 3);
    EXPECT_EQ(sysmenu_itemcount(m), 3);
}

TEST_F(SysMenu, DeletingItemsKeepsTheirSubmenus) {
    t_hmenu m = with_items({"a", "b", "c"});
    t_hmenu sub = make(2, "sub");
    sysmenu_appenditem(sub, "inner");
    sysmenu_assignsubmenu(m, 2, sub);
    EXPECT_EQ(menu_item(m, 2).submenu, rux::sysmenu_native(sub));

    sysmenu_deleteitem(m, 2);
    EXPECT_EQ(sysmenu_itemcount(m), 2);
    // The items after a deleted one move up, so "c" goes from position 3 to 2, and the next delete
    // at 3 finds nothing.
    EXPECT_EQ(menu_text(m, 2), "c");
    EXPECT_EQ(sysmenu_itemcount(sub), 1);
    sysmenu_deleteitem(m, 3);
    EXPECT_EQ(sysmenu_itemcount(m), 2);

    // The submenu outlived its item and can be assigned again; emptying the whole menu must spare
    // it too.
    sysmenu_assignsubmenu(m, 1, sub);
    sysmenu_deleteallitems(m);
    EXPECT_EQ(sysmenu_itemcount(m), 0);
    EXPECT_EQ(sysmenu_getid(sub), 2);
}

TEST_F(SysMenu, DisposeTakesSubmenusAlongAndDestroyHandleKeepsThem) {
    // These three are not made through make, since disposing of the parent has to take them all
    // along. The last item leads back to the parent, so each menu must be left out once it has
    // been visited.
    t_hmenu parent = sysmenu_new(1, "parent");
    t_hmenu child = sysmenu_new(2, "child");
    t_hmenu grandchild = sysmenu_new(3, "grandchild");
    sysmenu_appenditem(parent, "to child");
    sysmenu_appenditem(child, "to grandchild");
    sysmenu_appenditem(grandchild, "back to parent");
    sysmenu_assignsubmenu(parent, 1, child);
    sysmenu_assignsubmenu(child, 1, grandchild);
    sysmenu_assignsubmenu(grandchild, 1, parent);  // a loop is destroyed once
    sysmenu_dispose(parent);
    for (t_hmenu m : {parent, child, grandchild}) EXPECT_EQ(sysmenu_getid(m), 0);

    t_hmenu outer = sysmenu_new(4, "outer");
    t_hmenu kept = make(5, "kept");
    sysmenu_appenditem(outer, "to kept");
    sysmenu_assignsubmenu(outer, 1, kept);
    // Destroys only the menu it is given. The submenu keeps its record and stays with whoever made
    // it, here the fixture.
    sysmenu_destroyhandle(outer);
    EXPECT_EQ(sysmenu_getid(outer), 0);
    EXPECT_EQ(sysmenu_getid(kept), 5);
}

TEST_F(SysMenu, CopyItemsInsertsTextsAfterThePosition) {
    t_hmenu src = with_items({"one", "two", "three", "four", "five"});
    sysmenu_cmdid_set(src, 2, 42);
    // first counts from 1, count is cut to the items there are, and position is the number of
    // target items that stay in front. {4, 2, 1} puts "four" and "five" after "x" and before "y",
    // and position 0 inserts at the front. A first of 0 or past the end copies nothing.
    struct Case {
        long first, count, position;
        std::vector<std::string> before, after;
    } cases[] = {
        {2, 3, 1, {}, {"two", "three", "four"}},
        {2, 10, 0, {}, {"two", "three", "four", "five"}},
        {6, 1, 0, {}, {}},
        {0, 2, 0, {}, {}},
        {1, 0, 0, {}, {}},
        {4, 2, 1, {"x", "y"}, {"x", "four", "five", "y"}},
        {1, 1, 2, {"x", "y"}, {"x", "y", "one"}},
        {5, 1, 0, {"x", "y"}, {"five", "x", "y"}},
    };
    for (const Case &c : cases) {
        t_hmenu dst = make();
        for (const std::string &t : c.before) sysmenu_appenditem(dst, t.c_str());
        // The answer is 0 whether or not anything was copied, so it does not tell a caller how
        // many items arrived.
        EXPECT_EQ(sysmenu_copyitems(src, c.first, c.count, dst, c.position), 0);
        std::vector<std::string> got;
        for (long i = 1; i <= sysmenu_itemcount(dst); ++i) got.push_back(menu_text(dst, i));
        EXPECT_EQ(got, c.after) << c.first << " " << c.count << " " << c.position;
    }
    t_hmenu dst = make();
    // Copies "two", whose id in the source is 42.
    sysmenu_copyitems(src, 2, 1, dst, 0);
    EXPECT_EQ(menu_item(dst, 1).id, 0u);  // only the text is copied
}

TEST_F(SysMenu, HelpMenuComesFromTheMenuRegistry) {
    // A marker that is never followed: a failed lookup must leave the caller's handle untouched.
    t_hmenu out = reinterpret_cast<t_hmenu>(0x1);
    EXPECT_EQ(sysmenu_gethelp(&out), RUX_ERR_GENERIC);
    EXPECT_EQ(out, reinterpret_cast<t_hmenu>(0x1));
    // No help menu is registered at this point either, so this different error shows that the null
    // pointer is noticed before the lookup.
    EXPECT_EQ(sysmenu_gethelp(nullptr), RUX_ERR_INVALID_PTR);

    t_jmenu *help = jmenu_new(gensym("helpmenu"), gensym("Help"), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              0, 0, nullptr);
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(sysmenu_gethelp(&out), RUX_ERR_NONE);
    // The handle is the menu's own native one, not a copy, so it is of no use once the menu is
    // freed.
    EXPECT_EQ(out, help->native);
    object_free(help);  // a freed menu leaves the registry
    EXPECT_EQ(sysmenu_gethelp(&out), RUX_ERR_GENERIC);
}

// Both calls take nothing and answer 0; the posted line is all that tells this from an ordinary
// zero.
TEST_F(SysMenu, UnavailableCallsSaySo) {
    EXPECT_EQ(sysmenu_menufromid(), 0);
    EXPECT_EQ(sysmenu_popup(), 0);
    EXPECT_EQ(console_.lines(), (std::vector<std::string>{"sysmenu_menufromid: not implemented on windows yet",
                                                           "sysmenu_popup: not supported on windows"}));
}

TEST_F(SysMenu, PopupWithoutToolkitOrDisplayAnswersZeroAtOnce) {
    t_hmenu m = with_items({"a"});
    sysmenu_cmdid_set(m, 1, 5);
    // No toolkit has been started here, so the call must answer at once and not wait for a choice.
    EXPECT_EQ(sysmenu_cmdid_popup(m, 10, 10, 0), 0);
    {
        // A display that does not exist, whatever the environment offers.
        std::string display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
        // Set before the toolkit starts, because it reads the variable when it opens its display.
        // The old value was copied into a string, as this call may invalidate what getenv
        // returned.
        setenv("DISPLAY", ":999", 1);
        juce::ScopedJuceInitialiser_GUI gui;
        EXPECT_EQ(sysmenu_cmdid_popup(m, 10, 10, 0), 0);
        setenv("DISPLAY", display.c_str(), 1);
    }
    // The toolkit has been shut down again with the end of the block. A null menu must also answer
    // 0 without a message.
    EXPECT_EQ(sysmenu_cmdid_popup(nullptr, 10, 10, 0), 0);
    EXPECT_TRUE(console_.lines().empty());
}

}  // namespace
