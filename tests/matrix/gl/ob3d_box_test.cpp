// A 3-D object inside its patcher box: the box holds the object under a name, "bang" draws it
// through the drawing cycle (at once on the main thread, later from a scheduler poll), matrix
// output leaves the box's first outlet, and a detached box is out of the object's reach.
#include <GL/gl.h>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app/startup/main_idletick.h"
#include "common/test_atoms.h"
#include "ob3d_fixture.h"
#include "pxm_attr.h"
#include "pxm_library.h"
#include "pxm_test_util.h"
#include "pxm_wrapper.h"
#include "rux_mess.h"
#include "rux_outlet.h"
#include "rux_sched.h"

namespace {

using gltest::TestDest;
using gltest::TestOb;
using gltest::centre_pixel;
using ruxtest::F;
using ruxtest::L;
using ruxtest::S;

// Receives what leaves one outlet, one line per message.
struct Listener {
    t_object ob;
    std::vector<std::string> *got;
};

void *listener_anything(Listener *l, t_symbol *s, long ac, t_atom *av) {
    std::string line = s->name;
    for (long i = 0; i < ac; ++i) line += std::string(" ") + atom_getsym(av + i)->name;
    l->got->push_back(line);
    return nullptr;
}

t_class *listener_class() {
    static t_class *c = [] {
        t_class *k = class_new("gl2box_listener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(listener_anything), "anything", A_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

GLint depth_of(GLenum which) {
    GLint d = 0;
    glGetIntegerv(which, &d);
    return d;
}

class Ob3dBox : public pxmtest::Library {
protected:
    void SetUp() override {
        dest = gltest::new_dest(nullptr);
        ASSERT_TRUE(dest->context->ok());
        dest->context->make_current();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void TearDown() override {
        for (void *b : boxes) gltest::free_box(b);
        for (Listener *l : listeners) {
            delete l->got;
            object_free(l);
        }
        gltest::free_dest(dest);
    }

    // A box from creation arguments, its object drawing a quad into the test destination as
    // the destination's "render_ptr" would make it.
    TestOb *make(std::vector<t_atom> args) {
        box = gltest::new_box(std::move(args));
        if (!box) return nullptr;
        boxes.push_back(box);
        TestOb *x = gltest::box_ob(box);
        if (!x) return nullptr;
        x->on_draw = [](TestOb *) { gltest::draw_centre_quad(); };
        pxm_object_method(x, gensym("render_ptr"), dest);
        return x;
    }
    std::vector<std::string> &listen(long outlet) {
        auto *l = static_cast<Listener *>(object_alloc(listener_class()));
        l->got = new std::vector<std::string>;
        listeners.push_back(l);
        outlet_add(outlet_nth(box, outlet), l);
        return *l->got;
    }
    void send(const char *s, std::vector<t_atom> args = {}) {
        typedmess(static_cast<t_object *>(box), gensym(s), static_cast<long>(args.size()),
                  args.empty() ? nullptr : args.data());
    }

    TestDest *dest = nullptr;
    void *box = nullptr;
    std::vector<void *> boxes;
    std::vector<Listener *> listeners;
};

TEST_F(Ob3dBox, TheBoxHoldsItsObjectUnderAUniqueNameUntilFreed) {
    TestOb *x = make({});
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->ob3d->box, box);
    EXPECT_EQ(ob3d_outlet_get(x->ob3d), outlet_nth(box, 0));
    t_symbol *name = x->ob3d->name;
    ASSERT_NE(name, _pxm_sym_nothing);
    EXPECT_EQ(pxm_object_findregistered(name), x);

    // Renamed through the box: the box keeps the object that is now registered.
    send("name", {S("gl2box_renamed")});
    EXPECT_EQ(x->ob3d->name, gensym("gl2box_renamed"));
    EXPECT_EQ(pxm_object_findregistered(name), nullptr);
    EXPECT_EQ(pxm_object_findregistered(gensym("gl2box_renamed")), x);
    EXPECT_EQ(gltest::box_ob(box), x);

    gltest::free_box(box);
    boxes.clear();
    EXPECT_EQ(pxm_object_findregistered(gensym("gl2box_renamed")), nullptr);
}

TEST_F(Ob3dBox, ADetachedBoxIsOutOfTheObjectsReach) {
    TestOb *x = make({});
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(rux_pxm_ob3d_detach(box), PXM_ERR_NONE);
    EXPECT_EQ(x->ob3d->box, nullptr);
    EXPECT_EQ(ob3d_outlet_get(x->ob3d), nullptr);
    // A later rename must not attach the box again (it may be gone by then).
    std::vector<std::string> &out = listen(0);
    pxm_attr_setsym(x, gensym("name"), gensym("gl2box_after_detach"));
    EXPECT_EQ(pxm_object_findregistered(gensym("gl2box_after_detach")), x);
    pxm_object_notify(x, gensym("draw_chunk"), nullptr);
    EXPECT_TRUE(out.empty());
    // Detaching what is no wrapper box does nothing.
    EXPECT_EQ(rux_pxm_ob3d_detach(dest), PXM_ERR_NONE);
    EXPECT_EQ(rux_pxm_ob3d_detach(nullptr), PXM_ERR_NONE);
}

TEST_F(Ob3dBox, BangDrawsThroughTheCycleIntoTheDestination) {
    // The colour comes in as a creation argument through the box's attribute setter.
    TestOb *x = make({S("@color"), F(1), F(0), F(0), F(1)});
    ASSERT_NE(x, nullptr);
    const std::array<GLint, 2> depths = {depth_of(GL_MODELVIEW_STACK_DEPTH), depth_of(GL_PROJECTION_STACK_DEPTH)};
    send("bang");
    EXPECT_EQ(x->draws, 1);
    EXPECT_EQ(dest->setups, 1);
    EXPECT_EQ(centre_pixel(), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(depth_of(GL_MODELVIEW_STACK_DEPTH), depths[0]);
    EXPECT_EQ(depth_of(GL_PROJECTION_STACK_DEPTH), depths[1]);
    EXPECT_EQ(pxm_gl_current_ob3d_get(), nullptr);

    // "enable" 0 (also through the box) keeps "bang" from drawing.
    send("enable", {L(0)});
    send("bang");
    EXPECT_EQ(x->draws, 1);
}

TEST_F(Ob3dBox, BangFromASchedulerPollDrawsWhenTheMainThreadServesItsQueue) {
    TestOb *x = make({});
    ASSERT_NE(x, nullptr);
    rux::SchedHarness harness;
    static std::function<void()> in_poll;
    in_poll = [&] { send("bang"); };
    t_clock *c = clock_new(nullptr, [](void *) { in_poll(); });
    clock_delay(c, 0);
    harness.advance(1);
    harness.tick();
    freeobject(c);
    EXPECT_EQ(x->draws, 0) << "deferred";
    harness.tick();
    harness.tick();
    EXPECT_EQ(x->draws, 1);
    EXPECT_EQ(dest->setups, 1);
    in_poll = nullptr;
}

TEST_F(Ob3dBox, MatrixOutputLeavesTheBoxsFirstOutlet) {
    TestOb *x = make({S("@matrixoutput"), L(1)});
    ASSERT_NE(x, nullptr);
    std::vector<std::string> &out = listen(0);
    std::vector<std::string> &dump = listen(1);

    t_pxm_glchunk *c = pxm_glchunk_new(gensym("tri_grid"), 3, 4, 0);
    ASSERT_NE(c, nullptr);
    c->flags = 2 | 4;
    c->next = pxm_glchunk_new(gensym("triangles"), 3, 4, 6);
    x->data = c;
    x->on_draw = [](TestOb *ob) { pxm_ob3d_draw_chunk(ob->ob3d, static_cast<t_pxm_glchunk *>(ob->data)); };
    send("bang");
    EXPECT_EQ(dest->setups, 0) << "neither begin nor end";
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], std::string("pxm_matrix ") + c->vertex_matrix_name->name + " tri_grid ignore_normals ignore_colors");
    EXPECT_EQ(out[1], std::string("pxm_matrix ") + c->next->vertex_matrix_name->name + " " +
                          c->next->index_matrix_name->name + " triangles");
    EXPECT_TRUE(dump.empty());

    x->ob3d->chunk = nullptr;
    for (t_pxm_glchunk *k = c; k; k = k->next) {
        pxm_object_unregister(k->vertex_matrix);
        if (k->index_matrix) pxm_object_unregister(k->index_matrix);
    }
    pxm_glchunk_delete(c);
}

}  // namespace
