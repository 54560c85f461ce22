// The menu-bar object: its script messages and their errors, its lines in the older patcher text,
// installing its menus in the shared bar and giving the standard menus back, and the numbers its
// outlets send when items are chosen.
#include <string>
#include <vector>

#include "rux_binbuf.h"
#include "rux_jmenu.h"
#include "rux_sysmenu.h"
#include "app/menus/jmenu.h"
#include "app/startup/main_idletick.h"
#include "app/menus/menu_editswitches.h"
#include "app/objmaker.h"
#include "common/shipped_interface.h"
#include "objects/menubar/menubar.h"
#include "objects_test_util.h"
#include "system/menus/sysmenu.h"
#include "tools/jdialog.h"

namespace {

using namespace objtest;
using rux::t_menubar;

// The titles of the shared bar's menus, in order.
std::vector<std::string> bar_titles() {
    std::vector<std::string> out;
    t_hmenu bar = sysmenu_menubar();
    // Menu items are numbered from 1, so the count itself is the last valid index.
    for (long i = 1; i <= sysmenu_itemcount(bar); ++i) {
        char text[2048] = "";
        sysmenu_gettext(bar, i, text);
        out.push_back(text);
    }
    return out;
}

std::string saved_text(t_object *x) {
    t_binbuf *b = binbuf_new();
    object_method(x, gensym("save"), b);
    // The handle starts empty and binbuf_totext fills it. The length comes back in size, and the
    // string is built from that length, before the handle is freed.
    t_handle h = sysmem_newhandle(0);
    t_ptr_size size = 0;
    binbuf_totext(b, h, &size);
    std::string text(*h, size);
    sysmem_freehandle(h);
    freeobject(reinterpret_cast<t_object *>(b));
    return text;
}

using ruxtest::load_interface;

// A menu-bar object made as an object box or a "#N" line makes it: through the object maker.
t_object *new_menubar(std::vector<t_atom> args = {}) {
    // The message goes to the object maker with the class name as its selector, so the arguments
    // reach the constructor as atoms; an empty list is passed as a null pointer with count 0.
    return static_cast<t_object *>(
        typedmess(rux::objmaker(), gensym("menubar"), static_cast<short>(args.size()), args.empty() ? nullptr : args.data()));
}

void tick() {
    // Work queued for the main thread, such as installing menus, takes effect only when the idle
    // function runs, so tests call this before looking at the bar.
    for (int i = 0; i < 3; ++i) main_idletick();
}

// The menu bar and the "#X" binding are shared by the whole program, so this fixture records the
// bar's titles before each test and demands the same titles afterwards. A test that installs menus
// must therefore end in a state from which the standard bar comes back, and no script may be left
// open.
class Menubar : public ObjectsTest {
protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        // The interface has to be loaded before the titles are read, or there would be no standard
        // bar to compare with.
        load_interface();
        standard = bar_titles();
        ASSERT_FALSE(standard.empty());
    }
    void TearDown() override {
        // The prepared dialog answer is global and would otherwise still be there for the next
        // test.
        rux::jdialog_setedittestanswer(nullptr);
        ObjectsTest::TearDown();
        // The base class cleans up first; the ticks then let any queued menu work finish before
        // the bar is compared.
        tick();
        EXPECT_EQ(bar_titles(), standard) << "the standard menus are back";
        EXPECT_EQ(gensym("#X")->thing, nullptr);
    }
    // A six-menu object with a script of a File item, a Tools menu of two items and Save As 5.
    t_object *scripted() {
        t_object *x = own(new_menubar({num(6)}));
        // The about message opens the script, and the messages after it are accepted only until
        // end closes it.
        send(x, 0, "about", atoms_of("My Program"));
        send(x, 0, "saveas", {num(5)});
        send(x, 0, "file", atoms_of("1 Import/I"));
        send(x, 0, "menutitle", atoms_of("5 Tools"));
        send(x, 0, "item", atoms_of("5 1 Tune/T"));
        send(x, 0, "item", atoms_of("5 2 (Quit/Q"));
        send(x, 0, "end");
        return x;
    }
    // Script messages number the menus from 1 but the array starts at 0, so menu 5 is menus[4].
    // The native menu is found through the name stored there.
    t_jmenu *native(t_object *x, long n) { return jmenu_lookup(reinterpret_cast<t_menubar *>(x)->menus[n - 1].menuname); }
    std::vector<std::string> standard;
};

TEST_F(Menubar, MenuCountsAreClampedAndItemTextsCarryTheirMarks) {
    // No argument and a negative one both give the default of four menus, and 100 is cut to 64.
    for (auto [args, outlets] : std::vector<std::pair<std::vector<t_atom>, long>>{
             {{}, 4}, {{num(100)}, 64}, {{num(6)}, 6}, {{num(-3)}, 4}}) {
        t_object *x = own(new_menubar(args));
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(outlet_count(x), outlets);
    }
    struct Case {
        const char *text, *shown;
        int key;
        char enabled;
    };
    // A leading parenthesis disables the item, and a slash with one ASCII letter after it sets the
    // shortcut. A slash at the very start has no text before it and stays part of the title.
    const Case cases[] = {
        {"(Quit/Q", "Quit", 'Q', 0}, {"/a", "/a", 0, 1},           {"A/B", "A", 'B', 1},
        {"Open", "Open", 0, 1},      {"x/\xC3\xA9", "x/\xC3\xA9", 0, 1},  // a UTF-8 letter is text
        {"(", "", 0, 0},
    };
    for (const Case &c : cases) {
        t_symbol *shown = nullptr;
        // The outputs start with values that no case expects, so a result the parser failed to
        // write would be noticed.
        int32_t key = -1;
        char enabled = -1;
        rux::mbitem_parse(c.text, &shown, &key, &enabled);
        EXPECT_STREQ(shown->name, c.shown) << c.text;
        EXPECT_EQ(key, c.key) << c.text;
        EXPECT_EQ(enabled, c.enabled) << c.text;
    }
}

TEST_F(Menubar, BadScriptMessagesPostTheirErrorsAndChangeNothing) {
    t_object *x = own(new_menubar({num(6)}));
    // No about message has been sent yet, so the line is refused; the next one opens the script
    // for the checks that follow.
    send(x, 0, "file", atoms_of("1 Open"));
    EXPECT_TRUE(posted("file: not reading a script"));
    send(x, 0, "about", atoms_of("Mine"));
    // With six menus, menutitle may only name 5 and 6, since the first four are not the script's
    // to title.
    const std::pair<const char *, const char *> cases[] = {
        {"4 Tools", "menutitle: index must be >= 5 (was 4)"},
        {"9 Tools", "menutitle: index must be <= 6 (was 9)"},
    };
    for (auto [args, text] : cases) {
        send(x, 0, "menutitle", atoms_of(args));
        EXPECT_TRUE(posted(text)) << text;
    }
    // Menu 5 is within range but has no title yet, which gives a different error from 7, which is
    // out of range.
    send(x, 0, "item", atoms_of("5 1 x"));
    EXPECT_TRUE(posted("item: menu 5 not initialized with menutitle message"));
    send(x, 0, "item", atoms_of("7 1 x"));
    EXPECT_TRUE(posted("item: 7 illegal as item number"));
    send(x, 0, "file", atoms_of("Open"));
    EXPECT_TRUE(posted("file: bad or missing arguments"));
    send(x, 0, "menutitle", atoms_of("5 Tools"));
    send(x, 0, "end");
    // "append" needs no script: a menu number out of range, or a menu "menutitle" never made.
    const std::pair<const char *, const char *> appends[] = {
        {"9 1 x", "append: 9 illegal as item number"},
        {"4 1 x", "append: 4 illegal as item number"},
        {"6 1 x", "append: menu 6 not initialized"},
        {"Six", "append: bad or missing arguments"},
    };
    for (auto [args, text] : appends) {
        send(x, 0, "append", atoms_of(args));
        EXPECT_TRUE(posted(text)) << text;
    }
    // None of the refused item and append messages left an entry behind, in the untitled menu 6 or
    // in menu 5.
    EXPECT_TRUE(reinterpret_cast<t_menubar *>(x)->menus[5].items->empty());
    EXPECT_TRUE(reinterpret_cast<t_menubar *>(x)->menus[4].items->empty());
    // Outlet 4 belongs to menu 5 and uses its title; menu 6 was never titled, so its outlet falls
    // back on the number.
    EXPECT_EQ(assist_text(x, 2, 4), "Tools Menu Item Index Chosen");
    EXPECT_EQ(assist_text(x, 2, 1), "File Menu Item Index Chosen");
    EXPECT_EQ(assist_text(x, 2, 5), "Menu 6 Item Index Chosen");
    EXPECT_EQ(assist_text(x, 1, 0), "1 Enables Menus, 0 Disables Menus");
}

TEST_F(Menubar, TheScriptIsWrittenAndReadBackLineForLine) {
    t_object *x = scripted();
    const std::string text = saved_text(x);
    EXPECT_NE(text.find("#N menubar 6 0;"), std::string::npos) << text;
    EXPECT_NE(text.find("#X about My Program;"), std::string::npos) << text;
    EXPECT_NE(text.find("#X saveas 5;"), std::string::npos) << text;
    EXPECT_NE(text.find("#X closeitem;"), std::string::npos) << "the close item starts set";
    EXPECT_NE(text.find("#X file 1 Import/I;"), std::string::npos) << text;
    EXPECT_NE(text.find("#X menutitle 5 Tools;"), std::string::npos) << text;
    // The item is saved with its parenthesis and shortcut marks as written, because they are
    // parsed again on reading.
    EXPECT_NE(text.find("#X item 5 2 (Quit/Q;"), std::string::npos) << text;
    EXPECT_NE(text.find("#X end;"), std::string::npos) << text;

    // Read back as a file's lines are: the creation line makes the object, "#X" reaches it.
    t_binbuf *b = binbuf_new();
    // Parsing works from a pointer that is passed by address, so it gets a writable copy and the
    // original text stays intact for the last comparison.
    std::string copy = text;
    char *p = copy.data();
    binbuf_text(b, &p, static_cast<long>(copy.size()));
    void *newest = nullptr;
    // The symbol holds the address of a variable, not the object itself, so it is read after the
    // evaluation, when the new object is in it.
    void **slot = static_cast<void **>(gensym("g_rux_newest")->thing);
    binbuf_eval(b, 0, nullptr, nullptr);
    if (slot) newest = *slot;
    freeobject(reinterpret_cast<t_object *>(b));
    ASSERT_NE(newest, nullptr);
    auto *y = own(static_cast<t_object *>(newest));
    // Saving the copy must give the same text to the letter, so a field lost on either the way out
    // or the way in shows up.
    EXPECT_EQ(saved_text(y), text);
}

TEST_F(Menubar, InstalledMenusReplaceTheBarAndChosenItemsSendTheirNumbers) {
    t_object *x = scripted();
    probe_all(x);
    send_int(x, 0, 1);
    EXPECT_EQ(bar_titles(), standard) << "installing waits for the main thread's queue";
    tick();
    // The titled menu 5 stands between Edit and Window, while menu 6, which never got a title,
    // does not appear.
    EXPECT_EQ(bar_titles(), (std::vector<std::string>{"&File", "&Edit", "Tools", "&Window", "&Help"}));
    t_jmenu *tools = native(x, 5);
    ASSERT_NE(tools, nullptr);
    std::vector<t_jmenuitem *> items = rux::jmenu_items(tools);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->shortcut.key, 'T');
    EXPECT_EQ(items[1]->enabled, 0);
    EXPECT_EQ(jmenu_process(items[0]->id, nullptr), 0);
    // Menu 5 answers through outlet 4 with the item's number.
    EXPECT_EQ(heard(), (Heard{"4:int 1"}));

    // Save As 5: Save sends 4 out of the File outlet, Save As 5; Open 3 sends 3.
    heard().clear();
    send(x, 0, "open", {num(3)});
    t_object *receiver = static_cast<t_object *>(gensym("menubar")->thing);
    // The commands go to whatever is bound to "menubar" while the menus are installed. Save uses
    // the number just below Save As, here 4, and About answers through outlet 0 while the file
    // commands share outlet 1.
    for (const char *command : {"customsave", "customsaveas", "customopen", "customabout"})
        typedmess(receiver, gensym(command), 1, std::vector<t_atom>{num(1)}.data());
    EXPECT_EQ(heard(), (Heard{"1:int 4", "1:int 5", "1:int 3", "0:int 1"}));

    // An id that is no item of the object, and a menu number out of range, send nothing.
    heard().clear();
    typedmess(receiver, gensym("nosuchcommand"), 1, std::vector<t_atom>{num(999999)}.data());
    EXPECT_TRUE(heard().empty());

    send(x, 0, "markitem", atoms_of("5 1 1"));
    EXPECT_TRUE(posted("sysmenu_setmark: not implemented on windows yet"));

    // This command gives the bar back without an int 0 to the object, so the installed flag and
    // the edit switch are checked as well.
    typedmess(receiver, gensym("backtorux"), 1, std::vector<t_atom>{num(1)}.data());
    tick();
    EXPECT_EQ(bar_titles(), standard);
    EXPECT_EQ(reinterpret_cast<t_menubar *>(x)->installed, 0);
    EXPECT_TRUE(rux::menu_editswitch(0));
}

TEST_F(Menubar, IntZeroGivesTheStandardMenusBackAndTheWindowMenuItsConsole) {
    t_object *x = own(new_menubar({num(5), num(1)}));
    auto *control = static_cast<t_object *>(gensym("rux")->thing);
    // The setting is changed before the install, so the Window menu is filled without the console
    // command.
    typedmess(control, gensym("ruxinwmenu"), 1, std::vector<t_atom>{num(0)}.data());
    send_int(x, 0, 1);
    tick();
    EXPECT_FALSE(rux::menu_editswitch(0)) << "option bit 0 turns the first edit switch off";
    EXPECT_TRUE(rux::menu_editswitch(1));
    t_jmenu *window = jmenu_lookup(gensym("windowmenu"));
    ASSERT_NE(window, nullptr);
    t_jcommand *console = jcommand_lookup(gensym("ruxwindow"));
    // The entry is recognised by its command and not by its title. The same menu pointer is used
    // again after the standard bar is back, so the Window menu has to outlive the change.
    auto holds_console = [&] {
        for (t_jmenuitem *item : rux::jmenu_items(window))
            if (item->command == console) return true;
        return false;
    };
    EXPECT_FALSE(holds_console());
    // Switching it on again before the bar is given back lets the restored Window menu show the
    // console, and leaves the shared setting on for other tests.
    typedmess(control, gensym("ruxinwmenu"), 1, std::vector<t_atom>{num(1)}.data());
    send_int(x, 0, 0);
    tick();
    EXPECT_EQ(bar_titles(), standard);
    EXPECT_TRUE(holds_console());
    EXPECT_TRUE(rux::menu_editswitch(0));
}

TEST_F(Menubar, AnInstallAskedForByAFreedObjectDoesNothing) {
    // This object is not handed to own(), because the test frees it itself while its install
    // request is still waiting in the queue.
    t_object *x = new_menubar({num(6)});
    send_int(x, 0, 1);
    freeobject(x);
    tick();
    EXPECT_EQ(bar_titles(), standard);
    // A script that never reached its end lets "#X" go when its object goes.
    t_object *y = new_menubar();
    send(y, 0, "about", atoms_of("Broken"));
    EXPECT_EQ(gensym("#X")->thing, y);
    freeobject(y);
    EXPECT_EQ(gensym("#X")->thing, nullptr);
}

TEST_F(Menubar, EditingTheScriptReadsItAgainAndStaysInstalled) {
    t_object *x = scripted();
    probe_all(x);
    send_int(x, 0, 1);
    tick();
    // The prepared answer stands in for text typed into the editor, so the double click below
    // reads it as the new script.
    rux::jdialog_setedittestanswer("#X about Edited; #X menutitle 5 Gear; #X item 5 7 Spin; #X end;");
    object_method(x, gensym("dblclick"));
    tick();
    auto *m = reinterpret_cast<t_menubar *>(x);
    // The object was installed when it was edited and has to be so afterwards, now with the new
    // menus in place of the old ones.
    EXPECT_EQ(m->installed, 1);
    EXPECT_STREQ(m->about->name, "Edited");
    EXPECT_EQ(assist_text(x, 2, 4), "Gear Menu Item Index Chosen");
    EXPECT_EQ(saved_text(x).find("Import"), std::string::npos) << "the old script is gone";
    std::vector<t_jmenuitem *> items = rux::jmenu_items(native(x, 5));
    ASSERT_EQ(items.size(), 1u);
    jmenu_process(items[0]->id, nullptr);
    // The only item sits first in its menu but sends 7, the number from the script and not its
    // position.
    EXPECT_EQ(heard(), (Heard{"4:int 7"}));
    EXPECT_EQ(gensym("#X")->thing, nullptr);
    // The test ends by giving the bar back, since the object is still installed here.
    send_int(x, 0, 0);
    tick();
}

// Installing again names its commands with the names the last install gave back: the symbol
// table does not grow with every install.
TEST_F(Menubar, InstallingAgainAndAgainAddsNoSymbols) {
    t_object *x = own(new_menubar({num(5)}));
    send(x, 0, "about", atoms_of("Many"));
    send(x, 0, "menutitle", atoms_of("5 Lots"));
    for (int i = 1; i <= 60; ++i) send(x, 0, "item", atoms_of(("5 " + std::to_string(i) + " Entry").c_str()));
    send(x, 0, "end");
    auto *m = reinterpret_cast<t_menubar *>(x);
    // The first round may create the command names, so it runs before the symbols are counted.
    // Install and uninstall are called directly and need no ticks.
    rux::menubar_install(m);
    rux::menubar_uninstall(m);
    const long before = symbol_stats();
    for (int i = 0; i < 3; ++i) {
        rux::menubar_install(m);
        rux::menubar_uninstall(m);
    }
    // With 60 items, fresh names on each of the three rounds would add about 180 symbols, and even
    // one such round would reach the limit. The margin below 60 allows for a few unrelated
    // symbols.
    EXPECT_LT(symbol_stats() - before, 60);
    EXPECT_EQ(bar_titles(), standard);
}

}  // namespace
