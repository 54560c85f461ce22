// Enumerated menus beyond the basics: item ids once the native id range has run out, folder
// walks that meet links and names of their ancestors, plain sub-folders, watched folders, item
// functions, detached submenus, and the shortcut texts that name no key.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/jmenu_test_util.h"
#include "kernel/kernel_test_util.h"
#include "common/tick_until.h"

namespace {

using ruxtest::InterfaceFile;
using ruxtest::native_texts;
using ruxtest::Recorder;

// A target whose enumerating message "fill" runs a function of the test.
using FillFn = std::function<void(t_jmenu *, t_jcommand *)>;
// The object header comes first, so the pointer from object_alloc serves both as a t_object and as
// this type. The function behind fill belongs to the Enumerator that made the object.
struct t_enumerator {
    t_object ob;
    FillFn *fill;
};
// Runs the test's function if there is one. The second check matters because a test may pass or
// assign nullptr, and calling an empty std::function throws.
void *enumerator_fill(t_enumerator *x, t_jmenu *menu, t_jcommand *command) {
    if (x->fill && *x->fill) (*x->fill)(menu, command);
    return nullptr;
}
// The class is made on the first call and kept in a static, so the class name is registered once
// however many Enumerators a test program builds.
t_class *enumerator_class() {
    static t_class *c = [] {
        t_class *k = class_new("s8test_enumerator", nullptr, nullptr, sizeof(t_enumerator), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(enumerator_fill), "fill", A_CANT, 0);
        return k;
    }();
    return c;
}
class Enumerator {
public:
    // Binding the object to the name is what lets "enumtarget" find it, so an Enumerator has to
    // exist before the interface file that names it is loaded. The object keeps the address of
    // fill_, so an Enumerator must stay where it was built.
    Enumerator(const char *name, FillFn fill) : name_(gensym(name)), fill_(std::move(fill)) {
        x_ = static_cast<t_enumerator *>(object_alloc(enumerator_class()));
        x_->fill = &fill_;
        name_->thing = x_;
    }
    // The name is unbound before the object is freed, so a later enumeration finds no target
    // instead of a dead one.
    ~Enumerator() {
        name_->thing = nullptr;
        object_free(x_);
    }
    // Gives the function by reference, so a test can swap or empty it while the target stays
    // bound.
    FillFn &fill() { return fill_; }

private:
    t_symbol *name_;
    FillFn fill_;
    t_enumerator *x_;
};

// One enumerating command "<name>" in a menu "<name>_menu", filled by the target "<name>_target".
std::string enumerating_interface(const std::string &name, const std::string &extra = "") {
    // The extra text lands inside the command's dictionary, after "target", so it has to begin
    // with a comma, as in the call that adds "label" and "flags".
    return R"({"interface": {"commands": [{"message": ")" + name + R"(", "enummsg": "fill", "enumtarget": ")" + name +
           R"(_target", "target": ")" + name + R"(_heard")" + extra + R"(}], "menus": [{"id": ")" + name +
           R"(_menu", "commands": [")" + name + R"("]}]}})";
}

// An id counts as taken if an item has it or if the table of commands by id does, so both places
// are asked.
bool id_held(long id) {
    t_object *o = nullptr;
    return jmenu_getitembyid(id) ||
           hashtab_lookup(rux::jmenu_commands_byid(), rux::jmenu_idkey(id), &o) == RUX_ERR_NONE;
}

// ---- item ids ----

TEST(JmenuItemIds, PastTheNativeRangeIdsAreTheLowestFreeOnes) {
    // Four texts against a count set to 65534: two items get 65534 and 65535, and the other two
    // have to come from the low end.
    std::vector<std::string> texts{"one", "two", "three", "four"};
    Enumerator target("ids16_target", [&](t_jmenu *menu, t_jcommand *command) {
        for (const std::string &t : texts) jmenu_appenddataitem(nullptr, menu, command, t.c_str());
    });
    Recorder heard("ids16_heard");
    InterfaceFile f;
    ASSERT_EQ(f.load(enumerating_interface("ids16")), 0);
    t_jmenu *menu = jmenu_lookup(gensym("ids16_menu"));
    // The value handed back is set again at the end, so that tests after this one in the same
    // process do not start at the end of the range.
    int32_t saved = rux::jmenu_setnextitemid_fortests(65534);
    for (int round = 0; round < 50; ++round) {
        // Invalidating removes the four items and enumerates anew, so every round asks for four
        // more ids; 50 rounds need 200, far more than are left above 65534.
        jmenu_command_invalidate(gensym("ids16"), nullptr, nullptr);
        std::set<int32_t> ids;
        for (t_jmenuitem *item : rux::jmenu_items(menu)) {
            EXPECT_GE(item->id, 1);
            EXPECT_LE(item->id, 65535) << "a native command id holds it";
            // Looking the id up must lead back to this very item; an id given twice would lead to
            // the other holder.
            EXPECT_EQ(jmenu_getitembyid(item->id), item);
            ids.insert(item->id);
        }
        // A set drops duplicates, so four entries mean four different ids.
        ASSERT_EQ(ids.size(), texts.size()) << "round " << round;
        if (round == 0) {
            // Past 65,535 the count goes on from the lowest id that no item holds.
            EXPECT_EQ(ids.count(65534) + ids.count(65535), 2u);
            // The set is ordered, so its first element is the lower of the two low ids. Each id
            // below it must be held already, or it should have been given out first.
            for (long id = 1; id < *ids.begin(); ++id) ASSERT_TRUE(id_held(id)) << id << " was free";
        }
    }
    // The item of a reused id still runs its command.
    heard.heard.clear();
    t_jmenuitem *last = rux::jmenu_items(menu).back();
    EXPECT_EQ(jmenu_process(last->id, nullptr), 0);
    ASSERT_EQ(heard.heard.size(), 1u);
    // An enumerated item sends its own text followed by its id, so the text "four" shows that the
    // reused id leads to the new item.
    EXPECT_EQ(heard.heard[0].atoms, (std::vector<std::string>{"four", std::to_string(last->id)}));
    rux::jmenu_setnextitemid_fortests(saved);
}

// ---- folders ----

TEST(JmenuFolders, WithoutATypeListSubfoldersArePlainItems) {
    ruxtest::TempTree tree;
    tree.file("a.ruxpat", "{}");
    tree.folder("inner");
    tree.file("inner/b.ruxpat", "{}");
    InterfaceFile f;
    // The menu lists no commands and so starts empty; the calls to jmenu_enumerate_path below are
    // what put the items of plain_cmd into it.
    ASSERT_EQ(f.load(R"({"interface": {"commands": [{"message": "plain_cmd"}], "menus": [{"id": "plain_menu"}]}})"), 0);
    t_jmenu *menu = jmenu_lookup(gensym("plain_menu"));
    t_jcommand *command = jcommand_lookup(gensym("plain_cmd"));
    EXPECT_EQ(jmenu_enumerate_path(menu, command, tree.id(), 1 | 2, nullptr, 0, nullptr), 1);
    // Sorted before comparing, so the test does not depend on the order in which the folder is
    // read.
    std::vector<std::string> texts = native_texts(menu);
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"a.ruxpat", "inner"})) << "nothing entered, no type list to strip";
    for (t_jmenuitem *item : rux::jmenu_items(menu)) EXPECT_EQ(item->submenu, nullptr);
    // With the type list, bit 1 takes the registered suffix off.
    EXPECT_EQ(jmenu_enumerate_path(menu, command, tree.id(), 2, nullptr, TYPELIST_PATCHERS, nullptr), 1);
    // The second call replaced the items of the first. "inner" is gone as well, since this call
    // has a type list and leaves out bit 0.
    EXPECT_EQ(native_texts(menu), (std::vector<std::string>{"a"}));
}

// The titles of a folder menu and, depth first, of the folder menus it holds.
void walk_titles(t_jmenu *menu, const std::string &prefix, std::vector<std::string> &out, int depth) {
    // A link followed back to an ancestor would make this recursion endless, so the depth is
    // capped. The assertion needs a void function, which is why the titles come back through out.
    ASSERT_LT(depth, 40) << "the walk did not end";
    for (t_jmenuitem *item : rux::jmenu_items(menu)) {
        std::string text = prefix + rux::jmenu_shownlabel(item);
        out.push_back(text);
        if (item->kind == JMENUITEM_SUBMENU && item->submenu) walk_titles(item->submenu, text + "/", out, depth + 1);
    }
}

TEST(JmenuFolders, ALinkOrANameOfAnAncestorIsListedOnce) {
    ruxtest::TempTree tree;
    tree.folder("loopa/deeper");
    tree.file("loopa/deeper/x.ruxpat", "{}");
    // Two ways back up: "back" leads from loopa/deeper to loopa, and "top" leads from loopa to the
    // root of the tree.
    ASSERT_EQ(::symlink(tree.at("loopa").c_str(), tree.at("loopa/deeper/back").c_str()), 0);
    ASSERT_EQ(::symlink(tree.root().c_str(), tree.at("loopa/top").c_str()), 0);
    // A folder's menu is looked up by the folder's bare name, as in "enumeratepath_loopa" below,
    // so both folders called loopb ask for the same menu.
    tree.folder("loopb/loopb");
    tree.file("loopb/loopb/y.ruxpat", "{}");
    InterfaceFile f;
    ASSERT_EQ(f.load(R"({"interface": {"commands": [{"message": "loop_cmd"}], "menus": [{"id": "loop_menu"}]}})"), 0);
    t_jmenu *menu = jmenu_lookup(gensym("loop_menu"));
    t_jcommand *command = jcommand_lookup(gensym("loop_cmd"));
    // The second round lists the same folder into menus that are already filled, and must neither
    // double the items nor lose any.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(jmenu_enumerate_path(menu, command, tree.id(), 1 | 2, nullptr, TYPELIST_PATCHERS, nullptr), 1);
        std::vector<std::string> titles;
        walk_titles(menu, "", titles, 0);
        std::sort(titles.begin(), titles.end());
        EXPECT_EQ(titles, (std::vector<std::string>{"loopa", "loopa/deeper", "loopa/deeper/x", "loopb"}))
            << "round " << round
            << ": the links back are left out, and loopb/loopb would have to hold its own menu";
    }
    // Clearing the outer menu also has to empty the folder menus below it, which is checked on the
    // one for loopa.
    jmenu_clearenums(menu, command);
    EXPECT_TRUE(rux::jmenu_items(menu).empty());
    EXPECT_TRUE(rux::jmenu_items(jmenu_lookup(gensym("enumeratepath_loopa"))).empty());
}

using ruxtest::tick_until;

TEST(JmenuFolders, AWatchedFolderIsListedAgainAfterAChange) {
    ruxtest::TempTree tree;
    tree.file("first.ruxpat", "{}");
    short folder = tree.id();
    // Listing the folder inside the fill function means that each new enumeration of the command
    // reads the folder afresh.
    Enumerator target("watch_target", [&](t_jmenu *menu, t_jcommand *command) {
        jmenu_enumerate_path(menu, command, folder, 2, nullptr, TYPELIST_PATCHERS, nullptr);
    });
    InterfaceFile f;
    ASSERT_EQ(f.load(enumerating_interface("watch")), 0);
    t_jmenu *menu = jmenu_lookup(gensym("watch_menu"));
    EXPECT_EQ(native_texts(menu), (std::vector<std::string>{"first"}));
    // Ties the folder to the command, so that a change in the folder makes the command enumerate
    // again.
    jmenu_enumerate_watch(folder, jcommand_lookup(gensym("watch")));
    tree.file("second.ruxpat", "{}");
    // The change is noticed at some later tick, so the test keeps ticking until the second item
    // shows instead of looking once.
    EXPECT_TRUE(tick_until([&] { return native_texts(menu).size() == 2; }));
    std::vector<std::string> texts = native_texts(menu);
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"first", "second"}));
    // The watcher outlives the folder; a later change finds no menu of a stale command.
    target.fill() = nullptr;
}

// ---- functions and submenus ----

long no_items(long, void *, char *, void **) { return 0; }
// Answers nonzero for index 0 and zero from index 1 on, which makes a list of exactly one item.
long long_text(long i, void *, char *text, void **) {
    if (i > 0) return 0;
    std::memset(text, 'x', 512);  // the whole buffer, without an end
    return 1;
}

TEST(JmenuData, TheItemFunctionDecidesTheItems) {
    Enumerator target("data_target", nullptr);
    InterfaceFile f;
    ASSERT_EQ(f.load(enumerating_interface("data")), 0);
    t_jmenu *menu = jmenu_lookup(gensym("data_menu"));
    t_jcommand *command = jcommand_lookup(gensym("data"));
    // An item from before, so that the empty menu after the next call shows that the old items
    // were removed.
    jmenu_appenddataitem(nullptr, menu, command, "old");
    jmenu_enumerate_data(menu, command, nullptr, no_items, nullptr, nullptr);
    EXPECT_TRUE(native_texts(menu).empty()) << "answering 0 at once leaves no items";
    jmenu_enumerate_data(menu, command, nullptr, long_text, nullptr, nullptr);
    ASSERT_EQ(native_texts(menu).size(), 1u);
    // 512 bytes were written; 511 characters remain, because the last byte has to hold the
    // terminator.
    EXPECT_EQ(native_texts(menu)[0], std::string(511, 'x')) << "the text ends inside its buffer";
}

TEST(JmenuData, ADetachedSubmenuThatIsGoneIsReported) {
    Enumerator target("gone_target", [](t_jmenu *menu, t_jcommand *command) {
        jmenu_appenddataitem(nullptr, menu, command, "inside");
    });
    InterfaceFile f;
    // Flag value 8 gives the command a submenu of its own, found under the message plus
    // "_submenu".
    ASSERT_EQ(f.load(enumerating_interface("gone", R"(, "label": "Gone", "flags": 8)")), 0);
    t_jmenu *menu = jmenu_lookup(gensym("gone_menu"));
    t_jcommand *command = jcommand_lookup(gensym("gone"));
    t_jmenu *own = jmenu_lookup(gensym("gone_submenu"));
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(rux::jmenu_items(menu).size(), 1u);
    EXPECT_EQ(rux::jmenu_items(menu)[0]->submenu, own);
    // Frees the submenu directly while the item in the outer menu still refers to it, which is the
    // state jmenu_clearenums has to cope with.
    object_free(own);
    ruxtest::ConsoleCapture console;
    jmenu_clearenums(menu, command);
    EXPECT_TRUE(console.contains("bad submenu"));
    ASSERT_EQ(rux::jmenu_items(menu).size(), 1u) << "the item stays";
    EXPECT_EQ(rux::jmenu_items(menu)[0]->submenu, nullptr) << "without its submenu";
    EXPECT_EQ(ruxtest::native_item(menu, 1).submenu, nullptr);
}

// ---- shortcuts that name no key ----

TEST(JmenuShortcut, ShortcutsNamingNoKeyMakeNoEntry) {
    // A character beyond ASCII would be shown cut in half: no shortcut either.
    for (const char *text : {"F25", "F100", "F-3", "shift+F99999", "\xc3\xa9"}) {
        t_jmenukey k{};
        jcommand_parseshortcut(gensym(text), &k);
        EXPECT_EQ(k.kind, 0) << text;
    }
    InterfaceFile f;
    ASSERT_EQ(f.load(R"({"interface": {"commands": [
        {"message": "nokey_f24", "shortcut": "F24"},
        {"message": "nokey_bell", "shortcut": "\u0007"},
        {"message": "nokey_del", "shortcut": "shift+del"}],
        "menus": [{"id": "nokey_menu", "commands": ["nokey_f24", "nokey_bell", "nokey_del"]}]}})"),
              0);
    t_jmenu *menu = jmenu_lookup(gensym("nokey_menu"));
    // Collects the flags and key of each accelerator entry with the item's id, so an empty result
    // means that the shortcut made no entry.
    auto flags_of = [&](const char *name) {
        long id = ruxtest::item_of(menu, jcommand_lookup(gensym(name)))->id;
        std::vector<std::pair<int, int>> found;
        for (const rux::Accelerator &a : rux::jmenu_accelerators())
            if (a.id == static_cast<uint32_t>(id)) found.emplace_back(a.flags, a.key);
        return found;
    };
    // Function key codes count up from 112 for F1, so F24 is 112 + 23 = 135.
    EXPECT_EQ(flags_of("nokey_f24"), (std::vector<std::pair<int, int>>{{1, 135}}));
    EXPECT_TRUE(flags_of("nokey_bell").empty()) << "no key of the layout types it";
    EXPECT_EQ(flags_of("nokey_del"), (std::vector<std::pair<int, int>>{{1 | 4, 46}})) << "Delete without Control";
}

// The table holds every item of the process, so this needs a process of its own.
TEST(JmenuShortcutIsolated, WithoutShortcutsTheTableIsEmpty) {
    // The command does have an item in a menu, so the empty table shows that an item without a
    // shortcut adds no entry.
    InterfaceFile f;
    ASSERT_EQ(f.load(R"({"interface": {"commands": [{"message": "empty_acc"}],
        "menus": [{"id": "empty_acc_menu", "commands": ["empty_acc"]}]}})"),
              0);
    EXPECT_TRUE(rux::jmenu_accelerators().empty());
}

}  // namespace
