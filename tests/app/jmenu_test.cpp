// Menus and commands of the interface file: reading its keys, the menus' titles and items, the
// dispatch of a chosen item, the update before a menu opens, shortcuts and the accelerator
// table, command attributes, enumerated items, menu bars and toolbars.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/jmenu_test_util.h"
#include "app/control/rux_control.h"
#include "kernel/kernel_test_util.h"
#include "system/paths/path.h"
#include "system/scheduling/sched.h"
#include "system/menus/sysmenu.h"

namespace {

using ruxtest::Heard;
using ruxtest::InterfaceFile;
using ruxtest::native_item;
using ruxtest::native_texts;
using ruxtest::Recorder;

// Reads the title back from the native menu, not from the t_jmenu, so the "&" that marks the
// navigation key is included.
std::string title_of(t_jmenu *menu) {
    char title[256] = "";
    sysmenu_gettitle(menu->native, title);
    return title;
}

TEST(Jmenu, TheNavigationKeyMarksTheTitle) {
    InterfaceFile f;
    // Three cases: "F" matches the first letter, "x" occurs nowhere and leaves the title unmarked,
    // and "i" occurs twice in "Edit it".
    ASSERT_EQ(f.load(R"({"interface": {"menus": [
        {"id": "nav_f", "label": "File", "navkey": "F"},
        {"id": "nav_x", "label": "File", "navkey": "x"},
        {"id": "nav_i", "label": "Edit it", "navkey": "i"}]}})"),
              0);
    EXPECT_EQ(title_of(jmenu_lookup(gensym("nav_f"))), "&File");
    EXPECT_EQ(title_of(jmenu_lookup(gensym("nav_x"))), "File");
    EXPECT_EQ(title_of(jmenu_lookup(gensym("nav_i"))), "Ed&it it") << "only the first match is marked";
}

TEST(Jmenu, AMenuNamingALaterSubmenuLacksIt) {
    InterfaceFile f;
    ruxtest::ConsoleCapture console;
    // Menus are built in the order of the file. When later_outer is built, later_early exists but
    // later_inner does not, so the same kind of reference works for one and fails for the other.
    ASSERT_EQ(f.load(R"({"interface": {
        "commands": [{"message": "later_cmd", "label": "Do"}],
        "menus": [
            {"id": "later_early", "label": "Early"},
            {"id": "later_outer", "label": "Outer", "commands": ["later_cmd", "later_inner", "-", "later_early"]},
            {"id": "later_inner", "label": "Inner"}]}})"),
              0);
    EXPECT_EQ(console.lines(),
              (std::vector<std::string>{"jmenu: later_inner: reference to undefined command or submenu"}));
    t_jmenu *outer = jmenu_lookup(gensym("later_outer"));
    ASSERT_NE(outer, nullptr);
    // The name that could not be resolved leaves no gap: four entries in the file give three
    // items.
    EXPECT_EQ(native_texts(outer), (std::vector<std::string>{"Do", "-", "Early"}));
    auto items = rux::jmenu_items(outer);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[2]->kind, JMENUITEM_SUBMENU);
    // Native positions count from 1 while the item list counts from 0, so items[2] and position 3
    // are the same item.
    EXPECT_EQ(native_item(outer, 3).submenu, rux::sysmenu_native(jmenu_lookup(gensym("later_early"))->native));
    // The menu's one command becomes its default command; a toolbar entry that names a menu uses
    // this.
    EXPECT_EQ(outer->defaultcommand, gensym("later_cmd"));
}

TEST(Jmenu, LabelsFallBackToTheirWindowsKeys) {
    InterfaceFile f;
    // Covers each way a label can be given: only the Windows key, both keys, a plain label of the
    // wrong type, and none at all.
    ASSERT_EQ(f.load(R"({"interface": {"commands": [
        {"message": "lab_only_windows", "label_windows": "Windows Label"},
        {"message": "lab_both", "label": "Plain", "label_windows": "Windows Label"},
        {"message": "lab_number", "label": 7, "label_windows": "Windows Label"},
        {"message": "lab_none"},
        {"message": "lab_flags", "flags_windows": 17}]}})"),
              0);
    EXPECT_EQ(jcommand_lookup(gensym("lab_only_windows"))->label, gensym("Windows Label"));
    EXPECT_EQ(jcommand_lookup(gensym("lab_both"))->label, gensym("Plain"));
    // The label 7 is not a string, so it counts as absent and the Windows label is taken.
    EXPECT_EQ(jcommand_lookup(gensym("lab_number"))->label, gensym("Windows Label"));
    EXPECT_EQ(jcommand_lookup(gensym("lab_none"))->label, gensym(""));
    t_jcommand *flags = jcommand_lookup(gensym("lab_flags"));
    // 17 is 16 + 1: bit 4 starts the command checked, and bit 0 makes it checkable.
    EXPECT_EQ(flags->flags, 17);
    EXPECT_EQ(flags->checked, 1) << "flags bit 4 starts it checked";
    EXPECT_EQ(flags->target, gensym("rux")) << "the default target";
    EXPECT_EQ(flags->icon, nullptr);
    EXPECT_EQ(flags->invmsg, gensym(""));
}

class Dispatch : public ::testing::Test {
protected:
    // The preferences mark is state of the whole process, so it is cleared on both sides of each
    // test; a mark left over would make the dirty checks meaningless.
    void SetUp() override { rux::rux_setoptionsdirty(false); }
    void TearDown() override { rux::rux_setoptionsdirty(false); }
    InterfaceFile f;
    // Stands under the name that the commands of these tests give as their "target", and keeps
    // each message it receives in order.
    Recorder target{"dispatch_target"};
};

TEST_F(Dispatch, ACheckableItemSendsItsInverseStateThenMarksThePreferences) {
    // Both commands are checkable through bit 0. The second has flags 3, which is 1 + 2, and so
    // adds bit 1.
    ASSERT_EQ(f.load(R"({"interface": {
        "commands": [
            {"message": "chk_saved", "label": "Saved", "target": "dispatch_target", "flags": 1},
            {"message": "chk_quiet", "label": "Quiet", "target": "dispatch_target", "flags": 3}],
        "menus": [{"id": "chk_menu", "commands": ["chk_saved", "chk_quiet"]}]}})"),
              0);
    t_jmenu *menu = jmenu_lookup(gensym("chk_menu"));
    t_jmenuitem *saved = ruxtest::item_of(menu, jcommand_lookup(gensym("chk_saved")));
    t_jmenuitem *quiet = ruxtest::item_of(menu, jcommand_lookup(gensym("chk_quiet")));
    ASSERT_TRUE(saved && quiet);

    // The item is unchecked, so choosing it sends the state it should change to, which is 1.
    EXPECT_EQ(jmenu_process(saved->id, nullptr), 0);
    EXPECT_EQ(target.heard, (std::vector<Heard>{{"chk_saved", {"1"}}}));
    EXPECT_TRUE(rux::rux_optionsdirty()) << "\"optionsdirty\" reached the control object";

    rux::rux_setoptionsdirty(false);
    // With the command now checked the same choice has to send 0. The state is set by hand, so the
    // test does not depend on the receiver changing it.
    jmenu_command_setstate(gensym("chk_saved"), 1);
    EXPECT_TRUE(native_item(menu, saved->position).checked);
    jmenu_process(saved->id, nullptr);
    EXPECT_EQ(target.heard.back(), (Heard{"chk_saved", {"0"}}));

    // Cleared once more, so that a mark found afterwards could come only from the quiet item.
    rux::rux_setoptionsdirty(false);
    jmenu_process(quiet->id, nullptr);
    EXPECT_EQ(target.heard.back(), (Heard{"chk_quiet", {"1"}}));
    EXPECT_FALSE(rux::rux_optionsdirty()) << "flags bit 1 keeps the preferences clean";
}

TEST_F(Dispatch, AnItemShowingItsInvertedLabelSendsTheOtherMessage) {
    ASSERT_EQ(f.load(R"({"interface": {
        "commands": [{"message": "inv_show", "label": "Show Grid", "invlabel": "Hide Grid", "invmsg": "inv_hide",
                      "target": "dispatch_target", "shortcut": "G", "navkey": "G"}],
        "menus": [{"id": "inv_menu", "commands": ["inv_show"]}]}})"),
              0);
    t_jmenu *menu = jmenu_lookup(gensym("inv_menu"));
    t_jmenuitem *item = ruxtest::item_of(menu, jcommand_lookup(gensym("inv_show")));
    ASSERT_NE(item, nullptr);
    // A command that is not checkable sends its item's id as the argument, where a checkable one
    // sends the new state.
    const std::string id = std::to_string(item->id);
    jmenu_process(item->id, nullptr);
    // Inverting swaps the shown label but keeps the navigation key and the shortcut: "G" is marked
    // in "Hide Grid" just as in "Show Grid".
    EXPECT_EQ(jmenu_command_invert(gensym("inv_show"), 1), 0);
    EXPECT_EQ(native_texts(menu), (std::vector<std::string>{"Hide &Grid\tCtrl+G"}));
    // The id is the same as before; only the label now showing decides that invmsg is sent in
    // place of the message.
    jmenu_process(item->id, nullptr);
    EXPECT_EQ(target.heard, (std::vector<Heard>{{"inv_show", {id}}, {"inv_hide", {id}}}));
    jmenu_update(menu, nullptr);  // a replaced text gets the label back before the menu opens
    EXPECT_EQ(native_texts(menu), (std::vector<std::string>{"Show &Grid\tCtrl+G"}));
    EXPECT_EQ(item->textreplaced, 0);
    EXPECT_EQ(jmenu_command_invert(gensym("inv_nosuchcommand"), 1), -1);
}

// A target that fills a menu with its texts when asked with its enumerating message "fill".
struct t_filler {
    t_object ob;
    // Borrowed from the Filler that made the object, which keeps the texts alive as long as its
    // name is bound.
    const std::vector<std::string> *texts;
};
// Reads texts without a check, which holds because the Filler sets the pointer before it binds the
// name.
void *filler_fill(t_filler *x, t_jmenu *menu, t_jcommand *command) {
    for (const std::string &text : *x->texts) jmenu_appenddataitem(nullptr, menu, command, text.c_str());
    return nullptr;
}
// Kept in a static, so that the class is made once for all Fillers of the process.
t_class *filler_class() {
    static t_class *c = [] {
        t_class *k = class_new("s4test_filler", nullptr, nullptr, sizeof(t_filler), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(filler_fill), "fill", A_CANT, 0);
        return k;
    }();
    return c;
}
class Filler {
public:
    // The object points at the member texts_ and not at the argument, which has been moved from by
    // then. Build a Filler before loading a file that names it, since loading already enumerates.
    Filler(const char *name, std::vector<std::string> texts) : name_(gensym(name)), texts_(std::move(texts)) {
        x_ = static_cast<t_filler *>(object_alloc(filler_class()));
        x_->texts = &texts_;
        name_->thing = x_;
    }
    ~Filler() {
        // Unbinding comes before freeing, so the name never leads to a freed object.
        name_->thing = nullptr;
        object_free(x_);
    }

private:
    t_symbol *name_;
    std::vector<std::string> texts_;
    t_filler *x_;
};

TEST_F(Dispatch, AnEnumeratedItemSendsItsTextAndId) {
    // Serves two commands at once: enum_pick puts its items straight into the menu, and enum_own
    // puts them into a submenu.
    Filler filler("enum_filler", {"alpha", "beta"});
    ASSERT_EQ(f.load(R"({"interface": {
        "commands": [
            {"message": "enum_pick", "label": "Pick", "target": "dispatch_target", "enummsg": "fill",
             "enumtarget": "enum_filler"},
            {"message": "enum_alone", "label": "Alone", "enummsg": "fill", "enumtarget": "enum_nobody"},
            {"message": "enum_own", "label": "Own", "navkey": "O", "target": "dispatch_target", "enummsg": "fill",
             "enumtarget": "enum_filler", "flags": 8}],
        "menus": [{"id": "enum_menu", "commands": ["enum_pick", "-", "enum_alone", "enum_own"]}]}})"),
              0);
    t_jmenu *menu = jmenu_lookup(gensym("enum_menu"));
    // "Pick" is not shown, because its enumerated items take its place. A command whose target
    // name has no object still gets one item, and flags 8 keeps "Own" as an item with a submenu.
    EXPECT_EQ(native_texts(menu), (std::vector<std::string>{"alpha", "beta", "-", "standin", "&Own"}));
    auto items = rux::jmenu_items(menu);
    ASSERT_EQ(items.size(), 5u);
    // items[1] is "beta". The command sends the text of the chosen item first and then its id.
    jmenu_process(items[1]->id, nullptr);
    EXPECT_EQ(target.heard, (std::vector<Heard>{{"enum_pick", {"beta", std::to_string(items[1]->id)}}}));

    // The own submenu carries the items; running the enumeration again leaves one set.
    t_jmenu *own = jmenu_lookup(gensym("enum_own_submenu"));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(native_item(menu, 5).submenu, rux::sysmenu_native(own->native));
    EXPECT_EQ(native_texts(own), (std::vector<std::string>{"alpha", "beta"}));
    // Only the items of enum_pick are removed and made again; the separator and the other
    // commands' items keep their order.
    jmenu_command_invalidate(gensym("enum_pick"), nullptr, nullptr);
    EXPECT_EQ(native_texts(menu), (std::vector<std::string>{"-", "standin", "&Own", "alpha", "beta"}))
        << "a rebuilt enumeration goes to the end of the menu";
    // Once more, to show that the old pair is removed each time: the count stays at five where
    // leftovers would make it seven.
    jmenu_command_invalidate(gensym("enum_pick"), nullptr, nullptr);
    EXPECT_EQ(native_texts(menu).size(), 5u);
}

// A window showing a view, the view with an "owner" (as the console's and the inspectors'
// views have), and that owner, which carries one command of its own.
struct t_shown {
    // One layout serves the window, the view and the owner, and each uses only the fields that
    // apply to it.
    t_object ob;
    t_object *assoc;  // the window's: what it shows
    t_object *owner;  // the view's
    // Set for the view and the owner only, since the window's class has no method that records.
    std::vector<Heard> *heard;
};
// Gives the shown object both as the return value and through out, which may be null.
void *shown_getassoc(t_shown *x, t_object **out) {
    if (out) *out = x->assoc;
    return x->assoc;
}
// Stores the message name with its arguments turned into text, so that expected lists can be
// written as plain strings.
void *shown_record(t_shown *x, t_symbol *s, long ac, t_atom *av) {
    Heard h{s ? s->name : "", {}};
    for (long i = 0; i < ac; ++i) h.atoms.push_back(ruxtest::atom_text(av[i]));
    x->heard->push_back(h);
    return nullptr;
}
// Makes a new class on every call. The test therefore keeps each result in a static, so that a
// name is used for one class only.
t_class *shown_class(const char *name) {
    t_class *k = class_new(name, nullptr, nullptr, sizeof(t_shown), nullptr, 0);
    class_addmethod(k, reinterpret_cast<t_method>(shown_getassoc), "getassoc", A_CANT, 0);
    // Exposes the struct field as an attribute called "owner", so that a value the test writes
    // into the field can be read through the attribute.
    class_addattr(k, attr_offset_new("owner", gensym("object"), 0, nullptr, nullptr, offsetof(t_shown, owner)));
    return k;
}

TEST_F(Dispatch, AWindowsCommandReachesTheOwnerOfItsViewWhenTheOwnerCarriesIt) {
    // The view carries both commands and the owner below only own_cmd. This difference is what
    // lets the test see which of the two was picked.
    static t_class *viewclass = [] {
        t_class *k = shown_class("s4test_ownedview");
        class_addmethod(k, reinterpret_cast<t_method>(shown_record), "own_cmd", A_GIMME, 0);
        class_addmethod(k, reinterpret_cast<t_method>(shown_record), "view_cmd", A_GIMME, 0);
        return k;
    }();
    static t_class *ownerclass = [] {
        t_class *k = shown_class("s4test_viewowner");
        class_addmethod(k, reinterpret_cast<t_method>(shown_record), "own_cmd", A_GIMME, 0);
        return k;
    }();
    // The window's class has neither command, so nothing that is recorded can have come from the
    // window itself.
    static t_class *windowclass = shown_class("s4test_ownedwindow");
    ASSERT_EQ(f.load(R"({"interface": {
        "commands": [{"message": "own_cmd", "target": "owner"}, {"message": "view_cmd", "target": "owner"}],
        "menus": [{"id": "own_menu", "commands": ["own_cmd", "view_cmd"]}]}})"),
              0);
    std::vector<Heard> byview, byowner;
    auto *view = static_cast<t_shown *>(object_alloc(viewclass));
    auto *owner = static_cast<t_shown *>(object_alloc(ownerclass));
    auto *window = static_cast<t_shown *>(object_alloc(windowclass));
    view->heard = &byview;
    owner->heard = &byowner;
    // This link leads the dispatch from the window it is given to the view, by way of "getassoc".
    window->assoc = &view->ob;
    t_jmenu *menu = jmenu_lookup(gensym("own_menu"));
    t_jmenuitem *own = ruxtest::item_of(menu, jcommand_lookup(gensym("own_cmd")));
    t_jmenuitem *other = ruxtest::item_of(menu, jcommand_lookup(gensym("view_cmd")));
    ASSERT_TRUE(own && other);
    // Without an owner the view takes both; with one, the owner takes what it carries.
    jmenu_process(own->id, &window->ob);
    EXPECT_EQ(byview.size(), 1u);
    view->owner = &owner->ob;
    jmenu_process(own->id, &window->ob);
    jmenu_process(other->id, &window->ob);
    // Of the two messages sent since the owner was set, only own_cmd went to it. The owner has no
    // view_cmd, so that one went to the view and raised its count to two.
    EXPECT_EQ(byowner, (std::vector<Heard>{{"own_cmd", {std::to_string(own->id)}}}));
    EXPECT_EQ(byview.size(), 2u);
    EXPECT_EQ(byview.back().selector, "view_cmd");
    // An owner that is gone is passed over.
    object_free(owner);
    // The test leaves view->owner as it was, so the dispatch itself has to notice that the object
    // is gone. The view then takes its third message.
    jmenu_process(own->id, &window->ob);
    EXPECT_EQ(byview.size(), 3u);
    object_free(window);
    object_free(view);
}

TEST(Jmenu, ASecondCommandOfOneNameReplacesTheFirst) {
    InterfaceFile f;
    ruxtest::ConsoleCapture console;
    ASSERT_EQ(f.load(R"({"interface": {"commands": [
        {"message": "dup_cmd", "label": "First"},
        {"message": "dup_cmd", "label": "Second"}],
        "menus": [{"id": "dup_menu", "commands": ["dup_cmd"]}]}})"),
              0);
    EXPECT_EQ(console.lines(), (std::vector<std::string>{"jcommand_new: duplicate command for dup_cmd"}));
    // The later command wins in the registry, and the menu, built from the same name, shows it
    // too.
    EXPECT_EQ(jcommand_lookup(gensym("dup_cmd"))->label, gensym("Second"));
    EXPECT_EQ(native_texts(jmenu_lookup(gensym("dup_menu"))), (std::vector<std::string>{"Second"}));
}

TEST(Jmenu, CommandsWithoutAMessageOrAnEnumerationTargetAreSkipped) {
    InterfaceFile f;
    ruxtest::ConsoleCapture console;
    // Four entries and one survivor: the first has no message, the second has no enumeration
    // target, and the last is a string.
    ASSERT_EQ(f.load(R"({"interface": {"commands": [
        {"label": "Nameless"},
        {"message": "skip_enum", "label": "Half", "enummsg": "fill"},
        {"message": "skip_kept", "label": "Kept"},
        "not a dictionary"]}})"),
              0);
    // The whole list is compared, so the order counts as well: each skipped command is reported by
    // itself, and the entries that are no dictionaries are summed up at the end.
    EXPECT_EQ(console.lines(),
              (std::vector<std::string>{
                  "jmenu: iface.json: a command without \"message\" (label \"Nameless\") is skipped",
                  "jmenu: iface.json: skip_enum: \"enummsg\" without \"enumtarget\", the command is skipped",
                  "jmenu: iface.json: 1 entry of \"commands\" is not a dictionary and is skipped"}));
    EXPECT_EQ(jcommand_lookup(gensym("skip_enum")), nullptr);
    EXPECT_NE(jcommand_lookup(gensym("skip_kept")), nullptr);
}

TEST(Jmenu, FilesThatAreNotInterfacesBuildNothing) {
    InterfaceFile f;
    ruxtest::ConsoleCapture console;
    // Checked before the damaged files are loaded, while the console can still be expected to be
    // empty.
    EXPECT_EQ(jmenu_interface_fromfile("missing.json", f.tree().id()), -1);
    EXPECT_TRUE(console.lines().empty()) << "a missing file is only answered";
    // The text stops in the middle of a list, so it cannot be parsed. The next one is valid JSON
    // but lacks the "interface" key.
    EXPECT_EQ(f.load("{\"interface\": {\"commands\": [", "broken.json"), -1);
    EXPECT_EQ(f.load("{\"other\": 1}", "other.json"), -1);
    EXPECT_TRUE(console.contains("jmenu: other.json has no interface"));
    EXPECT_TRUE(console.contains("jmenu: broken.json could not be read"));
}

// A damaged interface file that builds nothing, or only part of what it holds, says so on the
// console, naming the file.
TEST(Jmenu, ADamagedInterfaceIsNamedOnTheConsole) {
    // Each row looks for one console line, so a text that causes several lines appears once for
    // each of them.
    const struct {
        const char *text;
        // -1 where nothing could be built, and 0 where at least one command was kept in spite of
        // bad entries.
        long result;
        const char *line;
    } cases[] = {
        {R"({"interface": {"commands": 5, "menus": "x"}})", -1, "jmenu: damaged.json: \"commands\" is not a list"},
        {R"({"interface": {"commands": 5, "menus": "x"}})", -1, "jmenu: damaged.json: \"menus\" is not a list"},
        {R"({"interface": {"commands": 5, "menus": "x"}})", -1, "jmenu: damaged.json builds no commands and no menus"},
        {R"({"interface": {}})", -1, "jmenu: damaged.json builds no commands and no menus"},
        {R"({"interface": {"menubar": [1], "toolbars": {}}})", -1, "jmenu: damaged.json: \"menubar\" is not a dictionary"},
        {R"({"interface": {"menubar": [1], "toolbars": {}}})", -1, "jmenu: damaged.json: \"toolbars\" is not a list"},
        {R"({"interface": {"commands": [{"message": "dmg_kept"}, 3, "x"]}})", 0,
         "jmenu: damaged.json: 2 entries of \"commands\" are not dictionaries and are skipped"},
    };
    for (const auto &c : cases) {
        // Both are made anew for each row, so a line posted for an earlier row cannot satisfy a
        // later one.
        InterfaceFile f;
        ruxtest::ConsoleCapture console;
        EXPECT_EQ(f.load(c.text, "damaged.json"), c.result) << c.text;
        EXPECT_TRUE(console.contains(c.line)) << c.text << " should post: " << c.line;
    }
}

TEST(Jmenu, WithoutAnInterfacesFolderThereAreNoMenus) {
    ruxtest::ConsoleCapture console;
    rux::jmenu_startup();  // test programs have no "interfaces" folder
    EXPECT_EQ(console.lines(), (std::vector<std::string>{"no interfaces folder, you are in serious trouble!"}));
}

std::string late_interface(const char *message, const char *menu) {
    // The command enumerates from a name with no object bound to it, so its menu gets a single
    // item. The message is used twice, once to define the command and once to list it in the menu.
    return std::string(R"({"interface": {"commands": [{"message": ")") + message +
           R"(", "enummsg": "fill", "enumtarget": "late_nobody"}], "menus": [{"id": ")" + menu +
           R"(", "commands": [")" + message + R"("]}]}})";
}

// The application's interface file is read when the menu layer is first asked for what it
// holds (here a look-up), once, and the idle moment meant to read it finds nothing left to do.
TEST(Jmenu, TheApplicationsInterfaceIsReadWhenFirstAskedForOnce) {
    ruxtest::TempTree tree;
    tree.file("ruxinterface.json", late_interface("late_first", "late_menu"));
    // Only notes the folder. The file is overwritten next, so what the look-up finds tells when
    // the reading took place.
    rux::jmenu_readinterface_later(tree.id());
    // What the file holds when it is read.
    tree.file("ruxinterface.json", late_interface("late_second", "late_menu"));
    // This look-up triggers the reading. The file already holds late_second by then, so late_first
    // was never defined.
    EXPECT_EQ(jcommand_lookup(gensym("late_first")), nullptr);
    EXPECT_NE(jcommand_lookup(gensym("late_second")), nullptr);
    // A third version, which would show up if either of the two calls below read the file again.
    tree.file("ruxinterface.json", late_interface("late_third", "late_menu"));
    rux::sched_runqueue();  // the idle moment
    rux::jmenu_readinterface_now();
    EXPECT_EQ(jcommand_lookup(gensym("late_third")), nullptr) << "the file is read once";
}

// An item id asked for while the file waits comes after the ids of the file's items, as when
// the file was read at start-up.
TEST(Jmenu, TheWaitingInterfacesItemsTakeTheirIdsFirst) {
    ruxtest::TempTree tree;
    tree.file("ruxinterface.json", late_interface("late_ids", "late_ids_menu"));
    rux::jmenu_readinterface_later(tree.id());
    // Asking for an id has to read the waiting file first; otherwise this call would get the lower
    // id and the file's item the higher one.
    const int32_t asked = rux::jmenu_newitemid();
    t_jmenu *menu = jmenu_lookup(gensym("late_ids_menu"));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(rux::jmenu_items(menu).size(), 1u);
    EXPECT_LT(rux::jmenu_items(menu)[0]->id, asked);
}

// A receiver whose "updatecommand" answers per command.
struct Updater {
    t_object ob;
};
// The answer is a number carried in a pointer: 0 greys the item, 1 enables it and -1 leaves it
// alone. Going through intptr_t widens -1 to the full width of a pointer.
void *updater_update(Updater *, t_symbol *message, long *) {
    if (message == gensym("upd_grey")) return reinterpret_cast<void *>(0);
    if (message == gensym("upd_on")) return reinterpret_cast<void *>(1);
    return reinterpret_cast<void *>(static_cast<intptr_t>(-1));
}
t_class *updater_class() {
    static t_class *c = [] {
        t_class *k = class_new("s4test_updater", nullptr, nullptr, sizeof(Updater), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(updater_update), "updatecommand", A_CANT, 0);
        return k;
    }();
    return c;
}

TEST(Jmenu, UpdatingAsksEachCommandsTarget) {
    auto *updater = static_cast<t_object *>(object_alloc(updater_class()));
    // The commands name their target by symbol, so the object has to be bound before the menu is
    // updated.
    gensym("upd_target")->thing = updater;
    InterfaceFile f;
    ASSERT_EQ(f.load(R"({"interface": {
        "commands": [
            {"message": "upd_grey", "target": "upd_target"},
            {"message": "upd_on", "target": "upd_target"},
            {"message": "upd_leave", "target": "upd_target"},
            {"message": "upd_nobody", "target": "upd_unbound"}],
        "menus": [{"id": "upd_menu", "commands": ["upd_grey", "upd_on", "upd_leave", "upd_nobody"]}]}})"),
              0);
    t_jmenu *menu = jmenu_lookup(gensym("upd_menu"));
    // Both are disabled first, so that the update has something to show: upd_on must come back
    // enabled, while upd_leave must stay disabled.
    jmenu_command_enable(gensym("upd_on"), 0);
    jmenu_command_enable(gensym("upd_leave"), 0);
    jmenu_update(menu, nullptr);
    std::vector<bool> enabled;
    for (long i = 1; i <= 4; ++i) enabled.push_back(native_item(menu, i).enabled);
    // upd_nobody has no receiver and keeps the enabled state it started with.
    EXPECT_EQ(enabled, (std::vector<bool>{false, true, false, true})) << "-1 leaves an item as it was";
    // A target that is not bound gives the same answer as a receiver that has no opinion.
    EXPECT_EQ(jcommand_sendupdatecommand(nullptr, jcommand_lookup(gensym("upd_nobody"))), -1);
    EXPECT_EQ(jmenu_command_enable(gensym("upd_nosuchcommand"), 1), -1);
    // The name is global and outlives the test, so it is cleared before the object goes.
    gensym("upd_target")->thing = nullptr;
    object_free(updater);
}

TEST(Jmenu, ItemIdsAreNeverReused) {
    InterfaceFile f;
    // The enumeration target is not bound, yet the menu still gets one item, and that is the item
    // whose id is followed here.
    ASSERT_EQ(f.load(R"({"interface": {"commands": [{"message": "ids_cmd", "enummsg": "fill",
        "enumtarget": "ids_nobody"}], "menus": [{"id": "ids_menu", "commands": ["ids_cmd"]}]}})"),
              0);
    t_jmenu *menu = jmenu_lookup(gensym("ids_menu"));
    int32_t first = rux::jmenu_items(menu)[0]->id;
    // Rebuilding removes the item and makes a new one, which takes the next id. This holds while
    // the count is within the native range; beyond 65,535 free ids are given out again.
    jmenu_command_invalidate(gensym("ids_cmd"), nullptr, nullptr);
    int32_t second = rux::jmenu_items(menu)[0]->id;
    EXPECT_GT(second, first);
    EXPECT_EQ(jmenu_getitembyid(first), nullptr) << "a removed item leaves the registry";
    // Choosing the removed item, as a stale native event might, is refused instead of reaching its
    // replacement.
    EXPECT_EQ(jmenu_process(first, nullptr), -1);
}

// ---- shortcuts ----

TEST(JmenuShortcut, TextsParseIntoKeyRecords) {
    // Kind 0 is no shortcut, 1 a key and 2 a function key. Modifiers add up: 1 is shift and 2 is
    // alt or opt, so "shift+alt+K" gives 3. Control is not recorded but appears in the shown text
    // of character keys.
    struct Case {
        const char *text;
        int kind, key, fnum, modifiers;
        const char *shown;  // the item text after the label
    } cases[] = {
        {"shift+F12", 2, 16, 12, 1, "\tShift+F12"},
        {"F0", 0, 0, 0, 0, ""},
        {"Fx", 0, 0, 0, 0, ""},
        {"n", 1, 'n', 0, 0, "\tCtrl+n"},
        {"N", 1, 'N', 0, 0, "\tCtrl+N"},
        {"alt+.", 1, '.', 0, 2, "\tCtrl+Alt+."},
        {"shift+del", 1, 9, 0, 1, "\tDel"},
        {"opt+F3", 2, 16, 3, 2, "\tAlt+F3"},
        {"shift+alt+K", 1, 'K', 0, 3, "\tCtrl+Shift+Alt+K"},
    };
    for (const Case &c : cases) {
        t_jmenukey k{};
        jcommand_parseshortcut(gensym(c.text), &k);
        EXPECT_EQ(k.kind, c.kind) << c.text;
        // When the text names no key only the kind is defined to be 0, so the other fields are not
        // compared.
        if (c.kind) {
            EXPECT_EQ(k.key, c.key) << c.text;
            EXPECT_EQ(k.fnum, c.fnum) << c.text;
            EXPECT_EQ(k.modifiers, c.modifiers) << c.text;
        }
        char text[256];
        // The text is the label, a tab and the shortcut; with kind 0 the tab is left out as well
        // and "Go" stands alone.
        jmenu_itemtext(text, sizeof(text), "Go", 0, &k);
        EXPECT_EQ(std::string(text), std::string("Go") + c.shown) << c.text;
    }
}

TEST(JmenuShortcut, TheAcceleratorTableHoldsEveryItemsShortcut) {
    InterfaceFile f;
    ASSERT_EQ(f.load(R"({"interface": {"commands": [
        {"message": "acc_f12", "shortcut": "shift+F12"},
        {"message": "acc_n", "shortcut": "n"},
        {"message": "acc_bign", "shortcut": "N"},
        {"message": "acc_plus", "shortcut": "+"},
        {"message": "acc_del", "shortcut": "del"},
        {"message": "acc_none", "shortcut": "F0"}],
        "menus": [{"id": "acc_menu", "commands": ["acc_f12", "acc_n", "acc_bign", "acc_plus", "acc_del",
                                                  "acc_none"]}]}})"),
              0);
    t_jmenu *menu = jmenu_lookup(gensym("acc_menu"));
    // Table entries know items only by id, so the command's name is turned into the id of its item
    // in this menu.
    auto id_of = [&](const char *name) -> uint32_t {
        return static_cast<uint32_t>(ruxtest::item_of(menu, jcommand_lookup(gensym(name)))->id);
    };
    // Gives the flags and key of the first entry with the item's id, or a pair of -1 when there is
    // none, which no real entry could equal.
    auto entry = [&](const char *name) {
        for (const rux::Accelerator &a : rux::jmenu_accelerators())
            if (a.id == id_of(name)) return std::make_pair(static_cast<int>(a.flags), static_cast<int>(a.key));
        return std::make_pair(-1, -1);
    };
    // In the flags, 1 stands in every entry, 4 adds Shift and 8 adds Control. Function keys go
    // without Control, and F12 is 112 + 11 = 123.
    EXPECT_EQ(entry("acc_f12"), std::make_pair(1 | 4, 123));
    // The lower-case "n" is stored as the key 'N', so "n" and "N" end up as the same key with the
    // same flags.
    EXPECT_EQ(entry("acc_n"), std::make_pair(1 | 8, int{'N'}));
    EXPECT_EQ(entry("acc_bign"), std::make_pair(1 | 8, int{'N'})) << "alphabetic: no Shift from the layout";
    // The shortcut text names no shift; the flag comes from the keyboard layout, where the plus
    // sign is typed with Shift.
    EXPECT_EQ(entry("acc_plus"), std::make_pair(1 | 8 | 4, 0xBB)) << "the plus sign needs Shift";
    EXPECT_EQ(entry("acc_del"), std::make_pair(1, 46)) << "as its text shows: Delete alone";
    EXPECT_EQ(entry("acc_none"), std::make_pair(-1, -1));
    // The first entry of the key wins (an earlier run may have left an item of the same key).
    t_jmenuitem *found = jmenu_getitembyid(rux::jmenu_accelerator_find(123, 1 | 4));
    ASSERT_NE(found, nullptr);
    // Compares the shortcut and not the id, because the item found may be one that another test
    // left behind.
    EXPECT_EQ(found->shortcut.fnum, 12);
    EXPECT_EQ(found->shortcut.modifiers, 1);
}

// ---- command attributes ----

TEST(JmenuAttributes, AnAttributeKeepsTheMatchingItemsChecked) {
    // The same three items "10", "12" and "14" are matched in three ways: by text, by the number
    // the text spells, and by position from 0. So 12 as a number marks item 2, and 2 as an index
    // marks item 3.
    struct Case {
        const char *type;
        t_atom_long first, second;  // as longs for number and index; names below
        const char *first_name, *second_name;
        int first_checked, second_checked;  // 1-based item that carries the mark
    } cases[] = {
        {"name", 0, 0, "10", "12", 1, 2},
        {"number", 12, 14, nullptr, nullptr, 2, 3},
        {"index", 2, 0, nullptr, nullptr, 3, 1},
    };
    for (const Case &c : cases) {
        // Each type gets a command and a menu of its own name, so the three cases do not touch
        // each other's items.
        std::string cmd = std::string("attr_") + c.type;
        // Built anew in each pass; the one before was destroyed at the end of its pass, so the
        // name is free to be bound again.
        Filler sizes("attr_sizes_filler", {"10", "12", "14"});
        InterfaceFile f;
        ASSERT_EQ(f.load(R"({"interface": {"commands": [{"message": ")" + cmd +
                         R"(", "enummsg": "fill", "enumtarget": "attr_sizes_filler", "attributes": [
                 {"name": "value", "type": ")" + c.type + R"("}]}],
            "menus": [{"id": ")" + cmd + R"(_menu", "commands": [")" + cmd + R"("]}]}})"),
                  0);
        t_jcommand *command = jcommand_lookup(gensym(cmd.c_str()));
        t_jmenu *menu = jmenu_lookup(gensym((cmd + "_menu").c_str()));
        ASSERT_EQ(native_texts(menu), (std::vector<std::string>{"10", "12", "14"}));
        // Lists each checked position and not just the first, so comparing with a single number
        // also proves that no other item is marked.
        auto checked = [&] {
            std::vector<int> on;
            for (long i = 1; i <= sysmenu_itemcount(menu->native); ++i)
                if (native_item(menu, i).checked) on.push_back(static_cast<int>(i));
            return on;
        };
        t_atom a;
        // Only the "name" case has names, so a null pointer here means that the value is passed as
        // a number.
        if (c.first_name) atom_setsym(&a, gensym(c.first_name));
        else atom_setlong(&a, c.first);
        object_attr_setvalueof(command, gensym("value"), 1, &a);
        EXPECT_EQ(checked(), (std::vector<int>{c.first_checked})) << c.type;
        if (c.second_name) atom_setsym(&a, gensym(c.second_name));
        else atom_setlong(&a, c.second);
        // Setting the second value has to move the mark: the item checked by the first must lose
        // it.
        object_attr_setvalueof(command, gensym("value"), 1, &a);
        EXPECT_EQ(checked(), (std::vector<int>{c.second_checked})) << c.type << ": the old mark goes";
    }
}

// ---- folders ----

TEST(JmenuEnumerate, AFolderBecomesItemsAndSubmenus) {
    ruxtest::TempTree tree;
    tree.file("a.ruxpat", "{}");
    // The length is given because the literal contains zero bytes; without it the string would end
    // after the first eight of the 16.
    tree.file("b.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16));
    // A name that starts with a dot, although of a listed type, must not become an item.
    tree.file(".hidden.ruxpat", "{}");
    tree.folder("songs");
    tree.file("songs/c.ruxpat", "{}");
    InterfaceFile f;
    ASSERT_EQ(f.load(R"({"interface": {"commands": [{"message": "dir_cmd"}],
        "menus": [{"id": "dir_menu"}]}})"),
              0);
    t_jmenu *menu = jmenu_lookup(gensym("dir_menu"));
    t_jcommand *command = jcommand_lookup(gensym("dir_cmd"));
    // Filled by the enumeration with the file behind each item id, and read back below through
    // jmenu_enumerate_getfile.
    t_hashtab *table = hashtab_new(0);
    for (int round = 0; round < 2; ++round) {
        // Bit 0 turns sub-folders into submenus, bit 1 strips the registered suffix and bit 2 adds
        // the three dots, so a.ruxpat is shown as "a...".
        EXPECT_EQ(jmenu_enumerate_path(menu, command, tree.id(), 1 | 2 | 4, nullptr, TYPELIST_PATCHERS, table), 1);
        std::vector<std::string> texts = native_texts(menu);
        std::sort(texts.begin(), texts.end());
        // b.png is missing because the type list admits patchers only. The second round must give
        // the same two items, not four.
        EXPECT_EQ(texts, (std::vector<std::string>{"a...", "songs"})) << "round " << round;
        // The submenu of a folder is registered under "enumeratepath_" and the folder's name,
        // which is how it is found here.
        t_jmenu *songs = jmenu_lookup(gensym("enumeratepath_songs"));
        ASSERT_NE(songs, nullptr);
        EXPECT_EQ(native_texts(songs), (std::vector<std::string>{"c..."}));
    }
    t_jmenuitem *a = nullptr;
    // "songs" is a submenu item, so the one command item left in this menu is the file.
    for (t_jmenuitem *item : rux::jmenu_items(menu))
        if (item->kind == JMENUITEM_COMMAND) a = item;
    ASSERT_NE(a, nullptr);
    char name[MAX_FILENAME_CHARS];
    short path = 0;
    t_fourcc type = 0;
    EXPECT_EQ(jmenu_enumerate_getfile(table, a->id, &type, name, &path, nullptr), 0);
    // The table keeps the full file name, so the file can be opened although its item shows
    // neither suffix nor type.
    EXPECT_STREQ(name, "a.ruxpat");
    EXPECT_EQ(path, tree.id());
    EXPECT_EQ(type, FOURCC('J', 'S', 'O', 'N'));
    // An id that was never put into the table is answered with -1.
    EXPECT_EQ(jmenu_enumerate_getfile(table, 999999, &type, name, &path, nullptr), -1);
    object_free(table);
    EXPECT_EQ(jmenu_enumerate_path(menu, command, 32000, 0, nullptr, 0, nullptr), 0) << "no such folder";
}

// ---- menu bars and toolbars ----

TEST(JmenuBar, BarsAndToolbarsFindTheirMenusAndCommands) {
    InterfaceFile f;
    ruxtest::ConsoleCapture console;
    // The toolbar tb_bar covers each kind of entry: a command, a menu with no commands, a menu
    // with one, and a name that is neither.
    ASSERT_EQ(f.load(R"({"interface": {
        "commands": [{"message": "tb_cmd", "label": "Go"}],
        "menus": [{"id": "tb_empty", "label": "Empty"},
                  {"id": "tb_full", "label": "Full", "commands": ["tb_cmd"]}],
        "toolbars": [{"id": "tb_bar", "commands": ["tb_cmd", "tb_empty", "tb_full", "tb_unknown"]},
                     {"id": "tb_twice", "commands": ["tb_cmd"]},
                     {"id": "tb_twice", "commands": ["tb_empty"]}, 5]}})"),
              0);
    EXPECT_EQ(console.lines(),
              std::vector<std::string>{"jmenu: iface.json: 1 entry of \"toolbars\" is not a dictionary and is skipped"});
    // Emptied so that the later check for silence concerns only the menu bar.
    console.clear();
    t_object *found = nullptr;
    ASSERT_EQ(hashtab_lookup(rux::jmenu_toolbars(), gensym("tb_bar"), &found), RUX_ERR_NONE);
    auto *bar = reinterpret_cast<t_toolbar *>(found);
    // The unknown name keeps its place as an empty item, so the items line up with the names in
    // the file.
    ASSERT_EQ(linklist_getsize(bar->items), 4);
    auto item = [&](long i) { return static_cast<t_toolbaritem *>(linklist_getindex(bar->items, i)); };
    EXPECT_EQ(item(0)->command, jcommand_lookup(gensym("tb_cmd")));
    EXPECT_EQ(item(1)->menu, jmenu_lookup(gensym("tb_empty")));
    EXPECT_EQ(item(1)->command, nullptr) << "a menu without a default command";
    EXPECT_EQ(item(2)->command, jcommand_lookup(gensym("tb_cmd"))) << "the menu's default command";
    EXPECT_EQ(item(3)->command, nullptr);
    EXPECT_EQ(item(3)->menu, nullptr);
    ASSERT_EQ(hashtab_lookup(rux::jmenu_toolbars(), gensym("tb_twice"), &found), RUX_ERR_NONE);
    EXPECT_EQ(static_cast<t_toolbaritem *>(linklist_getindex(reinterpret_cast<t_toolbar *>(found)->items, 0))->menu,
              jmenu_lookup(gensym("tb_empty")))
        << "the later toolbar of one id is the one found";

    // One known menu, one unknown name and one atom that is not a symbol; only the first can end
    // up in the bar.
    t_atom ids[3];
    atom_setsym(ids, gensym("tb_full"));
    atom_setsym(ids + 1, gensym("tb_nosuchmenu"));
    atom_setlong(ids + 2, 3);
    t_jmenubar *menubar = jmenubar_new(gensym("tb_menubar"), 3, ids);
    ASSERT_NE(menubar, nullptr);
    EXPECT_EQ(linklist_getsize(menubar->menus), 1);
    EXPECT_TRUE(console.lines().empty()) << "unknown menus are left out silently";
    t_hmenu shared = sysmenu_menubar();
    // Positions count from 1, so the count is also the position of the last entry, where the bar's
    // menu was added.
    long count = sysmenu_itemcount(shared);
    ASSERT_GE(count, 1);
    char text[64] = "";
    sysmenu_gettext(shared, count, text);
    EXPECT_STREQ(text, "Full") << "the bar's menus go into the shared menu bar";
    // Other tests in the process use the same shared menu bar, so the entry is taken out by hand.
    sysmenu_deleteitem(shared, count);
    object_free(menubar);
}

}  // namespace

namespace {

// The interface file that comes with the program, as the build puts it beside the program.
TEST(ShippedInterfaceIsolated, LoadsWithoutAMessage) {
    std::string program = RUXRT_PATH;
    // Cuts the program's path at its last slash, so "/a/b/prog" leads to "/a/b/interfaces".
    std::string folder = program.substr(0, program.rfind('/')) + "/interfaces";
    short path = rux::pathtable_idfor(folder);
    // A path id of 0 means that the folder was not found, and then the rest could not say anything
    // about the file.
    ASSERT_NE(path, 0);
    ruxtest::ConsoleCapture console;
    EXPECT_EQ(jmenu_interface_fromfile("ruxinterface.json", path), 0);
    // The message after << is evaluated only when the check fails, and then there is at least one
    // line for front() to give.
    EXPECT_TRUE(console.lines().empty()) << console.lines().front();
    // Loading the file has also made the application's menu bar, so no separate call to build it
    // is needed.
    t_jmenubar *bar = rux::jmenubar_application();
    ASSERT_NE(bar, nullptr);
    std::vector<std::string> titles;
    for (long i = 0; i < linklist_getsize(bar->menus); ++i)
        titles.push_back(static_cast<t_jmenu *>(linklist_getindex(bar->menus, i))->label->name);
    EXPECT_EQ(titles, (std::vector<std::string>{"File", "Edit", "View", "Options", "Extras", "Window", "Help"}));
    // Every command it names has a handler (a method or an attribute) on its target: the control
    // object, the document window ("window"), or what the window shows ("owner": a patcher view,
    // the inspector's controller in the inspector's window, the console in its own, or the
    // documentation window).
    auto target_classes = [](t_symbol *target) -> std::vector<t_class *> {
        // Gives the classes that may receive a command. For "window" and "owner" the receiver
        // depends on the window in front, so these are looked up by class name, without an
        // instance.
        if (target == gensym("window")) return {class_findbyname(gensym("nobox"), gensym("jwind"))};
        if (target == gensym("owner"))
            return {class_findbyname(gensym("nobox"), gensym("patcherview")),
                    class_findbyname(gensym("nobox"), gensym("inspectorcontroller")),
                    class_findbyname(gensym("nobox"), gensym("jruxwindow")),
                    class_findbyname(gensym("nobox"), gensym("docwindow"))};
        // Any other target is a name bound to a live object. If nothing is bound the list holds a
        // null class, and the command then counts as unhandled.
        auto *o = static_cast<t_object *>(target->thing);
        return {o ? object_class(o) : nullptr};
    };
    long checked = 0;
    for (t_symbol *name : ruxtest::hashtab_keys(rux::jmenu_commands())) {
        t_jcommand *c = jcommand_lookup(name);
        ASSERT_NE(c, nullptr) << name->name;
        bool handled = false;
        // With several candidate classes one that handles the message is enough, as either a
        // method or an attribute. Null classes are skipped.
        for (t_class *k : target_classes(c->target))
            handled = handled || (k && (class_getmethod_object(k, c->message) || class_attr_get(k, c->message)));
        EXPECT_TRUE(handled) << name->name;
        ++checked;
    }
    // A lower bound, so that the loop cannot pass by finding an empty or nearly empty table.
    EXPECT_GE(checked, 30);
    t_jmenu *file = jmenu_lookup(gensym("filemenu"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(native_texts(file).back(), "&Quit\tCtrl+Q");
    // Text windows and the Watchpoints window are reached from the menus.
    auto holds = [](t_jmenu *menu, const std::string &text) {
        // Texts are compared whole, including the "&" of the navigation key and the tab before the
        // shortcut, so changing either in the interface file calls for a change here.
        const std::vector<std::string> texts = native_texts(menu);
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    EXPECT_TRUE(holds(file, "New &Text\tCtrl+Shift+N"));
    EXPECT_TRUE(holds(file, "O&pen as Text..."));
    EXPECT_TRUE(holds(jmenu_lookup(gensym("windowmenu")), "&Watchpoints"));
}

}  // namespace
