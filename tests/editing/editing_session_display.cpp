// A user's session with a copy of the sample patcher, through the window's keys and mouse: unlock
// it, make a box where the mouse is and type its text, connect it, undo and redo the cord, copy
// everything and paste it, duplicate the copy and delete the duplicate, save, close and open it
// again. The file holds exactly the edits, and the window opens where it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "editing/patcher_windows.h"  // first: the JSON reader goes before the X headers
#include "common/toolkit_environment.h"
#include "editing/box_texts.h"
#include "editing/editing_fixture.h"
#include "patcher/cords/jpatchline.h"

namespace {

using namespace editingtest;

struct BoxSeen {
    std::string text;
    double x, y;
    bool operator<(const BoxSeen &o) const { return std::tie(text, x, y) < std::tie(o.text, o.x, o.y); }
    bool operator==(const BoxSeen &o) const { return text == o.text && x == o.x && y == o.y; }
};

std::vector<BoxSeen> boxes_of(rux::t_jpatcher *p) {
    std::vector<BoxSeen> out;
    for (long i = 0; i < linklist_getsize(p->boxes); ++i) {
        auto *b = static_cast<t_jbox *>(linklist_getindex(p->boxes, i));
        out.push_back({text_of(b), b->patching_rect.x, b->patching_rect.y});
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The cords as (source text, source y, destination text, destination y).
std::vector<std::tuple<std::string, double, std::string, double>> cords_of(rux::t_jpatcher *p) {
    std::vector<std::tuple<std::string, double, std::string, double>> out;
    for (long i = 0; i < linklist_getsize(p->lines); ++i) {
        auto *l = static_cast<rux::t_jpatchline *>(linklist_getindex(p->lines, i));
        out.emplace_back(text_of(l->box1), l->box1->patching_rect.y, text_of(l->box2), l->box2->patching_rect.y);
    }
    std::sort(out.begin(), out.end());
    return out;
}

juce::KeyPress ctrl(int key, bool shift = false) {
    return juce::KeyPress(key, juce::ModifierKeys::ctrlModifier | (shift ? juce::ModifierKeys::shiftModifier : 0), 0);
}

TEST(EditingSession, ACopyOfTheSamplePatcherIsEditedSavedAndOpenedAgain) {
    load_interface();
    boxcomponent_install(nullptr);  // the program's box views (tests of others put stand-ins in)
    QuitUndone undone;
    PrivateClipboard clipboard;
    Folder folder;
    // The copy's window stands where the windows of other test programs on the display seldom do:
    // the drag below goes through the server, which hands a press to the uppermost window.
    std::string text = read_file(RUX_EXAMPLES_DIR "/hello.ruxpat");
    for (const std::string key : {"\"rect\" : [ 100.0, 100.0,", "\"defrect\" : [ 100.0, 100.0,"}) {
        const size_t at = text.find(key);
        ASSERT_NE(at, std::string::npos) << key;
        text.replace(at, key.size(), key.substr(0, key.find('[') + 2) + "820.0, 600.0,");
    }
    const std::string file = folder.write("hello.ruxpat", text);
    juce::Rectangle<int> placed;
    std::vector<BoxSeen> boxes;
    std::vector<std::tuple<std::string, double, std::string, double>> cords;
    {
        Document d(file);
        ASSERT_TRUE(d.ready());
        const std::vector<BoxSeen> original = boxes_of(d.p);
        ASSERT_EQ(original.size(), 4u);
        EXPECT_EQ(d.attr("locked"), 1) << "a file opens locked";

        d.press(ctrl('e'));
        ASSERT_EQ(d.attr("locked"), 0);
        // A box where the mouse rests, its text typed, then a click on the empty canvas.
        d.mouse(200, 120, {});  // the pointer rests there
        d.press(ctrl('1'));
        ASSERT_EQ(d.boxes(), 5);
        ASSERT_NE(d.canvas->getEditBox(), nullptr);
        d.type("+ 1");
        d.click(330, 250);
        t_jbox *plus = find_box(d.p, "+ 1");
        ASSERT_NE(plus, nullptr);
        EXPECT_EQ(plus->patching_rect.x, 200);
        EXPECT_EQ(plus->patching_rect.y, 120);
        // Its outlet to the inlet of "print".
        t_jbox *print = find_box(d.p, "print");
        ASSERT_NE(print, nullptr);
        t_rect out{}, in{};
        jbox_getiorect(plus, d.view, 0, 1, &out, nullptr);
        jbox_getiorect(print, d.view, 0, 0, &in, nullptr);
        d.serverDrag(plus->patching_rect.x + out.x + out.width / 2, plus->patching_rect.y + out.y + out.height / 2,
                     print->patching_rect.x + in.x + in.width / 2, print->patching_rect.y + in.y + in.height / 2);
        ASSERT_EQ(d.cords(), 4);
        d.press(ctrl('z'));
        EXPECT_EQ(d.cords(), 3) << "undone";
        d.press(ctrl('z', true));
        EXPECT_EQ(d.cords(), 4) << "redone";

        d.press(ctrl('a'));
        EXPECT_EQ(d.selected(), 5);
        d.press(ctrl('c'));
        d.press(ctrl('v'));
        ASSERT_EQ(d.boxes(), 10);
        EXPECT_EQ(d.cords(), 8);
        d.press(ctrl('d'));
        EXPECT_EQ(d.boxes(), 15);
        d.press(juce::KeyPress(juce::KeyPress::deleteKey));
        EXPECT_EQ(d.boxes(), 10) << "the duplicates went";

        // The copies stand 15 below and right of the boxes they copy.
        std::vector<BoxSeen> expected = original;
        expected.push_back({"+ 1", 200, 120});
        for (size_t i = 0, n = expected.size(); i < n; ++i)
            expected.push_back({expected[i].text, expected[i].x + 15, expected[i].y + 15});
        std::sort(expected.begin(), expected.end());
        boxes = boxes_of(d.p);
        EXPECT_EQ(boxes, expected);
        cords = cords_of(d.p);

        d.press(ctrl('s'));
        EXPECT_FALSE(d.dirty());
        placed = d.window->getBounds();
        d.press(ctrl('w'));
        EXPECT_FALSE(d.alive()) << "saved, it closes without a question";
    }
    Document again(file);
    ASSERT_TRUE(again.ready());
    EXPECT_EQ(boxes_of(again.p), boxes);
    EXPECT_EQ(cords_of(again.p), cords);
    EXPECT_EQ(again.window->getBounds(), placed) << "the window opens where it was";
}

}  // namespace
