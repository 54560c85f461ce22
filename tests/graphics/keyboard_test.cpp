// Key codes and modifier bits between the toolkit and the program, cursors of box components,
// and what the pointer and display queries answer without a display.
#include "graphics/graphics_test_util.h"
#include "graphics/input/jkeyboard.h"
#include "graphics/test_view.h"
#include "rux_jkeyboard.h"
#include "rux_jmonitor.h"
#include "rux_jmouse.h"

namespace {

using gtest_graphics::obj;
using juce::KeyPress;

// Letters lose their case on the way in: 'A' and 'a' both become 97, the code of the small letter.
// Digits and punctuation keep their character code, while named keys get negative codes, which
// cannot collide with a character.
TEST(Keys, FromToolkitCodes) {
    const struct {
        int toolkit;
        long program;
    } cases[] = {{'A', 97},
                 {'a', 97},
                 {'Z', 122},
                 {'1', '1'},
                 {'[', '['},
                 {KeyPress::spaceKey, -2},
                 {KeyPress::escapeKey, -3},
                 {KeyPress::returnKey, -4},
                 {KeyPress::tabKey, -5},
                 {KeyPress::deleteKey, -6},
                 {KeyPress::backspaceKey, -7},
                 {KeyPress::insertKey, -8},
                 {KeyPress::upKey, -9},
                 {KeyPress::rightKey, -12},
                 {KeyPress::endKey, -16},
                 {KeyPress::F1Key, -17},
                 {KeyPress::F16Key, -32},
                 {KeyPress::numberPad0, -33},
                 {KeyPress::numberPad9, -42},
                 {KeyPress::numberPadEquals, -49},
                 {KeyPress::playKey, -51},
                 {KeyPress::rewindKey, -54}};
    for (const auto &k : cases) EXPECT_EQ(jkeyboard_keycode_from_toolkit(k.toolkit), k.program) << k.toolkit;
}

TEST(Keys, ToToolkitCodes) {
    // The way back folds nothing: 65 stays 65 and 97 stays 97. Codes -50 and -6 share the
    // toolkit's delete key.
    const struct {
        long program;
        int toolkit;
    } cases[] = {{-50, KeyPress::deleteKey}, {-6, KeyPress::deleteKey}, {65, 65},  {97, 97},
                 {-17, KeyPress::F1Key},     {-47, KeyPress::numberPadSeparator}, {-53, KeyPress::fastForwardKey}};
    for (const auto &k : cases) EXPECT_EQ(jkeyboard_keycode_to_toolkit(k.program), k.toolkit) << k.program;
    // Every named key goes there and back.
    for (long code = -54; code <= -2; ++code) {
        // -50 cannot make the round trip: it becomes the delete key, which comes back as -6. The
        // other codes in the range each need a toolkit key of their own, or two of them would come
        // back as the same number.
        if (code == -50) continue;
        EXPECT_EQ(jkeyboard_keycode_from_toolkit(jkeyboard_keycode_to_toolkit(code)), code) << code;
    }
}

TEST(Keys, ModifierBits) {
    using M = juce::ModifierKeys;
    // A toolkit flag may set more than one program bit, so the values are compared whole. Control
    // alone gives 5, which is 4 + 1, and the right button with shift gives 162, which is 128 + 32
    // + 2.
    const struct {
        int toolkit;
        long program;
    } cases[] = {{M::rightButtonModifier | M::shiftModifier, 162},
                 {M::ctrlModifier, 5},
                 {M::altModifier, 8},
                 {M::leftButtonModifier, 16},
                 {M::middleButtonModifier, 64},
                 {kToolkitCapsLock, 256},
                 {0, 0}};
    for (const auto &k : cases) EXPECT_EQ(jkeyboard_convertmodifiers(k.toolkit), k.program) << k.toolkit;
}

TEST(Keys, TypedCharacters) {
    using M = juce::ModifierKeys;
    // With control held, a letter or bracket becomes its control character: 'C' is 67 and 67 - 64
    // = 3, 'c' is 99 and 99 - 96 = 3, '[' is 91 and 91 - 64 = 27. Without control, 'c' passes as
    // it is. F13 has no character and gives 0.
    const struct {
        KeyPress key;
        long character;
    } cases[] = {{KeyPress('C', M(M::ctrlModifier), 'c'), 3},
                 {KeyPress('c', M(M::ctrlModifier), 'c'), 3},
                 {KeyPress('[', M(M::ctrlModifier), '['), 27},
                 {KeyPress('c', M(), 'c'), 'c'},
                 {KeyPress(KeyPress::pageUpKey), 11},
                 {KeyPress(KeyPress::pageDownKey), 12},
                 {KeyPress(KeyPress::endKey), 4},
                 {KeyPress(KeyPress::homeKey), 1},
                 {KeyPress(KeyPress::leftKey), 28},
                 {KeyPress(KeyPress::upKey), 30},
                 {KeyPress(KeyPress::rightKey), 29},
                 {KeyPress(KeyPress::downKey), 31},
                 {KeyPress(KeyPress::deleteKey), 127},
                 {KeyPress(KeyPress::F12Key), 16},
                 {KeyPress(KeyPress::F13Key), 0}};
    for (const auto &k : cases)
        EXPECT_EQ(jkeyboard_textchar_from_keypress(k.key), k.character) << k.key.getKeyCode();
}

TEST(Cursor, StandardTypesAndOthers) {
    auto *view = gtest_graphics::testview_new();
    auto *box = gtest_graphics::testbox_new();
    // The view is handed the address of this local, filed under the box's object, so the component
    // must outlive the calls below.
    juce::Component component;
    (*view->components)[obj(box)] = &component;
    // The cases share one component, so their order matters. Type 3 sets the I-beam just before -1
    // is tried; if -1 were ignored instead of falling back to the normal cursor, the I-beam would
    // still be there.
    const struct {
        int type;
        juce::MouseCursor::StandardCursorType cursor;
    } cases[] = {{0, juce::MouseCursor::NoCursor},
                 {2, juce::MouseCursor::WaitCursor},
                 {18, juce::MouseCursor::BottomRightCornerResizeCursor},
                 {25, juce::MouseCursor::NormalCursor},
                 {3, juce::MouseCursor::IBeamCursor},
                 {-1, juce::MouseCursor::NormalCursor}};
    for (const auto &k : cases) {
        jmouse_setcursor(obj(view), obj(box), static_cast<t_jmouse_cursortype>(k.type));
        EXPECT_EQ(component.getMouseCursor(), juce::MouseCursor(k.cursor)) << k.type;
    }
    object_free(box);
    object_free(view);
}

// Without a view the cursor goes to the box's component in every view of its patcher.
TEST(Cursor, WithoutAViewEveryViewOfThePatcher) {
    auto *patcher = static_cast<gtest_graphics::t_testpatcher *>(object_alloc(gtest_graphics::testpatcher_class()));
    auto *first = gtest_graphics::testview_new(), *second = gtest_graphics::testview_new();
    auto *box = gtest_graphics::testbox_new();
    // These three links are the route a call without a view has to follow: from the box to its
    // patcher, to the first view, and on to the next one. Without the last link the second
    // component would keep its default cursor.
    box->patcher = obj(patcher);
    patcher->firstview = obj(first);
    first->nextview = obj(second);
    juce::Component a, b;
    (*first->components)[obj(box)] = &a;
    (*second->components)[obj(box)] = &b;
    jmouse_setcursor(nullptr, obj(box), JMOUSE_CURSOR_CROSSHAIR);
    EXPECT_EQ(a.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::CrosshairCursor));
    EXPECT_EQ(b.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::CrosshairCursor));
    // With neither view nor box there is nothing to set; the crosshair still found on b below
    // shows that the call changed nothing there.
    jmouse_setcursor(nullptr, nullptr, JMOUSE_CURSOR_WAIT);
    t_jsurface *picture = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 8, 8);
    // Naming a view limits the change to that view's component: a gets the picture, with its hot
    // spot at (2, 3), and b keeps the crosshair.
    jmouse_setcursor_surface(obj(first), obj(box), picture, 2, 3);
    EXPECT_NE(a.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::CrosshairCursor));
    EXPECT_EQ(b.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::CrosshairCursor));
    jgraphics_surface_destroy(picture);
    object_free(box);
    object_free(first);
    object_free(second);
    object_free(patcher);
}

TEST(NoDisplay, NoDisplaysAndThePointerReadsZero) {
    EXPECT_EQ(jmonitor_getnumdisplays(), 0);
    // Rectangles and coordinates start out non-zero, so a zero afterwards must have been written
    // by the call.
    t_rect r{1, 1, 1, 1};
    jmonitor_getdisplayrect(0, 0, &r);
    EXPECT_EQ(r.width, 0);
    EXPECT_EQ(r.x, 0);
    r = t_rect{1, 1, 1, 1};
    jmonitor_getdisplayrect_foralldisplays(1, &r);
    EXPECT_EQ(r.height, 0);
    int32_t x = 5, y = 5;
    jmouse_getposition_global(&x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // Moving the pointer has no result to check here; the call just has to return.
    jmouse_setposition_global(10, 10);
    EXPECT_EQ(jkeyboard_getcurrentmodifiers(), 0);
}

}  // namespace
