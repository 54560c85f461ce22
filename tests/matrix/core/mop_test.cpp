// Matrix operator descriptions: inputs and outputs named by position, copies, the restrictions
// that bend a description into what an io accepts, the io procedures, and the functions that set
// up every io at once.
#include <cstdint>
#include <string>
#include <vector>

#include "pxm_matrix_util.h"

#include "common/heap_in_use.h"

#include "pxm_attr.h"
#include "pxm_linklist.h"
#include "pxm_mop.h"
#include "kernel/objects/pixmo_bridge.h"

namespace {

using namespace pxmtest;

class Mops : public pxmtest::Library {};

struct MopFree {
    // The object comes from pxm_object_new, so it has to go back through object_free and not
    // through delete.
    void operator()(pxm_mop *m) const {
        if (m) object_free(m);
    }
};
using Mop = std::unique_ptr<pxm_mop, MopFree>;

// An input count of -1 asks for a variable number and starts with an empty list. A failed creation
// gives an empty Mop, which callers can test before use.
Mop make_mop(long in, long out) { return Mop(static_cast<pxm_mop *>(pxm_object_new(gensym("pxm_mop"), in, out))); }

// The index counts from 1, and an index outside the list gives null, so a test that dereferences
// the result must ask for an io that exists.
pxm_mop_io *input(pxm_mop *m, long i) { return static_cast<pxm_mop_io *>(msg(m, "getinput", i)); }
pxm_mop_io *output(pxm_mop *m, long i) { return static_cast<pxm_mop_io *>(msg(m, "getoutput", i)); }

std::vector<std::string> names(t_pxm_linklist *list) {
    std::vector<std::string> out;
    // The list itself counts from 0, unlike "getinput" and "getoutput".
    for (long i = 0; i < pxm_linklist_getsize(list); ++i)
        out.push_back(static_cast<pxm_mop_io *>(pxm_linklist_getindex(list, i))->ioname->name);
    return out;
}

// Edits the description in place. The result is PXM_ERR_NONE when it already fitted and
// PXM_ERR_GENERIC when something had to be changed, so a description must be reset before it is
// used for another case.
long restrict(pxm_mop_io *io, const char *which, pxm_matrix_info *info) { return result_of(msg(io, which, info)); }

TEST_F(Mops, IosAreNamedAfterTheirPositions) {
    Mop m = make_mop(1, 2);
    ASSERT_TRUE(m);
    EXPECT_EQ(names(m->inputs), (std::vector<std::string>{"in"}));
    EXPECT_EQ(names(m->outputs), (std::vector<std::string>{"out", "out2"}));
    // Numbering carries on from the ios already there: one input plus two gives "in", "in2",
    // "in3". The first has no number.
    EXPECT_EQ(result_of(msg(m.get(), "addinputs", 2L)), PXM_ERR_NONE);
    EXPECT_EQ(names(m->inputs), (std::vector<std::string>{"in", "in2", "in3"}));
    EXPECT_EQ(m->inputcount, 3);
    EXPECT_EQ(pxm_attr_getlong(m.get(), gensym("inputcount")), 3);

    Mop variable = make_mop(-1, 1);
    ASSERT_TRUE(variable);
    EXPECT_EQ(pxm_linklist_getsize(variable->inputs), 0);
    msg(variable.get(), "addinputs", 2L);
    EXPECT_EQ(names(variable->inputs), (std::vector<std::string>{"in", "in2"}));
    // The count no longer holds the -1 it was made with but follows the list.
    EXPECT_EQ(variable->inputcount, 2);
    msg(variable.get(), "addoutputs", 1L);
    EXPECT_EQ(names(variable->outputs), (std::vector<std::string>{"out", "out2"}));
    // A negative count adds nothing and keeps the count as the list has it.
    msg(variable.get(), "addinputs", -4L);
    EXPECT_EQ(variable->inputcount, 2);
}

TEST_F(Mops, IosAreFoundByOneBasedIndex) {
    Mop m = make_mop(2, 1);
    EXPECT_EQ(input(m.get(), 0), nullptr);
    // With two inputs the valid indices are 1 and 2, so 0 and 3 are the nearest misses on either
    // side.
    EXPECT_EQ(input(m.get(), 3), nullptr);
    EXPECT_EQ(output(m.get(), 2), nullptr);
    EXPECT_EQ(input(m.get(), 2)->ioname, gensym("in2"));
    EXPECT_EQ(output(m.get(), 1)->ioname, gensym("out"));
    EXPECT_EQ(msg(m.get(), "getinputlist"), m->inputs);
    EXPECT_EQ(msg(m.get(), "getoutputlist"), m->outputs);
}

TEST_F(Mops, AFreshIoAcceptsEverything) {
    Mop m = make_mop(1, 0);
    pxm_mop_io *io = input(m.get(), 1);
    std::vector<t_symbol *> types(16);
    // There is room for 16 symbols, but the getter returns the number it filled in, 4.
    EXPECT_EQ(pxm_attr_getsym_array(io, gensym("types"), 16, types.data()), 4);
    EXPECT_EQ(types[0], gensym("char"));
    EXPECT_EQ(types[3], gensym("float64"));
    EXPECT_EQ(pxm_attr_getlong(io, gensym("mindimcount")), 1);
    EXPECT_EQ(pxm_attr_getlong(io, gensym("maxdimcount")), 32);
    EXPECT_EQ(pxm_attr_getlong(io, gensym("maxplanecount")), 32);
    EXPECT_EQ(pxm_attr_getlong(io, gensym("typelink")), 1);
    pxm_matrix_info info = info_of("float32", 3, {320, 240});
    const pxm_matrix_info before = info;
    EXPECT_EQ(restrict(io, "restrict_type", &info), PXM_ERR_NONE);
    EXPECT_EQ(restrict(io, "restrict_dim", &info), PXM_ERR_NONE);
    EXPECT_EQ(restrict(io, "restrict_planecount", &info), PXM_ERR_NONE);
    // Comparing the whole structure also covers the dimension slots past dimcount, which a check
    // of the three used sizes would miss.
    EXPECT_EQ(0, std::memcmp(&info, &before, sizeof info));
    EXPECT_EQ(restrict(io, "restrict_type", nullptr), PXM_ERR_INVALID_PTR);
}

TEST_F(Mops, ATypeOutsideTheListBecomesTheIoMatrixsTypeOrTheFirstListed) {
    Mop m = make_mop(1, 0);
    pxm_mop_io *io = input(m.get(), 1);
    pxm_mop_single_type(m.get(), gensym("char"));
    pxm_matrix_info info = info_of("float32", 1, {4});
    // No matrix has been given to the io yet, so the replacement comes from the list, whose one
    // entry is now "char".
    EXPECT_EQ(restrict(io, "restrict_type", &info), PXM_ERR_GENERIC);
    EXPECT_EQ(info.type, gensym("char"));

    Matrix held = make_matrix("long", 1, {2});
    msg(io, "matrix", held.get());
    info.type = gensym("float32");
    // The io matrix's type wins over the list, even though "long" is not listed. The type was set
    // back to float32 first because the earlier call had overwritten it.
    EXPECT_EQ(restrict(io, "restrict_type", &info), PXM_ERR_GENERIC);
    EXPECT_EQ(info.type, gensym("long"));
}

TEST_F(Mops, DimensionBoundsBendTheDescription) {
    Mop m = make_mop(1, 0);
    pxm_mop_io *io = input(m.get(), 1);
    pxm_attr_setlong(io, gensym("mindimcount"), 2);
    pxm_matrix_info line = info_of("char", 4, {320});
    // A leftover value past dimcount. Raising the count from 1 to 2 brings this slot into use, and
    // it must then read 1, not 77.
    line.dim[1] = 77;
    EXPECT_EQ(restrict(io, "restrict_dim", &line), PXM_ERR_GENERIC);
    EXPECT_EQ(line.dimcount, 2);
    EXPECT_EQ(line.dim[0], 320);
    EXPECT_EQ(line.dim[1], 1);

    const t_atom_long bounds[] = {8, 8};
    // Setting the array also sets its count, so two values make maxdimcount 2. The 320x240x3 frame
    // below therefore loses its third dimension and is cut to 8x8.
    pxm_attr_setlong_array(io, gensym("maxdim"), 2, bounds);
    EXPECT_EQ(io->maxdimcount, 2);
    pxm_matrix_info frame = info_of("char", 4, {320, 240, 3});
    EXPECT_EQ(restrict(io, "restrict_dim", &frame), PXM_ERR_GENERIC);
    EXPECT_EQ(frame.dimcount, 2);
    EXPECT_EQ(frame.dim[0], 8);
    EXPECT_EQ(frame.dim[1], 8);

    // A bound in a slot past the description's dimension count applies too.
    const t_atom_long lower[] = {1, 1, 5};
    pxm_attr_setlong_array(io, gensym("mindim"), 3, lower);
    pxm_matrix_info flat = info_of("char", 4, {4, 4});
    EXPECT_EQ(restrict(io, "restrict_dim", &flat), PXM_ERR_GENERIC);
    EXPECT_EQ(flat.dim[2], 5);
}

// The dimension-count bounds are also the counts of the 32-slot bound arrays: kept in 0..32, so
// neither the restriction nor the array getters reach past the slots.
TEST_F(Mops, DimensionCountBoundsStayWithinTheSlots) {
    Mop m = make_mop(1, 0);
    pxm_mop_io *io = input(m.get(), 1);
    pxm_attr_setlong(io, gensym("mindimcount"), 1000);
    pxm_attr_setlong(io, gensym("maxdimcount"), -7);
    EXPECT_EQ(io->mindimcount, 32);
    EXPECT_EQ(io->maxdimcount, 0);
    t_atom_long values[64];
    // The getter takes its length from mindimcount, so the clamp to 32 is what keeps it inside the
    // slots even though the caller offers room for 64.
    EXPECT_EQ(pxm_attr_getlong_array(io, gensym("mindim"), 64, values), 32);
    pxm_matrix_info info = info_of("char", 1, {3});
    EXPECT_EQ(restrict(io, "restrict_dim", &info), PXM_ERR_GENERIC);
    // The bounds contradict each other here, at least 32 and at most 0, and the lower bound wins.
    EXPECT_EQ(info.dimcount, 32);
    // Stored past the attributes, the bounds are still read within the slots.
    io->mindimcount = 40;
    info = info_of("char", 1, {3});
    EXPECT_EQ(restrict(io, "restrict_dim", &info), PXM_ERR_GENERIC);
    EXPECT_EQ(info.dimcount, 32);
}

TEST_F(Mops, PlaneCountsAreBoundOnBothSides) {
    Mop m = make_mop(1, 0);
    pxm_mop_io *io = input(m.get(), 1);
    pxm_matrix_info info = info_of("char", 0, {2});
    EXPECT_EQ(restrict(io, "restrict_planecount", &info), PXM_ERR_GENERIC);
    EXPECT_EQ(info.planecount, 1);
    info.planecount = 40;
    EXPECT_EQ(restrict(io, "restrict_planecount", &info), PXM_ERR_GENERIC);
    EXPECT_EQ(info.planecount, 32);
    // Sets the lower and the upper bound to the same number, so 3 planes, acceptable before, are
    // now raised to 4.
    pxm_mop_single_planecount(m.get(), 4);
    info.planecount = 3;
    EXPECT_EQ(restrict(io, "restrict_planecount", &info), PXM_ERR_GENERIC);
    EXPECT_EQ(info.planecount, 4);
}

TEST_F(Mops, NewcopyCopiesTheIosAndTheirSettings) {
    Mop m = make_mop(2, 1);
    // These settings differ from the defaults, and the last two touch one input each. A copy that
    // built fresh ios or mixed them up would show in the checks below.
    m->adapt = 0;
    pxm_mop_single_type(m.get(), gensym("float32"));
    pxm_mop_input_nolink(m.get(), 2);
    msg(input(m.get(), 1), "ioproc", pxm_mop_ioproc_copy_trunc);
    Mop copy(static_cast<pxm_mop *>(msg(m.get(), "newcopy")));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->inputs, m->inputs);
    EXPECT_EQ(copy->inputcount, 2);
    EXPECT_EQ(copy->adapt, 0);
    EXPECT_EQ(names(copy->inputs), (std::vector<std::string>{"in", "in2"}));
    pxm_mop_io *in1 = input(copy.get(), 1), *in2 = input(copy.get(), 2);
    EXPECT_NE(in1, input(m.get(), 1));
    EXPECT_EQ(in1->types[0], gensym("float32"));
    EXPECT_EQ(in1->typescount, 1);
    EXPECT_EQ(in1->ioproc, pxm_mop_ioproc_copy_trunc);
    // One pxm_mop_input_nolink call clears the type, dimension and plane links together, while the
    // first input keeps its own.
    EXPECT_EQ(in2->typelink, 0);
    EXPECT_EQ(in2->dimlink, 0);
    EXPECT_EQ(in2->planelink, 0);
    EXPECT_EQ(input(copy.get(), 1)->typelink, 1);
    // The copy's ios are objects of their own: their attributes answer.
    EXPECT_EQ(pxm_attr_getsym(in2, gensym("ioname")), gensym("in2"));
}

TEST_F(Mops, TheIoProceduresHaveNames) {
    const struct {
        t_pxm_mop_ioproc proc;
        const char *name;
    } cases[] = {
        {nullptr, "resamp"},
        {pxm_mop_ioproc_copy_adapt, "adapt"},
        {pxm_mop_ioproc_copy_trunc, "trunc"},
        {pxm_mop_ioproc_copy_trunc_zero, "trunc_zero"},
        {reinterpret_cast<t_pxm_mop_ioproc>(pxm_mop_methodall), "custom"},
    };
    // The bridge has to be resolved before the function pointer is read from its table.
    ASSERT_EQ(pixmo_bridge_resolve(), 1);
    // The cast restores the signature for the call, so it must stay in step with
    // pxm_mop_ioproc_tosym.
    auto bridged = reinterpret_cast<t_symbol *(*)(t_pxm_mop_ioproc)>(rux::pixmo_bridge().mop_ioproc_tosym);
    for (const auto &c : cases) {
        EXPECT_EQ(pxm_mop_ioproc_tosym(c.proc), gensym(c.name));
        EXPECT_EQ(bridged(c.proc), gensym(c.name));
    }
}

TEST_F(Mops, TruncKeepsTheIoShapeAndTruncZeroClearsTheRest) {
    Mop m = make_mop(1, 0);
    pxm_mop_io *io = input(m.get(), 1);
    // A 4x4 matrix of 9s receives a 2x2 matrix of 50s, so a cell's value tells whether it was
    // copied over, kept or cleared.
    Matrix held = make_matrix("char", 1, {4, 4});
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) put<uint8_t>(held.get(), {x, y}, 0, 9);
    msg(io, "matrix", held.get());
    Matrix incoming = make_matrix("char", 1, {2, 2});
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 2; ++x) put<uint8_t>(incoming.get(), {x, y}, 0, 50);

    EXPECT_EQ(pxm_mop_ioproc_copy_trunc(m.get(), io, incoming.get()), PXM_ERR_NONE);
    EXPECT_EQ(get<uint8_t>(held.get(), {1, 1}), 50);
    // Outside the 2x2 overlap the old content survives, and the io matrix stays 4x4.
    EXPECT_EQ(get<uint8_t>(held.get(), {3, 3}), 9);
    EXPECT_EQ(held->info.dim[0], 4);

    EXPECT_EQ(pxm_mop_ioproc_copy_trunc_zero(m.get(), io, incoming.get()), PXM_ERR_NONE);
    EXPECT_EQ(get<uint8_t>(held.get(), {1, 1}), 50);
    EXPECT_EQ(get<uint8_t>(held.get(), {3, 3}), 0);
    // This cell lies to the right of the copied part in the same row, so the clearing must cover
    // the ends of copied rows as well as the rows below them.
    EXPECT_EQ(get<uint8_t>(held.get(), {2, 0}), 0);

    // Without an io matrix or an incoming one nothing happens.
    msg(io, "matrix", static_cast<void *>(nullptr));
    EXPECT_EQ(pxm_mop_ioproc_copy_trunc_zero(m.get(), io, incoming.get()), PXM_ERR_NONE);
    EXPECT_EQ(pxm_mop_ioproc_copy_adapt(m.get(), io, nullptr), PXM_ERR_NONE);
}

TEST_F(Mops, AdaptTakesTheIncomingShapeWithinTheIoLimits) {
    Mop m = make_mop(1, 0);
    pxm_mop_io *io = input(m.get(), 1);
    pxm_mop_single_type(m.get(), gensym("float32"));
    pxm_mop_single_planecount(m.get(), 1);
    // Against the incoming 6x2, the limit of 3 cuts the width while the limit of 8 leaves the
    // height at 2.
    const t_atom_long bounds[] = {3, 8};
    pxm_attr_setlong_array(io, gensym("maxdim"), 2, bounds);
    // The io matrix's own type stands in for a type the io does not accept.
    Matrix held = make_matrix("float32", 4, {1, 1});
    msg(io, "matrix", held.get());
    EXPECT_EQ(msg(io, "getmatrix"), held.get());
    EXPECT_EQ(msg(io, "decorator"), held.get());
    Matrix incoming = make_matrix("char", 4, {6, 2});
    // Row 1 of plane 0 holds 0, 51, 102, 153, 204, 255, so each source column can be told from its
    // value.
    for (int32_t x = 0; x < 6; ++x) put<uint8_t>(incoming.get(), {x, 1}, 0, static_cast<uint8_t>(51 * (x % 6)));
    pxm_mop_ioproc_copy_adapt(m.get(), io, incoming.get());
    EXPECT_EQ(held->info.type, gensym("float32"));
    EXPECT_EQ(held->info.planecount, 1);
    EXPECT_EQ(held->info.dim[0], 3);
    EXPECT_EQ(held->info.dim[1], 2);
    // Resampled: every other source column of row 1.
    EXPECT_EQ(get<float>(held.get(), {1, 1}), static_cast<float>(102 / 255.0));
}

TEST_F(Mops, MethodallReachesEveryIoInputsFirst) {
    Mop m = make_mop(2, 2);
    // The value is pointer-sized, as "special" stores it and "getspecial" hands it back through a
    // pointer result.
    pxm_mop_methodall(m.get(), gensym("special"), static_cast<intptr_t>(7));
    for (long i = 1; i <= 2; ++i) {
        EXPECT_EQ(result_of(msg(input(m.get(), i), "getspecial")), 7);
        EXPECT_EQ(result_of(msg(output(m.get(), i), "getspecial")), 7);
    }
    // A null mop is accepted and reports no error.
    EXPECT_EQ(pxm_mop_methodall(nullptr, gensym("special"), 1L), PXM_ERR_NONE);
    pxm_mop_output_nolink(m.get(), 2);
    EXPECT_EQ(output(m.get(), 2)->dimlink, 0);
    EXPECT_EQ(output(m.get(), 1)->dimlink, 1);
    pxm_mop_output_nolink(m.get(), 9);  // no such output: nothing
}

// "matrix_calc" hands the object the description's two lists.
struct t_calc {
    // The object header has to come first, so that a pointer to the structure is also a pointer to
    // the object.
    t_object ob;
    void *in, *out;
};
void *calc_matrix_calc(t_calc *x, void *in, void *out) {
    x->in = in;
    x->out = out;
    // An error code unlikely to arise otherwise, so the test can tell that the mop returns the
    // object's own result.
    return reinterpret_cast<void *>(static_cast<intptr_t>(PXM_ERR_OUT_OF_BOUNDS));
}

TEST_F(Mops, MatrixCalcPassesTheListsOn) {
    // The static initialiser registers the class just once per process, even when the test is
    // repeated.
    static t_class *c = [] {
        t_class *k = pxm_class_new("pxmtest_calc", nullptr, nullptr, sizeof(t_calc), A_CANT, 0);
        pxm_class_addmethod(k, reinterpret_cast<t_method>(calc_matrix_calc), "matrix_calc", A_CANT, 0);
        pxm_class_register(k);
        return k;
    }();
    auto *op = static_cast<t_calc *>(object_alloc(c));
    Mop m = make_mop(1, 1);
    EXPECT_EQ(result_of(msg(m.get(), "matrix_calc", op)), PXM_ERR_OUT_OF_BOUNDS);
    EXPECT_EQ(op->in, m->inputs);
    EXPECT_EQ(op->out, m->outputs);
    object_free(op);
    // The "special" slot is not tied to numbers: a function pointer comes back unchanged too.
    auto special = reinterpret_cast<t_method>(calc_matrix_calc);
    msg(m.get(), "special", special);
    EXPECT_EQ(reinterpret_cast<t_method>(msg(m.get(), "getspecial")), special);
}

// A mop's lists of inputs and outputs go with it: making and freeing many leaves the memory in
// use where it was.
TEST_F(Mops, FreeingAMopFreesItsLists) {
    auto churn = [](int n) {
        // The temporary Mop is destroyed at the end of the statement, so each round makes and
        // frees one mop.
        for (int i = 0; i < n; ++i) make_mop(2, 2);
    };
    // A warm-up round, so that memory allocated once and kept, such as symbols, is already counted
    // in the baseline.
    churn(100);
    const long long before = ruxtest::heap_in_use();
    churn(10000);
    // Less than one byte a mop stays behind; a leaked list would leave dozens.
    EXPECT_LT(ruxtest::heap_in_use() - before, 10000);
}

// Freeing a list frees the list object and its elements, not only its nodes.
TEST_F(Mops, FreeingAListFreesTheListAndItsElements) {
    auto churn = [](int n) {
        for (int i = 0; i < n; ++i) {
            t_pxm_linklist *list = pxm_linklist_new();
            ASSERT_NE(list, nullptr);
            // The inner list is handed over to the outer one and is not freed here. Freeing the
            // outer list must release both.
            pxm_linklist_append(list, pxm_linklist_new());
            pxm_linklist_free(list);
        }
    };
    churn(100);
    const long long before = ruxtest::heap_in_use();
    churn(10000);
    // 10000 rounds against a limit of 10000 bytes: losing even one small object each round would
    // go past it.
    EXPECT_LT(ruxtest::heap_in_use() - before, 10000);
    // Freeing a null list does nothing.
    pxm_linklist_free(nullptr);
}

}  // namespace
