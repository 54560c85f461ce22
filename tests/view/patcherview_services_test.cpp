// What a patcher view does for its clients: pictures of the patcher and of a box (sizes, refused
// sizes, the view left as it was), box text editing by message with numbers kept within the
// text, canvas and screen points, command dispatch through the owner, and the forwarders.
#include "box_view_fixture.h"

#include <cmath>
#include <limits>

#include "graphics/jgraphics/jgraphics_internal.h"
#include "rux_jgraphics.h"
#include "rux_mess.h"
#include "rux_sysmem.h"
#include "view/windows/patcher_frame_component.h"

namespace {

using namespace boxviewtest;

// Sends messages to a patcher view and checks what comes back through return values, out
// parameters and attributes. The view, its box and its lock come from the shared fixture, and the
// class below adds helpers that turn a returned surface or an attribute's atoms into plain values
// and free them. Tests that change zoom, scroll or selection read the state again afterwards, to
// show what a service left alone. The dispatch test attaches a small owner object that counts the
// commands it hears, and detaches it before freeing it.
void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil(20); }

class ViewServices : public BoxViewFixture {
protected:
    // The picture's size, or (0, 0) for none; the surface is freed.
    static juce::Point<int> sizeOf(void *surface) {
        // A refused picture comes back as null, which would otherwise be dereferenced below.
        if (!surface) return {0, 0};
        auto *s = static_cast<t_jsurface *>(surface);
        // The size must be copied out before the surface is destroyed, since the image belongs to
        // it.
        const juce::Point<int> size(s->image.getWidth(), s->image.getHeight());
        jgraphics_surface_destroy(s);
        return size;
    }
    std::vector<t_object *> selection() {
        long ac = 0;
        // Starting from null and zero asks the attribute to allocate the atoms, so this function
        // has to free them. An empty selection may leave the pointer null.
        t_atom *av = nullptr;
        object_attr_getvalueof(view, gensym("selectedboxes"), &ac, &av);
        std::vector<t_object *> out;
        for (long i = 0; i < ac; ++i) out.push_back(static_cast<t_object *>(atom_getobj(av + i)));
        if (av) sysmem_freeptr(av);
        return out;
    }
};

TEST_F(ViewServices, PicturesOfTheCanvasFollowTheZoomAndRefuseBadSizes) {
    ASSERT_NE(make("boxviewprobe"), nullptr);
    t_rect r{0, 0, 200, 100};
    EXPECT_EQ(sizeOf(object_method(view, gensym("getimage"), &r)), juce::Point<int>(200, 100));
    // The second argument scales the picture and not the area: 200 by 100 canvas units at 2.0 give
    // 400 by 200 pixels.
    EXPECT_EQ(sizeOf(object_method(view, gensym("getzoomedimage"), &r, 2.0)), juce::Point<int>(400, 200));
    // The view's own zoom does not change the picture.
    object_attr_setfloat(view, gensym("zoomfactor"), 2.0);
    EXPECT_EQ(sizeOf(object_method(view, gensym("getimage"), &r)), juce::Point<int>(200, 100));
    EXPECT_DOUBLE_EQ(object_attr_getfloat(view, gensym("zoomfactor")), 2.0);
    object_attr_setfloat(view, gensym("zoomfactor"), 1.0);
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    // The first five entries spoil the zoom and keep a good rectangle. The other four keep a zoom
    // of 1 and spoil the width, the height or the origin.
    struct Bad {
        t_rect r;
        double zoom;
    } bad[] = {{{0, 0, 200, 100}, 0},      {{0, 0, 200, 100}, -1},     {{0, 0, 200, 100}, nan},
               {{0, 0, 200, 100}, inf},    {{0, 0, 200, 100}, 100},    {{0, 0, -5, 100}, 1},
               {{0, 0, nan, 100}, 1},      {{0, 0, 200, inf}, 1},      {{nan, 0, 200, 100}, 1}};
    for (Bad &b : bad)
        EXPECT_EQ(object_method(view, gensym("getzoomedimage"), &b.r, b.zoom), nullptr)
            << b.r.width << "x" << b.r.height << " at " << b.zoom;
}

TEST_F(ViewServices, APictureOfABoxLeavesSelectionZoomAndScrollAsTheyWere) {
    BoxComponent *v = make("boxviewprobe");
    ASSERT_NE(v, nullptr);
    t_atom a;
    atom_setobj(&a, box);
    object_attr_setvalueof(view, gensym("selectedboxes"), 1, &a);
    // Zoom and scroll are moved to unusual values first, so that a reset to defaults during the
    // picture would show up below.
    object_attr_setfloat(view, gensym("zoomfactor"), 1.5);
    object_method(view, gensym("scrollto"), 30.0, 20.0, 0L);
    t_rect before{};
    object_method(view, gensym("getvisiblecanvasrect"), &before);
    t_rect r{0, 0, 60, 20};
    // The box picture has four pixels per unit asked for, so 60 by 20 gives 240 by 80. The view's
    // zoom of 1.5 plays no part in it.
    EXPECT_EQ(sizeOf(object_method(view, gensym("getboximage"), box, &r)), juce::Point<int>(240, 80));
    t_rect after{};
    object_method(view, gensym("getvisiblecanvasrect"), &after);
    EXPECT_EQ(selection(), std::vector<t_object *>{&box->header});
    EXPECT_DOUBLE_EQ(object_attr_getfloat(view, gensym("zoomfactor")), 1.5);
    EXPECT_DOUBLE_EQ(after.x, before.x);
    EXPECT_DOUBLE_EQ(after.y, before.y);
    // Sizes beyond the limit, or not positive, give nothing; so does a box without a view.
    t_rect huge{0, 0, 5000, 20}, none{0, 0, 0, 20};
    EXPECT_EQ(object_method(view, gensym("getboximage"), box, &huge), nullptr);
    EXPECT_EQ(object_method(view, gensym("getboximage"), box, &none), nullptr);
    EXPECT_EQ(object_method(view, gensym("getboximage"), nullptr, &r), nullptr);
}

TEST_F(ViewServices, BoxTextIsEditedByMessageWithNumbersKeptWithinTheText) {
    BoxComponent *v = make("boxviewprobe");
    ASSERT_NE(v, nullptr);
    // Inserting text also opens the editor, so no "begineditbox" is sent first.
    object_method(view, gensym("insertboxtext"), box, const_cast<char *>("hello"));
    ASSERT_TRUE(v->isEditing());
    TextfieldTextEditor *e = v->getTextfieldComponent()->getEditor();
    EXPECT_EQ(e->getText(), "hello");
    // The start is brought into 0 to 5 before the count is applied: -7 with 3 gives 0 to 3, not an
    // empty range. A negative count runs to the end, so 2 with -1 gives 2 to 5. In the last case
    // start plus count would overflow 32 bits, and the result is still the empty range at 5.
    struct Case {
        long start, count;
        int from, to;
    } cases[] = {{2, -1, 2, 5}, {0, 2, 0, 2}, {-7, 3, 0, 3}, {3, 1000, 3, 5}, {99, 1, 5, 5}, {1, -9, 1, 5},
                 {0x7fffffffL, 0x7fffffffL, 5, 5}};
    for (const Case &c : cases) {
        object_method(view, gensym("seteditboxhighlightedregion"), c.start, c.count);
        EXPECT_EQ(e->getHighlightedRegion(), juce::Range<int>(c.from, c.to)) << c.start << " " << c.count;
    }
    // In a text of five characters -3 becomes 0, 2 stays and 80 becomes 5, the place after the
    // last character.
    for (long at : {-3L, 2L, 80L}) {
        object_method(view, gensym("seteditboxcaretposition"), at);
        EXPECT_EQ(e->getCaretPosition(), juce::jlimit(0, 5, static_cast<int>(at))) << at;
    }
    settle();
    // A non-null answer says that there was an edit to end.
    EXPECT_NE(object_method(view, gensym("endeditbox")), nullptr);
    settle();
    EXPECT_FALSE(v->isEditing());
    // By scripting name: a box given as a name is edited too.
    object_attr_setsym(box, gensym("varname"), gensym("named"));
    object_method(view, gensym("begineditbox"), gensym("named"));
    EXPECT_TRUE(pc->boxViewFor<BoxComponent>(&box->header)->isEditing());
    object_method(view, gensym("endeditbox"));
    settle();
}

TEST_F(ViewServices, CanvasAndScreenPointsGoBothWaysAtAZoom) {
    object_attr_setfloat(view, gensym("zoomfactor"), 2.0);
    object_method(view, gensym("scrollto"), 15.0, 25.0, 0L);
    int32_t sx = 0, sy = 0;
    object_method(view, gensym("canvastoscreen"), 40.0, 60.0, &sx, &sy);
    double cx = -1, cy = -1;
    object_method(view, gensym("screentocanvas"), static_cast<long>(sx), static_cast<long>(sy), &cx, &cy);
    // Screen points are whole pixels, and at zoom 2 a pixel is half a canvas unit, so the way
    // there and back may lose that much.
    EXPECT_NEAR(cx, 40.0, 0.5);
    EXPECT_NEAR(cy, 60.0, 0.5);
    // One canvas unit is two pixels.
    int32_t sx2 = 0, sy2 = 0;
    object_method(view, gensym("canvastoscreen"), 50.0, 60.0, &sx2, &sy2);
    // The two points lie 10 canvas units apart, which is 20 pixels at zoom 2. Taking the
    // difference removes the window position and the scroll.
    EXPECT_EQ(sx2 - sx, 20);
}

// An owner that takes "selectall" with the answer it is set to, and says it draws the resizer.
struct t_cmdowner {
    // The object header has to be the first field, because the code casts between t_cmdowner and
    // t_object.
    t_object ob;
    long answer;
    long heard;
};
// The static runs the registration on the first call, and later calls return the same class.
t_class *cmdowner_class() {
    static t_class *c = [] {
        t_class *k = class_new("vstest_cmdowner", nullptr, nullptr, sizeof(t_cmdowner), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_cmdowner *x, t_symbol *, long, t_atom *, t_atom *rv) -> void * {
                            ++x->heard;
                            // The result travels in the return atom, as the method is registered
                            // with A_GIMMEBACK, and the C return value stays null.
                            atom_setlong(rv, x->answer);
                            return nullptr;
                        }),
                        "selectall", A_GIMMEBACK, 0);
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_cmdowner *x) -> void * {
                            ++x->heard;
                            return reinterpret_cast<void *>(7L);
                        }),
                        "drawsresizer", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST_F(ViewServices, CommandsReachTheOwnerFirstThenTheClass) {
    ASSERT_NE(make("boxviewprobe"), nullptr);
    lock(false);
    // The class was made without a constructor, so the object is allocated directly instead of
    // being created by name.
    auto *owner = static_cast<t_cmdowner *>(object_alloc(cmdowner_class()));
    ASSERT_NE(owner, nullptr);
    object_attr_setobj(view, gensym("owner"), &owner->ob);
    rux::t_patcherview *x = rux::patcherview_cast(view);
    ASSERT_EQ(x->owner, &owner->ob);
    t_atom rv;
    // The owner answers non-zero: it stops there and nothing is selected.
    owner->answer = 5;
    // The owner's 5 comes back as the dispatch result itself, cast to a pointer.
    EXPECT_EQ(rux::patcherview_dispatchcommand(x, gensym("selectall"), 0, nullptr, &rv), reinterpret_cast<void *>(5L));
    EXPECT_EQ(owner->heard, 1);
    EXPECT_TRUE(selection().empty());
    // The owner answers 0: the class's command runs.
    owner->answer = 0;
    rux::patcherview_dispatchcommand(x, gensym("selectall"), 0, nullptr, &rv);
    EXPECT_EQ(owner->heard, 2);
    EXPECT_EQ(selection().size(), 1u);
    // Neither has it: 0.
    EXPECT_EQ(rux::patcherview_dispatchcommand(x, gensym("no_such_command"), 0, nullptr, &rv), nullptr);
    // By message: "command" names the command in its first atom; the command's own name and any
    // other message go through the same dispatch.
    object_attr_setvalueof(view, gensym("selectedboxes"), 0, nullptr);
    owner->answer = 1;
    t_atom named;
    atom_setsym(&named, gensym("selectall"));
    typedmess(view, gensym("command"), 1, &named);
    typedmess(view, gensym("selectall"), 0, nullptr);
    // Two calls were counted before, and the two messages add one each.
    EXPECT_EQ(owner->heard, 4);
    EXPECT_TRUE(selection().empty());
    typedmess(view, gensym("no_such_message_for_views"), 0, nullptr);
    EXPECT_EQ(object_method(view, gensym("ownerdrawsresizer")), reinterpret_cast<void *>(7L));
    // The view must let go of the owner before it is freed at the end of the test.
    object_attr_setobj(view, gensym("owner"), nullptr);
    typedmess(view, gensym("command"), 1, &named);
    EXPECT_EQ(selection().size(), 1u) << "without an owner the class's command runs";
    EXPECT_EQ(object_method(view, gensym("ownerdrawsresizer")), nullptr);
    freeobject(&owner->ob);
}

TEST_F(ViewServices, ContainedComponentsAndTheDoNothingSelectors) {
    make("boxviewprobe");
    // Starts from a non-null marker, so that null afterwards proves the method wrote its answer.
    juce::Component *found = reinterpret_cast<juce::Component *>(1);
    object_method(view, gensym("getcontainedcomponent"), box, &found);
    EXPECT_EQ(found, nullptr);
    auto *inner = new juce::Component;
    object_method(view, gensym("setcontainedcomponent"), box, inner);
    object_method(view, gensym("getcontainedcomponent"), box, &found);
    EXPECT_EQ(found, inner);
    // These selectors are looked up and not called: the check is that the view's class answers to
    // them.
    for (const char *s : {"saveboxprototype", "listprototypes", "listboxprototype", "applyboxprototype",
                          "listboxcontextitems", "boxcontextitems"})
        EXPECT_NE(zgetfn(view, gensym(s)), nullptr) << s;
    void *handle = reinterpret_cast<void *>(1);
    object_method(view, gensym("nativewindow"), &handle);
    EXPECT_EQ(handle, nullptr) << "no window peer without a display";
}

}  // namespace
