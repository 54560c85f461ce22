// Operator boxes whose inputs are known only per box: ios added before the inlets are made, and
// the free-form io messages ("in2_dim 320 240", "getin2_dim") of their catch-all message; and
// which positions io names may address.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "box_fixture.h"

#include "rux_oldclass.h"
#include "rux_proxy.h"

namespace {

using namespace boxtest;

// The wrapped operator and the inlet proxies are reached through obex, whose offset define_varbox
// hands to the class extension. The t_object header has to stay first, because the runtime is
// given this struct as a plain object.
struct t_varbox {
    t_object ob;
    void *obex;
};

t_class *g_varop = nullptr;
t_classhandle g_varbox = nullptr;

void *varop_new() { return pxm_object_alloc(g_varop); }

// Three inputs for every box: two added to the box's description after the one it is made with.
void *varbox_new(t_symbol *, long ac, t_atom *av) {
    auto *x = static_cast<t_varbox *>(rux_pxm_obex_new(&g_varbox, gensym("pxm_x5_varop")));
    if (!x) return nullptr;
    rux_pxm_obex_pxmob_set(x, pxm_object_new(gensym("pxm_x5_varop")));
    rux_pxm_obex_dumpout_set(x, outlet_new(x, nullptr));
    rux_pxm_mop_setup(x);
    // The count has to be settled before the next call, which makes the inlets from it. The
    // argument 3 ends as an inputcount of 3 with two proxies, since input 1 needs none.
    rux_pxm_mop_variable_addinputs(x, 3);
    rux_pxm_mop_inputs(x);
    rux_pxm_mop_outputs(x);
    rux_pxm_attr_args(x, static_cast<short>(ac), av);
    return x;
}

void varbox_free(t_varbox *x) {
    rux_pxm_mop_free(x);
    // The wrapped object is looked up through the box's obex, so this has to come before
    // rux_pxm_obex_free. The null check covers a box that holds no operator.
    if (void *ob = rux_pxm_obex_pxmob_get(x)) pxm_object_free(ob);
    rux_pxm_obex_free(x);
}

void varbox_anything(t_varbox *x, t_symbol *s, long ac, t_atom *av) { rux_pxm_mop_variable_anything(x, s, ac, av); }

void define_varbox(void *) {
    // The class is registered under a fixed name, so a second run of this function must not make
    // it again.
    if (!g_varop) {
        t_class *c = pxm_class_new("pxm_x5_varop", reinterpret_cast<t_method>(varop_new), nullptr,
                                   sizeof(t_object), A_CANT, 0);
        // The input count of -1 leaves the number of inputs to each box, while the single output
        // is fixed for the class.
        pxm_class_addadornment(c, static_cast<t_object *>(pxm_object_new(gensym("pxm_mop"), -1L, 1L)));
        pxm_class_register(c);
        g_varop = c;
    }
    setup(&g_varbox, reinterpret_cast<t_method>(varbox_new), reinterpret_cast<t_method>(varbox_free),
          sizeof(t_varbox), nullptr, A_GIMME, 0);
    t_rux_pxm_classex *cex = rux_pxm_classex_setup(offsetof(t_varbox, obex));
    rux_pxm_classex_mop_wrap(cex, g_varop, 0);
    rux_pxm_classex_standard_wrap(cex, g_varop, 0);
    // Selectors such as in2_dim have no method of their own and arrive here with their arguments.
    addmess(reinterpret_cast<t_method>(varbox_anything), "anything", A_GIMME, 0);
}

class VariableIos : public Box {
protected:
    static void SetUpTestSuite() {
        Box::SetUpTestSuite();
        // A static initialiser runs the definition once per process, even when gtest sets the
        // suite up again for repeated runs.
        static bool defined = [] {
            rux::loader_runmain(define_varbox, nullptr, nullptr, 0, gensym("x5varbox"));
            return true;
        }();
        (void)defined;
    }
    void SetUp() override {
        Box::SetUp();
        box = varbox_new(nullptr, 0, nullptr);
        ASSERT_NE(box, nullptr);
        listen(box, 1, "dump");
    }
    void TearDown() override {
        // The box was made after Box::SetUp and has to go before the base fixture is taken down.
        freeobject(box);
        Box::TearDown();
    }
    // Calls the library function directly, because the box's own message handler drops the result
    // code that the tests compare.
    static long anything(void *b, const char *s, std::vector<t_atom> args = {}) {
        return rux_pxm_mop_variable_anything(b, gensym(s), static_cast<long>(args.size()), args.data());
    }
    void *box = nullptr;
};

TEST_F(VariableIos, IosAddedBeforeTheInletsGetInletsAndMatrices) {
    auto *mop = static_cast<pxm_mop *>(rux_pxm_obex_adornment_get(box, gensym("pxm_mop")));
    ASSERT_NE(mop, nullptr);
    EXPECT_EQ(mop->inputcount, 3);
    EXPECT_EQ(pxm_linklist_getsize(rux_pxm_obex_proxylist_get(box)), 2) << "inlets for inputs 2 and 3";
    for (long i = 2; i <= 3; ++i) {
        pxm_mop_io *io = rux_pxm_mop_getinput(box, i);
        ASSERT_NE(io, nullptr);
        EXPECT_EQ(io->ioname, gensym(i == 2 ? "in2" : "in3"));
        EXPECT_NE(io->matrix, nullptr);
    }
    EXPECT_EQ(rux_pxm_mop_variable_addinputs(nullptr, 1), PXM_ERR_INVALID_PTR);
    EXPECT_EQ(rux_pxm_mop_variable_addoutputs(nullptr, 1), PXM_ERR_INVALID_PTR);
}

TEST_F(VariableIos, FreeFormMessagesSetAndGetOneIo) {
    send(box, "in2_dim", {L(320), L(240)});
    send(box, "getin2_dim");
    send(box, "in3_type", {S("float32")});
    send(box, "getin3_type");
    send(box, "in3_planecount", {L(3)});
    send(box, "getin3_planecount");
    send(box, "out_dim", {L(7)});
    send(box, "getout_dim");
    // The setters answer nothing; each line here comes from one of the get messages, in the order
    // they were sent.
    EXPECT_EQ(lines, (std::vector<std::string>{"dump dim 320 240", "dump type float32", "dump planecount 3", "dump dim 7"}));
    // Only the size of input 2 was set, so it keeps char cells and 4 planes. Input 3 got a type
    // and planes and keeps its size of 1x1.
    EXPECT_EQ(shape(io_info(box, true, 2)), "char 4 320x240");
    EXPECT_EQ(shape(io_info(box, true, 3)), "float32 3 1x1");

    lines.clear();
    send(box, "in2_name", {S("x5_bar")});
    EXPECT_EQ(io_name(box, true, 2), gensym("x5_bar"));
    // Naming an input registers its own matrix under that name; it is not a label kept beside the
    // matrix.
    EXPECT_EQ(pxm_object_findregistered(gensym("x5_bar")), rux_pxm_mop_getinput(box, 2)->matrix);
    send(box, "getin2_name");
    EXPECT_EQ(lines, (std::vector<std::string>{"dump name x5_bar"}));
    // Without a name, a fresh one.
    send(box, "in2_name");
    EXPECT_NE(io_name(box, true, 2), gensym("x5_bar"));
}

TEST_F(VariableIos, WhatAddressesNoIo) {
    const pxm_matrix_info before = io_info(box, true, 2);
    struct Case {
        const char *selector;
        long result;
    };
    // Two kinds of miss are told apart. A selector without the underscore or with an unknown io
    // word answers PXM_ERR_GENERIC. One that reads as an io name but addresses nothing here, such
    // as in4 with three inputs or out2 with one output, answers 0. Neither may change input 2.
    for (const Case &c : {Case{"in2dim", PXM_ERR_GENERIC}, Case{"getin2dim", PXM_ERR_GENERIC},
                          Case{"foo_dim", PXM_ERR_GENERIC}, Case{"getfoo_dim", PXM_ERR_GENERIC},
                          Case{"in1_dim", 0}, Case{"in_dim", 0}, Case{"in4_dim", 0}, Case{"out2_dim", 0},
                          Case{"in32768_dim", 0}, Case{"in99999999999999999999_dim", 0}, Case{"getin4_dim", 0}}) {
        EXPECT_EQ(anything(box, c.selector, {L(5), L(5)}), c.result) << c.selector;
        EXPECT_EQ(shape(io_info(box, true, 2)), shape(before)) << c.selector;
    }
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(rux_pxm_mop_variable_anything(nullptr, gensym("in2_dim"), 0, nullptr), PXM_ERR_INVALID_PTR);
}

// Io names carry positions from 1 to 32767; beyond, they address nothing.
TEST_F(VariableIos, IoPositionsEndAt32767) {
    // 4294967298 is 2^32 + 2, so a parser that cut the number to 32 bits would answer 2 instead of
    // 0. Leading zeros do no harm: out00002 is position 2.
    const struct {
        const char *name;
        long kind, index;
    } cases[] = {{"in32767", 1, 32767},        {"in32768_dim", 1, 0}, {"out4294967298_name", 2, 0},
                 {"in99999999999999999999", 1, 0}, {"out00002", 2, 2}};
    for (const auto &c : cases) {
        // Starting from -1 shows that both values are written, even where the index comes out as
        // 0.
        long kind = -1, index = -1;
        EXPECT_EQ(rux_pxm_mop_parse_name(gensym(c.name), &kind, &index), 0);
        EXPECT_EQ(kind, c.kind) << c.name;
        EXPECT_EQ(index, c.index) << c.name;
    }
    // 2^32 + 1 would wrap to 1, an output this box does have, so a null answer shows that the
    // position is not cut.
    EXPECT_EQ(rux_pxm_mop_get_io_by_name(box, gensym("out4294967297_name")), nullptr);
}

}  // namespace
