// The 3-D record, its attributes and special setters, and destination client lists.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "ob3d_fixture.h"
#include "pxm_attr.h"
#include "pxm_library.h"
#include "rux_attr.h"
#include "rux_sysmem.h"

namespace {

using gltest::client_list;
using gltest::free_ob;
using gltest::new_ob;
using gltest::TestOb;

// Drives 3-D objects through their attributes and messages, then checks the record behind each
// one, the registered names and the client lists that destination symbols carry. A typical test
// creates objects with new_ob, sets attributes by symbol, and reads the result back through the
// attribute calls or straight from the record. A list appears when the first object joins a
// destination name and goes when the last one leaves, so tests free their objects before they look
// for an absent list. The class itself adds just a suite name to the library fixture.
class Ob3d : public pxmtest::Library {};

// Reads into a buffer of max values and then shrinks it to the count the getter returns, so
// comparing whole vectors checks both the number of values and the values.
std::vector<float> floats(void *x, const char *attr, long max = 16) {
    std::vector<float> v(static_cast<size_t>(max));
    v.resize(static_cast<size_t>(pxm_attr_getfloat_array(x, gensym(attr), max, v.data())));
    return v;
}

TEST_F(Ob3d, NewRecordHoldsTheDefaults) {
    TestOb *x = new_ob();
    t_pxm_ob3d *r = pxm_ob3d_get(x);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->pxmob, x);
    EXPECT_EQ(ob3d_pxmob_get(r), x);
    EXPECT_EQ(ob3d_enable_get(r), 1);
    EXPECT_EQ(floats(x, "color"), (std::vector<float>{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(floats(x, "scale"), (std::vector<float>{1, 1, 1}));
    EXPECT_EQ(floats(x, "fog_params"), (std::vector<float>{0.5f, 0.5f, 0.5f, 0, 1, 1, 100}));
    EXPECT_EQ(floats(x, "mat_emission"), (std::vector<float>{0, 0, 0, 1}));
    t_atom_long blend[2];
    ASSERT_EQ(pxm_attr_getlong_array(x, gensym("blend_mode"), 2, blend), 2);
    EXPECT_EQ(blend[0], 6);
    EXPECT_EQ(blend[1], 7);
    EXPECT_EQ(pxm_attr_getlong(x, gensym("depth_enable")), 1);
    EXPECT_EQ(pxm_attr_getfloat(x, gensym("shininess")), 10);
    EXPECT_EQ(r->lens_angle, 45);
    EXPECT_EQ(r->camera[2], 2);
    EXPECT_EQ(r->reserved, -1);
    EXPECT_EQ(r->shader, _pxm_sym_nothing);
    EXPECT_EQ(r->dest_name, _pxm_sym_nothing);
    EXPECT_EQ(ob3d_auto_get(r), 1);
    EXPECT_EQ(ob3d_ui_get(r), 0);  // the class has no "ob3d_ui"
    // Both start at 0, so the 1 x 1 below has to come from the call.
    long w = 0, h = 0;
    ob3d_dest_dim_get(r, &w, &h);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);
    // Null records read as 0.
    EXPECT_EQ(ob3d_enable_get(nullptr), 0);
    // w still holds 1 from the call above, so reading 0 shows that a null record writes its
    // outputs. The null height pointer must be accepted too.
    ob3d_dest_dim_get(nullptr, &w, nullptr);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(pxm_ob3d_get(nullptr), nullptr);
    free_ob(x);
}

TEST_F(Ob3d, CameraGroupOnlyWithItsFlag) {
    TestOb *cam = new_ob(true), *plain = new_ob(false);
    // Each name of the camera group has to be found on the flagged class and be absent from the
    // plain one.
    for (const char *a : {"camera", "lookat", "up", "lens_angle", "near_clip", "far_clip", "ortho"}) {
        EXPECT_NE(pxm_object_attr_get(cam, gensym(a)), nullptr) << a;
        EXPECT_EQ(pxm_object_attr_get(plain, gensym(a)), nullptr) << a;
    }
    // A control: lookup on the plain object does work, so the nulls above mean absent attributes.
    EXPECT_NE(pxm_object_attr_get(plain, gensym("rotate")), nullptr);
    free_ob(cam);
    free_ob(plain);
}

// Reads a property of an attribute from the class, as strings. The call starts with a count of 0
// and a null pointer, so the values come back in allocated memory that is released here with
// sysmem_freeptr. An error gives an empty vector, just as a property without values does.
std::vector<std::string> property(TestOb *x, const char *attr, const char *key) {
    long ac = 0;
    t_atom *av = nullptr;
    std::vector<std::string> out;
    if (class_attr_attr_getvalueof(pxm_object_class(x), gensym(attr), gensym(key), &ac, &av) != 0) return out;
    for (long i = 0; i < ac; ++i) out.push_back(atom_getsym(av + i)->name);
    if (av) sysmem_freeptr(av);
    return out;
}

TEST_F(Ob3d, AttributesDescribeThemselves) {
    TestOb *x = new_ob(true);
    EXPECT_EQ(property(x, "cull_face", "enumvals"), (std::vector<std::string>{"Off", "Back", "Front"}));
    const auto labels = property(x, "transform_reset", "enumvals");
    // Stops the test before index 4 is read from a shorter vector.
    ASSERT_EQ(labels.size(), 5u);
    EXPECT_EQ(labels[4], "Perspective (Normalize Both Axes)");
    EXPECT_EQ(property(x, "ortho", "style"), (std::vector<std::string>{"enumindex"}));
    EXPECT_EQ(property(x, "enable", "style"), (std::vector<std::string>{"onoff"}));
    EXPECT_EQ(property(x, "color", "style"), (std::vector<std::string>{"rgba"}));
    EXPECT_EQ(property(x, "position", "category"), (std::vector<std::string>{"OB3D"}));
    // An empty result covers both a missing category and a failed lookup; the "position" check
    // above shows that the lookup works for this class.
    EXPECT_TRUE(property(x, "camera", "category").empty());
    EXPECT_TRUE(property(x, "lens_angle", "category").empty());
    free_ob(x);
}

TEST_F(Ob3d, SpecialSetters) {
    TestOb *x = new_ob(true);
    // A single value is spread over all three axes, while three values are stored as given.
    const float two = 2;
    pxm_attr_setfloat_array(x, gensym("scale"), 1, &two);
    EXPECT_EQ(floats(x, "scale"), (std::vector<float>{2, 2, 2}));
    const float three[3] = {1, 2, 3};
    pxm_attr_setfloat_array(x, gensym("scale"), 3, three);
    EXPECT_EQ(floats(x, "scale"), (std::vector<float>{1, 2, 3}));

    // Angles closer to zero than 0.01 are moved out to 0.01 with their sign kept, and zero counts
    // as positive: -0.001 becomes -0.01, 0.005 becomes 0.01. Larger angles such as -20 pass
    // unchanged.
    const struct {
        float in, out;
    } lens[] = {{0, 0.01f}, {-0.001f, -0.01f}, {0.005f, 0.01f}, {30, 30}, {-20, -20}};
    for (const auto &c : lens) {
        pxm_attr_setfloat(x, gensym("lens_angle"), c.in);
        EXPECT_EQ(pxm_attr_getfloat(x, gensym("lens_angle")), c.out) << c.in;
    }

    // Values above the upper limit are clamped, not refused: 300 is stored as 255.
    pxm_attr_setfloat(x, gensym("shininess"), 300);
    EXPECT_EQ(pxm_attr_getfloat(x, gensym("shininess")), 255);
    free_ob(x);
}

TEST_F(Ob3d, RotateXyzStoresAxisAngleAndReadsBack) {
    TestOb *x = new_ob();
    // A quarter turn about z is stored as an angle followed by its axis, that is 90, 0, 0, 1.
    const float xyz[3] = {0, 0, 90};
    pxm_attr_setfloat_array(x, gensym("rotatexyz"), 3, xyz);
    const auto rot = floats(x, "rotate");
    ASSERT_EQ(rot.size(), 4u);
    // The conversion may round, so the angle in degrees gets a wider tolerance than the unit axis.
    EXPECT_NEAR(rot[0], 90, 1e-4);
    EXPECT_NEAR(rot[1], 0, 1e-6);
    EXPECT_NEAR(rot[2], 0, 1e-6);
    EXPECT_NEAR(rot[3], 1, 1e-6);
    // Reading the attribute turns the stored axis and angle back into three angles.
    const auto back = floats(x, "rotatexyz");
    ASSERT_EQ(back.size(), 3u);
    EXPECT_NEAR(back[0], 0, 1e-4);
    EXPECT_NEAR(back[1], 0, 1e-4);
    EXPECT_NEAR(back[2], 90, 1e-4);

    // A caller's buffer of one atom receives one value and nothing beyond it.
    t_atom buffer[2];
    // A sentinel behind the one atom that the getter may fill.
    atom_setsym(buffer + 1, gensym("untouched"));
    // A count of 1 with a non-null pointer offers the getter room for one atom, although the
    // attribute has three values.
    long ac = 1;
    t_atom *av = buffer;
    t_object *attr = pxm_object_attr_get(x, gensym("rotatexyz"));
    ASSERT_NE(attr, nullptr);
    object_method(attr, gensym("get"), x, &ac, &av);
    EXPECT_EQ(ac, 1);
    EXPECT_EQ(atom_getsym(buffer + 1), gensym("untouched"));
    free_ob(x);
}

TEST_F(Ob3d, TextureChangesOfKindRebuildGeometry) {
    TestOb *x = new_ob();
    // The rebuild figures are running totals, so the steps depend on their order. Swapping one
    // name for another leaves the total at 1; changing to "none", or changing the count, adds one.
    const struct {
        std::vector<const char *> names;
        int rebuilds;
    } steps[] = {
        {{"tex_a"}, 1},         // count 0 -> 1
        {{"tex_b"}, 1},         // same count, still a name
        {{"none"}, 2},          // no longer a name
        {{"none", "tex_c"}, 3}, // count 1 -> 2
    };
    for (const auto &s : steps) {
        std::vector<t_symbol *> syms;
        for (const char *n : s.names) syms.push_back(gensym(n));
        pxm_attr_setsym_array(x, gensym("texture"), static_cast<long>(syms.size()), syms.data());
        EXPECT_EQ(x->rebuilds, s.rebuilds) << s.names[0];
    }
    // The count includes the "none" entry of the last step.
    EXPECT_EQ(x->ob3d->texturecount, 2);
    free_ob(x);
}

TEST_F(Ob3d, TextureMessageSetsTheTextureAttribute) {
    TestOb *x = new_ob();
    t_atom names[2];
    atom_setsym(names, gensym("gl2_t0"));
    atom_setsym(names + 1, gensym("gl2_t1"));
    // Both names arrive in one message, so the count goes from 0 to 2 in one change and the
    // geometry is rebuilt once, not once per name.
    pxm_object_method_typed(x, gensym("pxm_gl_texture"), 2, names, nullptr);
    EXPECT_EQ(x->ob3d->texturecount, 2);
    EXPECT_EQ(x->ob3d->texture[1], gensym("gl2_t1"));
    EXPECT_EQ(x->rebuilds, 1);
    free_ob(x);
}

TEST_F(Ob3d, TakenNameIsRefusedAndTheOldNameKept) {
    TestOb *a = new_ob(), *b = new_ob();
    EXPECT_EQ(pxm_attr_setsym(a, gensym("name"), gensym("gl2_first")), PXM_ERR_NONE);
    EXPECT_EQ(pxm_object_findregistered(gensym("gl2_first")), a);
    EXPECT_EQ(pxm_attr_setsym(b, gensym("name"), gensym("gl2_second")), PXM_ERR_NONE);
    // The lambda stores the setter's result here because posts_of returns the posted lines.
    t_pxm_result result = 0;
    const auto lines = pxmtest::posts_of([&] { result = pxm_attr_setsym(b, gensym("name"), gensym("gl2_first")); });
    EXPECT_NE(result, PXM_ERR_NONE);
    // Guards lines.back() below against an empty vector.
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("name gl2_first already in use. ob3d does not allow multiple bindings"),
              std::string::npos);
    // Both the attribute and the registration must survive the refusal, so the old name may not be
    // given up before the new one is accepted.
    EXPECT_EQ(pxm_attr_getsym(b, gensym("name")), gensym("gl2_second"));
    EXPECT_EQ(pxm_object_findregistered(gensym("gl2_second")), b);
    // Renaming moves the registration.
    EXPECT_EQ(pxm_attr_setsym(a, gensym("name"), gensym("gl2_third")), PXM_ERR_NONE);
    EXPECT_EQ(pxm_object_findregistered(gensym("gl2_first")), nullptr);
    EXPECT_EQ(pxm_object_findregistered(gensym("gl2_third")), a);
    free_ob(a);
    free_ob(b);
}

TEST_F(Ob3d, ObjectsOnOneNameShareOneList) {
    TestOb *a = new_ob(), *b = new_ob();
    pxm_attr_setsym(a, gensym("drawto"), gensym("gl2_shared"));
    pxm_attr_setsym(b, gensym("drawto"), gensym("gl2_shared"));
    t_pxm_gl_clientlist *l = client_list("gl2_shared");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(pxm_linklist_getsize(l->list), 2);
    EXPECT_EQ(l->changed, 1);
    // The symbol that carries the list is the destination name behind a prefix, not the plain name
    // the user typed.
    EXPECT_EQ(a->ob3d->dest_sym, gensym("pxm_r3nd3r_gl2_shared"));
    EXPECT_EQ(a->ob3d->dirty, 1);
    free_ob(a);
    // The same pointer as before: one client leaving does not replace the list while another
    // remains.
    ASSERT_EQ(client_list("gl2_shared"), l);
    EXPECT_EQ(pxm_linklist_getsize(l->list), 1);
    // The entries are the objects themselves, not their 3-D records.
    EXPECT_EQ(pxm_linklist_getindex(l->list, 0), b);
    free_ob(b);
    EXPECT_EQ(client_list("gl2_shared"), nullptr);
}

TEST_F(Ob3d, MovingBetweenDestinations) {
    TestOb *x = new_ob();
    auto *dest = gltest::new_dest(nullptr);
    pxm_attr_setsym(x, gensym("drawto"), gensym("gl2_old"));
    // Attaches the destination by message, so the test decides when the object has one to leave.
    pxm_object_method(x, gensym("render_ptr"), dest);

    // The same name again: nothing happens, the destination stays.
    pxm_attr_setsym(x, gensym("drawto"), gensym("gl2_old"));
    EXPECT_EQ(ob3d_render_ptr_get(x->ob3d), dest);
    EXPECT_EQ(dest->setups, 0);

    // A failing set-up still moves the object, without "dest_closing".
    dest->fail_setup = 1;
    pxm_attr_setsym(x, gensym("drawto"), gensym("gl2_new"));
    EXPECT_EQ(dest->setups, 1);
    EXPECT_EQ(x->closings, 0);
    EXPECT_EQ(client_list("gl2_old"), nullptr);
    ASSERT_NE(client_list("gl2_new"), nullptr);
    // The pointer is cleared although the set-up failed, so the object holds no destination until
    // it is sent another "render_ptr".
    EXPECT_EQ(ob3d_render_ptr_get(x->ob3d), nullptr);

    // A working set-up closes the old destination with its context current, then restores the
    // context that was current before.
    pxm_object_method(x, gensym("render_ptr"), dest);
    dest->fail_setup = 0;
    gltest::LayerContext other(8, 8);
    // A third context is current during the move, which makes the restoring of it visible below.
    other.make_current();
    pxm_attr_setsym(x, gensym("drawto"), gensym("gl2_third"));
    EXPECT_EQ(x->closings, 1);
    EXPECT_EQ(pxm_gl_get_context(), &other.record);
    EXPECT_EQ(client_list("gl2_new"), nullptr);
    free_ob(x);
    EXPECT_EQ(client_list("gl2_third"), nullptr);
    gltest::free_dest(dest);
}

TEST_F(Ob3d, LayerChangesMarkTheListAndPrivateMessagesReachTheRecord) {
    TestOb *x = new_ob();
    pxm_attr_setsym(x, gensym("drawto"), gensym("gl2_layers"));
    t_pxm_gl_clientlist *l = client_list("gl2_layers");
    ASSERT_NE(l, nullptr);
    // Joining has already marked the list, so the mark is cleared to let the next one come from
    // the layer change alone.
    l->changed = 0;
    pxm_attr_setlong(x, gensym("layer"), 3);
    EXPECT_EQ(l->changed, 1);
    EXPECT_EQ(pxm_attr_getlong(x, gensym("layer")), 3);
    l->changed = 0;
    // Setting the value it already has is no change and leaves the list unmarked.
    pxm_attr_setlong(x, gensym("layer"), 3);
    EXPECT_EQ(l->changed, 0);

    // The coordinates travel as pointer-sized integers; the negative one shows that the sign
    // survives.
    pxm_object_method(x, gensym("do_ob3d_ui"), reinterpret_cast<void *>(12), reinterpret_cast<void *>(-4));
    EXPECT_EQ(x->ob3d->ui_point[0], 12);
    EXPECT_EQ(x->ob3d->ui_point[1], -4);
    // The answer is the byte offset of the record pointer inside the object's struct, carried in
    // the returned pointer.
    EXPECT_EQ(reinterpret_cast<intptr_t>(pxm_object_method(x, gensym("ob3d_get_offset"))),
              static_cast<intptr_t>(offsetof(TestOb, ob3d)));
    // Any address serves here, because the test just checks that the pointer comes back.
    int dest = 0;
    pxm_object_method(x, gensym("render_ptr"), &dest);
    EXPECT_EQ(pxm_object_method(x, gensym("get_render_ptr")), &dest);
    EXPECT_EQ(pxm_ob3d_set_context(nullptr), PXM_ERR_GENERIC);
    free_ob(x);
}

TEST_F(Ob3d, JoiningTwiceKeepsOneEntryAndLeavingWithoutListPosts) {
    TestOb *x = new_ob();
    pxm_attr_setsym(x, gensym("drawto"), gensym("gl2_twice"));
    t_symbol *hidden = x->ob3d->dest_sym;
    // The object joined when "drawto" was set, so this second join succeeds without adding an
    // entry.
    EXPECT_EQ(pxm_ob3d_join_client_list(x->ob3d, &hidden->thing), PXM_ERR_NONE);
    EXPECT_EQ(pxm_linklist_getsize(client_list("gl2_twice")->list), 1);
    // Joins are not counted: one leave undoes both, and the emptied list is removed from the
    // symbol.
    EXPECT_EQ(pxm_ob3d_leave_client_list(x->ob3d, &hidden->thing), PXM_ERR_NONE);
    EXPECT_EQ(hidden->thing, nullptr);
    const auto lines = pxmtest::posts_of([&] { pxm_ob3d_leave_client_list(x->ob3d, &hidden->thing); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("pxm_ob3d_leave_client_list: client remove from empty list!"), std::string::npos);
    x->ob3d->dest_sym = _pxm_sym_nothing;  // already left
    free_ob(x);
}

TEST_F(Ob3d, ConcurrentJoinsAndLeavesLoseNoClient) {
    // Many objects join and leave one name from several threads; every join that stays is in the
    // one list at the end.
    constexpr int kThreads = 4, kObjects = 8;
    // Objects are created and freed on the main thread; the workers do nothing but join and leave.
    std::vector<TestOb *> obs;
    for (int i = 0; i < kThreads * kObjects; ++i) obs.push_back(new_ob());
    // The carrying symbol is used directly and "drawto" is never set, which is why the objects are
    // taken off the list by hand at the end.
    t_symbol *hidden = gensym("pxm_r3nd3r_gl2_race");
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round)
                for (int i = 0; i < kObjects; ++i) {
                    // Thread t owns the objects from t * 8 to t * 8 + 7, so no record is shared
                    // between threads; what they contend for is the symbol and its list.
                    t_pxm_ob3d *r = obs[static_cast<size_t>(t * kObjects + i)]->ob3d;
                    pxm_ob3d_join_client_list(r, &hidden->thing);
                    // Rounds 0 to 48 leave again and round 49 stays. In between, the list can
                    // empty and be made anew many times, which is where a join could get lost.
                    if (round < 49) pxm_ob3d_leave_client_list(r, &hidden->thing);
                }
        });
    for (auto &th : threads) th.join();
    auto *l = static_cast<t_pxm_gl_clientlist *>(hidden->thing);
    ASSERT_NE(l, nullptr);
    // 4 threads with 8 objects each leave 32 clients, each entered once.
    EXPECT_EQ(pxm_linklist_getsize(l->list), kThreads * kObjects);
    for (TestOb *x : obs) pxm_ob3d_leave_client_list(x->ob3d, &hidden->thing);
    EXPECT_EQ(hidden->thing, nullptr);
    for (TestOb *x : obs) free_ob(x);
}

TEST_F(Ob3d, AssistTexts) {
    char text[512];
    const struct {
        long kind, index;
        const char *text;
    } cases[] = {{1, 0, "messages to this 3d object"}, {2, 0, "matrix output if enabled"}, {2, 1, "dumpout"}};
    // Kind 2 follows the outlets of the fixture's box, 0 for the matrix and 1 for the dumpout,
    // while kind 1 has a single index.
    for (const auto &c : cases) {
        EXPECT_EQ(rux_pxm_ob3d_assist(nullptr, nullptr, c.kind, c.index, text), PXM_ERR_NONE);
        EXPECT_STREQ(text, c.text);
    }
    // The first index past the end of each kind is an error.
    EXPECT_EQ(rux_pxm_ob3d_assist(nullptr, nullptr, 1, 1, text), PXM_ERR_GENERIC);
    EXPECT_EQ(rux_pxm_ob3d_assist(nullptr, nullptr, 2, 2, text), PXM_ERR_GENERIC);
}

TEST_F(Ob3d, ChunkKeepsItsMatricesAndNamesThemForOutput) {
    // An index count of 0 makes no index matrix; the second chunk, with 6, gets one of type long.
    t_pxm_glchunk *c = pxm_glchunk_new(gensym("tri_grid"), 12, 20, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->index_matrix, nullptr);
    EXPECT_EQ(c->vertex_matrix_name, _pxm_sym_nothing);
    EXPECT_EQ(c->index_matrix_name, _pxm_sym_nothing);
    EXPECT_EQ(pxm_attr_getlong(c->vertex_matrix, gensym("planecount")), 12);
    EXPECT_EQ(pxm_attr_getsym(c->vertex_matrix, gensym("type")), gensym("float32"));
    c->next = pxm_glchunk_new(gensym("triangles"), 3, 4, 6);
    ASSERT_NE(c->next, nullptr);
    EXPECT_EQ(pxm_attr_getsym(c->next->index_matrix, gensym("type")), gensym("long"));
    // The second chunk hangs on the first through next, and the test makes just this one call, on
    // the head.
    pxm_glchunk_delete(c);
    pxm_glchunk_delete(nullptr);
}

}  // namespace
