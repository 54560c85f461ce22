// A cord is drawn by dragging from an outlet to an inlet: a click on an outlet alone, with an inlet
// near enough to be found below it, joins nothing and leaves nothing to undo; the same outlet
// dragged to that inlet joins them in one step. The pointer and its button are the server's.
#include <gtest/gtest.h>

#include <string>

#include "common/display_wait.h"
#include "common/server_pointer.h"
#include "editing/editing_fixture.h"

namespace {

using namespace editingtest;

// Two boxes one above the other, unjoined: the inlet of "print" lies 20 units below the outlet of
// "int 5". The window stands where the windows of other test programs seldom do, since the server
// hands a press to the uppermost window.
std::string two_boxes() {
    return R"({"patcher":{"fileversion":1,"rect":[820.0,600.0,300.0,220.0],"defrect":[820.0,600.0,300.0,220.0],)"
           R"("locked":0,"boxes":[)"
           R"({"box":{"ruxclass":"newobj","text":"int 5","id":"obj-1","numinlets":2,"numoutlets":1,)"
           R"("patching_rect":[60.0,60.0,50.0,20.0]}},)"
           R"({"box":{"ruxclass":"newobj","text":"print","id":"obj-2","numinlets":1,"numoutlets":0,)"
           R"("patching_rect":[60.0,100.0,40.0,20.0]}}],"lines":[]}})";
}

// The middle of a box's inlet or outlet, in patcher coordinates.
juce::Point<double> io_middle(const Document &d, t_jbox *box, bool outlet) {
    t_rect r{};
    jbox_getiorect(box, d.view, 0, outlet ? 1 : 0, &r, nullptr);
    return {box->patching_rect.x + r.x + r.width / 2, box->patching_rect.y + r.y + r.height / 2};
}

TEST(OutletClick, AClickOnAnOutletMakesNoCordADragToAnInletDoes) {
    load_interface();
    boxcomponent_install(nullptr);  // the program's box views (tests of others put stand-ins in)
    ruxtest::ServerPointer pointer;
    if (!pointer.ready()) GTEST_SKIP() << "no test extension";
    QuitUndone undone;
    Folder folder;
    Document d(folder.write("two.ruxpat", two_boxes()));
    ASSERT_TRUE(d.ready());
    ASSERT_EQ(d.attr("locked"), 0);
    ASSERT_EQ(d.boxes(), 2);
    t_jbox *from = rux::jpatcher_boxwithid(d.p, gensym("obj-1")), *to = rux::jpatcher_boxwithid(d.p, gensym("obj-2"));
    ASSERT_TRUE(from && to);
    ASSERT_FALSE(d.choose("Undo", false).enabled) << "nothing to undo in a file just opened";

    XRaiseWindow(pointer.connection(), static_cast<::Window>(d.window->nativeId()));
    XSync(pointer.connection(), False);
    auto screen = [&](juce::Point<double> p) {
        return d.canvas->getWorld()->localPointToGlobal(d.canvas->patcherToWorld(p.x, p.y));
    };
    const juce::Point<int> outlet = screen(io_middle(d, from, true));
    const juce::Point<int> inlet = screen(io_middle(d, to, false));

    // Pressed and let go on the outlet, without moving.
    pointer.move(outlet.x, outlet.y);
    ruxtest::display_catch_up();
    pointer.press(true);
    pointer.press(false);
    ruxtest::display_catch_up();
    EXPECT_EQ(d.cords(), 0) << "a click joins nothing";
    const Shown undo = d.choose("Undo", false);
    EXPECT_FALSE(undo.enabled) << undo.text;
    EXPECT_FALSE(d.dirty());

    // Dragged from the outlet to the inlet: one cord, one step to undo.
    pointer.press(true);
    for (int i = 1; i <= 8; ++i) {
        pointer.move(outlet.x + (inlet.x - outlet.x) * i / 8, outlet.y + (inlet.y - outlet.y) * i / 8);
        ruxtest::display_catch_up();
    }
    pointer.press(false);
    ASSERT_TRUE(ruxtest::display_until([&] { return d.cords() == 1; })) << "a drag joins the boxes";
    EXPECT_EQ(d.choose("Undo", false).text, "Undo connect");
    d.press(juce::KeyPress('z', juce::ModifierKeys::ctrlModifier, 0));
    EXPECT_EQ(d.cords(), 0);
    EXPECT_FALSE(d.choose("Undo", false).enabled) << "the drag was the only step";
}

}  // namespace
