// The find of a patcher view with its find bar: counts and result lines in the bar, the buttons
// disabled without matches, one search for many keystrokes in a tick, stepping round the
// matches, selecting all, Return flashing every match, matches whose boxes went, and the menu of
// subpatchers with matches opening the chosen one unlocked with the same search.
#include "canvas_test_util.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/startup/main_idletick.h"
#include "graphics/findbar/find_component.h"
#include "patcher/patcher_test_util.h"
#include "rux_jpopupmenu.h"
#include "rux_sysmem.h"
#include "graphics/input/jpopupmenu.h"
#include "view/canvas/patcherview/patcherview.h"
#include "view/canvas/patcherview/patcherview_find.h"
#include "view/windows/patcher_frame_component.h"

namespace {

using canvastest::CanvasFixture;

rux::t_patcherview *record(t_object *view) { return rux::patcherview_cast(view); }

// The texts of the menu offered last, and the item the test chooses.
std::vector<std::string> g_menu;
// The number of the menu item to choose, counted from 1; 0 means the menu was dismissed without a
// choice.
int g_choose = 0;
// Takes the place of showing the menu: it copies the item texts and answers at once, so no test
// waits for a mouse. The position it is given is ignored.
int choose_from_menu(t_jpopupmenu *menu, double, double) {
    g_menu.clear();
    for (juce::PopupMenu::MenuItemIterator it(menu->menu); it.next();)
        g_menu.push_back(it.getItem().text.toStdString());
    return g_choose;
}

class PatcherViewFind : public CanvasFixture {
protected:
    void SetUp() override {
        CanvasFixture::SetUp();
        g_menu.clear();
        g_choose = 0;
        // Set before any test body runs, so that a click on the second result line cannot open a
        // real menu.
        rux::patcherview_find_setmenushower(choose_from_menu);
    }
    void TearDown() override {
        // The setter takes no view, so the hook is not tied to this fixture and has to be taken
        // out by hand.
        rux::patcherview_find_setmenushower(nullptr);
        // A bar this test put into the frame goes before the frame.
        owned.reset();
        CanvasFixture::TearDown();
    }
    // The view's find bar: the frame's own, else one the test puts where the frame keeps it.
    FindComponent *bar(t_object *v) {
        PatcherFrameComponent *frame = record(v)->frame;
        if (!frame) return nullptr;
        // Also finds a bar that an earlier call added below, so repeated calls for the main view
        // return the same one.
        for (juce::Component *c : frame->getChildren())
            if (auto *f = dynamic_cast<FindComponent *>(c)) return f;
        // There is a single slot for a bar made by the test, and it belongs to the main view;
        // another view without its own bar gets null.
        if (v != view) return nullptr;
        owned = std::make_unique<FindComponent>(true);
        owned->setOwner(v);
        owned->setBounds(0, 0, 600, FindComponent::kHeight);
        // The bar is added without being made visible. Being a child of the frame is what lets it
        // be found there.
        frame->addChildComponent(owned.get());
        return owned.get();
    }
    // Four probes here, two subpatchers holding 2 and 1 more.
    void loadNested() {
        // "lprobe x" matches a, c and d here, two boxes in "first" and one in "second"; "lprobe y"
        // matches only b. The box d lies far out at 900, 900 so that stepping to it has to scroll.
        const std::string inner1 = ruxtest::patcher_json(ruxtest::newobj_json("i1", "lprobe x", 10, 10) + "," +
                                                         ruxtest::newobj_json("i2", "lprobe x", 10, 40));
        const std::string inner2 = ruxtest::patcher_json(ruxtest::newobj_json("j1", "lprobe x", 10, 10));
        load(ruxtest::newobj_json("a", "lprobe x", 10, 10) + "," + ruxtest::newobj_json("b", "lprobe y", 100, 10) + "," +
             ruxtest::newobj_json("c", "lprobe x", 200, 400) + "," + ruxtest::newobj_json("d", "lprobe x", 900, 900) +
             ",{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"s1\",\"text\":\"p first\",\"patching_rect\":[10,40,60,20],"
             "\"patcher\":" +
             inner1 +
             "}},{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"s2\",\"text\":\"p second\",\"patching_rect\":[10,80,60,20],"
             "\"patcher\":" +
             inner2 + "}}");
    }
    void search(const char *text) {
        // The message only asks for the search; the idle tick after it does the work, so results
        // can be read as soon as this helper returns.
        object_method(view, gensym("executefind"), const_cast<char *>(text));
        main_idletick();
    }
    std::vector<std::string> selectedIds() {
        long ac = 0;
        t_atom *av = nullptr;
        // With a count of 0 and a null pointer the getter allocates the atoms itself, and they
        // belong to the caller, which is why they are freed below.
        object_attr_getvalueof(view, gensym("selectedboxes"), &ac, &av);
        std::vector<std::string> ids;
        for (long i = 0; i < ac; ++i) {
            t_symbol *id = object_attr_getsym(atom_getobj(av + i), gensym("id"));
            ids.push_back(id ? id->name : "?");
        }
        if (av) sysmem_freeptr(av);
        return ids;
    }
    // Holds the bar made by bar() when the frame has none. It must be reset before the frame goes.
    std::unique_ptr<FindComponent> owned;
};

TEST_F(PatcherViewFind, TheBarShowsCountsAndNoMatchesDisableTheSteps) {
    loadNested();
    FindComponent *b = bar(view);
    ASSERT_NE(b, nullptr);
    // The cases cover plural, singular and none. "lprobe y" occurs in no subpatcher, so its second
    // line stays empty, and only the case without matches disables the three buttons.
    struct Case {
        const char *text;
        const char *line1, *line2;
        bool enabled;
    } cases[] = {{"lprobe x", "3 matches", "(2 subpatchers have matches)", true},
                 {"lprobe y", "1 match", "", true},
                 {"nothing like it", "0 matches", "", false}};
    for (const Case &c : cases) {
        search(c.text);
        EXPECT_EQ(b->getResultText(1), c.line1) << c.text;
        EXPECT_EQ(b->getResultText(2), c.line2) << c.text;
        EXPECT_EQ(b->getNextButton().isEnabled(), c.enabled) << c.text;
        EXPECT_EQ(b->getPrevButton().isEnabled(), c.enabled) << c.text;
        EXPECT_EQ(b->getSelectAllButton().isEnabled(), c.enabled) << c.text;
        EXPECT_EQ(b->getText(), c.text);
    }
    // The result lines set by message reach the bar too.
    object_method(view, gensym("setfindresult1text"), const_cast<char *>("one"));
    // The last case left the buttons disabled, so finding them enabled afterwards shows that this
    // message did it.
    object_method(view, gensym("setfindenablement"), 1L);
    EXPECT_EQ(b->getResultText(1), "one");
    EXPECT_TRUE(b->getNextButton().isEnabled());
}

TEST_F(PatcherViewFind, KeystrokesInOneTickRunOneSearch) {
    loadNested();
    FindComponent *b = bar(view);
    ASSERT_NE(b, nullptr);
    // An empty search with its tick first, so that nothing is pending when the count of updates is
    // taken.
    search("");
    const long before = rux::patcherview_findupdates(view);
    for (const char *key : {"l", "p", "r", "o", "b"}) b->getSearchField().insertTextAtCaret(key);
    // Lets the text field deliver its change messages. The idle tick is not called yet, so the
    // count must still stand where it was.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(rux::patcherview_findupdates(view), before) << "the search waits for the tick";
    main_idletick();
    EXPECT_EQ(rux::patcherview_findupdates(view), before + 1);
    // The five keys spell "lprob", which is the start of all four probes in this patcher,
    // including b with its "y".
    EXPECT_EQ(record(view)->findcount, 4);
    EXPECT_EQ(b->getResultText(1), "4 matches");
}

TEST_F(PatcherViewFind, SteppingWrapsRoundTheMatchesAndSelectAllTakesThemAll) {
    loadNested();
    ASSERT_NE(bar(view), nullptr);
    search("lprobe x");
    ASSERT_EQ(record(view)->findcount, 3);
    std::vector<std::string> stepped;
    // Three matches and four steps: the fourth must land where the first did.
    for (int i = 0; i < 4; ++i) {
        object_method(view, gensym("findnextclicked"));
        const std::vector<std::string> ids = selectedIds();
        ASSERT_EQ(ids.size(), 1u);
        stepped.push_back(ids[0]);
    }
    EXPECT_EQ(stepped[3], stepped[0]) << "past the last match comes the first again";
    EXPECT_NE(stepped[0], stepped[1]);
    EXPECT_NE(stepped[1], stepped[2]);
    // The view now stands on the first match again, so one step back wraps the other way to the
    // third.
    object_method(view, gensym("findprevclicked"));
    EXPECT_EQ(selectedIds(), std::vector<std::string>{stepped[2]});
    object_method(view, gensym("findselectallclicked"));
    EXPECT_EQ(selectedIds().size(), 3u);

    // The far match is scrolled into view (animated: the pending position is where it goes).
    for (int i = 0; i < 3 && selectedIds() != std::vector<std::string>{"d"}; ++i)
        object_method(view, gensym("findnextclicked"));
    ASSERT_EQ(selectedIds(), std::vector<std::string>{"d"});
    t_rect shown{};
    object_method(view, gensym("getvisiblecanvasrect"), &shown);
    // The right edge of the visible part must reach at least 900, the left edge of d.
    EXPECT_GE(shown.x + shown.width, 900) << "the view scrolls to the match";
}

TEST_F(PatcherViewFind, ReturnFlashesEveryMatchAndGoneBoxesAreLeftAlone) {
    loadNested();
    ASSERT_NE(bar(view), nullptr);
    search("lprobe x");
    ASSERT_EQ(record(view)->findcount, 3);
    const std::vector<std::string> *heard = rux::patcherview_heard(view);
    ASSERT_NE(heard, nullptr);
    // A matched box goes before the next search: the kept matches still name it.
    freeobject(&box("c")->header);
    // Taken after the box was freed, so that only messages caused by the Return key are looked at.
    const size_t from = heard->size();
    object_method(view, gensym("findreturnkeypressed"));
    std::vector<std::string> tinges;
    for (size_t i = from; i < heard->size(); ++i)
        if ((*heard)[i].rfind("tinge", 0) == 0) tinges.push_back((*heard)[i]);
    // Sorted because the test asks which boxes flash and not in which order.
    std::sort(tinges.begin(), tinges.end());
    EXPECT_EQ(tinges, (std::vector<std::string>{"tinge a", "tinge d"}));
    object_method(view, gensym("findselectallclicked"));
    EXPECT_EQ(selectedIds().size(), 2u);
    // Four steps over the two matches left go round twice, so the place where c was is passed more
    // than once.
    for (int i = 0; i < 4; ++i) {
        object_method(view, gensym("findnextclicked"));
        const std::vector<std::string> ids = selectedIds();
        ASSERT_EQ(ids.size(), 1u);
        EXPECT_NE(ids[0], "c");
    }
    main_idletick();  // the fresh search Return asked for
    // Three matches less the freed c. Up to this tick the old list was still in use, with c
    // skipped.
    EXPECT_EQ(record(view)->findcount, 2);
}

TEST_F(PatcherViewFind, TheSubpatcherMenuOpensTheChosenPatcherUnlockedWithTheSameSearch) {
    loadNested();
    ASSERT_NE(bar(view), nullptr);
    search("lprobe x");
    ASSERT_EQ(record(view)->subfindcount, 2);
    // Chooses the second item, which corresponds to the second pair of the result atoms.
    g_choose = 2;
    object_method(view, gensym("findresults2clicked"), 100.0, 200.0);
    ASSERT_EQ(g_menu.size(), 2u);
    const t_atom *pairs = record(view)->subfindresults;
    // The results are pairs of patcher id and match count. The order of the subpatchers is not
    // fixed, so the count of 2 is used to tell whether "first" comes first; the expected texts and
    // counts below follow from that.
    const bool firstIsFirst = atom_getlong(pairs + 1) == 2;
    EXPECT_EQ(g_menu[firstIsFirst ? 0 : 1], "subpatcher first (2 matches)");
    EXPECT_EQ(g_menu[firstIsFirst ? 1 : 0], "subpatcher second (1 match)");
    // The id of the second pair sits at index 2, after the id and count of the first.
    rux::t_jpatcher *chosen = rux::jpatcher_findbyid(atom_getsym(pairs + 2));
    ASSERT_NE(chosen, nullptr);
    t_object *other = object_attr_getobj(chosen, gensym("firstview"));
    ASSERT_NE(other, nullptr) << "the chosen subpatcher is shown";
    EXPECT_EQ(record(other)->locked, 0);
    EXPECT_EQ(record(other)->findbarshown, 1);
    EXPECT_EQ(record(other)->extras->findtext, "lprobe x");
    // The opened view has taken over the search text but finds nothing until its own search runs
    // in this tick.
    main_idletick();
    // The second item was chosen: if "first" leads the list this is "second" with 1 match,
    // otherwise it is "first" with 2.
    EXPECT_EQ(record(other)->findcount, firstIsFirst ? 1 : 2);
    // Nothing chosen opens nothing more; the upper label does nothing.
    g_choose = 0;
    // The menu is offered again but answers 0, the value for no choice.
    object_method(view, gensym("findresults2clicked"), 100.0, 200.0);
    object_method(view, gensym("findresults1clicked"));
}

TEST_F(PatcherViewFind, MenuTextsAreCutAtWholeCharacters) {
    // A subpatcher whose text is long and made of two-byte characters: "subpatcher x" and 121 of
    // them fill 254 bytes, and the next would not fit whole.
    std::string name = "x";
    // 200 characters of two bytes make 400 bytes, well past the limit, so the count in brackets is
    // cut off along with the rest of the name.
    for (int i = 0; i < 200; ++i) name += "\xc3\xa9";
    std::string kept = "subpatcher x";
    for (int i = 0; i < 121; ++i) kept += "\xc3\xa9";
    const std::string inner = ruxtest::patcher_json(ruxtest::newobj_json("i1", "lprobe x", 10, 10));
    load(ruxtest::newobj_json("a", "lprobe y", 10, 10) +
         ",{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"s1\",\"text\":\"p " + name +
         "\",\"patching_rect\":[10,40,60,20],\"patcher\":" + inner +
         "}},{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"s2\",\"text\":\"p short\",\"patching_rect\":[10,80,60,20],"
         "\"patcher\":" +
         inner + "}}");
    ASSERT_NE(bar(view), nullptr);
    search("lprobe x");
    ASSERT_EQ(record(view)->subfindcount, 2);
    object_method(view, gensym("findresults2clicked"), 0.0, 0.0);
    ASSERT_EQ(g_menu.size(), 2u);
    // The order of the subpatchers is open, so the texts are sorted: "subpatcher short" comes
    // before "subpatcher x".
    std::sort(g_menu.begin(), g_menu.end());
    EXPECT_EQ(g_menu[0], "subpatcher short (1 match)");
    EXPECT_EQ(g_menu[1], kept);
}

TEST_F(PatcherViewFind, DoneClosesTheBarAndALockedViewOpensNone) {
    loadNested();
    ASSERT_NE(bar(view), nullptr);
    search("lprobe x");
    EXPECT_EQ(record(view)->findbarshown, 1);
    object_method(view, gensym("finddoneclicked"));
    EXPECT_EQ(record(view)->findbarshown, 0);
    // The lock is set on the patcher and not on the view, and it must be in place before the next
    // search is asked for.
    object_attr_setlong(patcher, gensym("locked"), 1);
    object_method(view, gensym("executefind"), const_cast<char *>("lprobe y"));
    EXPECT_EQ(record(view)->findbarshown, 0);
    // Starts at 0 so that the value checked below can only have been written by the message.
    long flags = 0;
    object_method(view, gensym("getfindflags"), &flags);
    EXPECT_EQ(flags, 0xffff);
}

}  // namespace
