// The matrix object: its layout (strides, padding, size), the setters that reshape it, the size
// limit, what its clients hear, and its three kinds of storage (owned blocks, handles, data that
// belongs to someone else).
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pxm_matrix_util.h"

#include "pxm_attr.h"
#include "pxm_linklist.h"
#include "pxm_memory.h"
#include "rux_sysmem.h"

namespace {

using namespace pxmtest;

// Builds matrix objects, sends them the messages and attribute changes their clients would, and
// compares the public struct fields, the cells and the answers with worked-out values. A marker
// value in a cell or a saved data pointer tells a kept block from a rebuilt one. Where notices
// matter, a Listener is attached after construction and its list cleared between steps, so it
// holds just the notices of the step under test. Where a request is refused, the tests look at the
// error or console line and also at what the matrix still holds. The Matrix holder owns its
// object, so foreign memory, lists and trees must let go without freeing it.
class Matrices : public pxmtest::Library {};

// Copies just the first dimcount strides, so a matrix without dimensions gives an empty vector. A
// dimcount beyond the array would make this read past its end.
std::vector<int32_t> strides(const pxm_matrix *m) {
    return std::vector<int32_t>(m->info.dimstride, m->info.dimstride + m->info.dimcount);
}

bool all_zero(pxm_matrix *m) {
    for (unsigned char b : bytes_of(m))
        if (b) return false;
    return true;
}

TEST_F(Matrices, RowsArePaddedToSixteenBytesUnlessPackedTight) {
    // The first stride is the cell: element size times planes. The second is the row, rounded up
    // to 16 unless packed tight: 3 cells of 4 bytes make 12, padded to 16, and 2 rows give 32. For
    // the three-dimensional long case a cell is 12 bytes, a row 24 padded to 32, a layer 2 × 32 =
    // 64, and the whole 128. Only rows are padded; later strides are plain products.
    const struct {
        const char *type;
        int32_t planes;
        // The list merely refers to its elements, which live as long as this array of cases does,
        // so it must not be carried out of the test.
        std::initializer_list<int32_t> dims;
        int32_t flags;
        std::vector<int32_t> strides;
        int32_t size;
    } cases[] = {
        {"char", 4, {3, 2}, 0, {4, 16}, 32},
        {"char", 4, {3, 2}, PXM_MATRIX_DATA_PACK_TIGHT, {4, 12}, 24},
        {"float64", 1, {3}, 0, {8}, 32},
        {"long", 3, {2, 2, 2}, 0, {12, 32, 64}, 128},
        {"float32", 2, {}, 0, {}, 8},  // no dimensions: one unpadded cell
    };
    for (const auto &c : cases) {
        Matrix m = make_matrix(c.type, c.planes, c.dims, c.flags);
        ASSERT_TRUE(m) << c.type;
        EXPECT_EQ(strides(m.get()), c.strides) << c.type;
        EXPECT_EQ(m->info.size, c.size) << c.type;
        EXPECT_TRUE(all_zero(m.get())) << c.type;
        // The start of the data is aligned as well as the rows, so with padded rows each row
        // begins on a 16-byte boundary.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(m->data) % 16, 0u);
        // Entries beyond dimcount hold extent 1 and stride 0, so code that walks more dimensions
        // than the matrix has sees a single step that moves nowhere.
        for (int32_t k = m->info.dimcount; k < PXM_MATRIX_MAX_DIMCOUNT; ++k) {
            EXPECT_EQ(m->info.dim[k], 1);
            EXPECT_EQ(m->info.dimstride[k], 0);
        }
    }
}

TEST_F(Matrices, ElementSizesFollowThePlatform) {
    pxm_matrix_info info;
    // Fills the whole description first, because the loop then changes nothing but the type.
    pxm_matrix_info_default(&info);
    const struct {
        const char *type;
        int32_t size;
    } cases[] = {{"char", 1}, {"long", 4}, {"float32", 4}, {"float64", 8},
                 {"symbol", 8}, {"object", 8}, {"pointer", 8}, {"foo", 4}};
    // The unknown "foo" is sized as 4 bytes here, although a matrix given that type turns into
    // char with 1-byte elements. The size of a raw description is therefore no guide to what a
    // matrix will make of an unknown type.
    for (const auto &c : cases) {
        info.type = gensym(c.type);
        EXPECT_EQ(pxm_matrix_info_typesize(&info), c.size) << c.type;
    }
    EXPECT_EQ(pxm_matrix_info_default(nullptr), PXM_ERR_INVALID_PTR);
}

TEST_F(Matrices, TheDefaultDescriptionIsFourCharPlanesOfOneCell) {
    // A null description is accepted by the constructor and stands for the default one.
    Matrix m(static_cast<pxm_matrix *>(pxm_object_new(gensym("pxm_matrix"), static_cast<void *>(nullptr))));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->info.type, gensym("char"));
    EXPECT_EQ(m->info.planecount, 4);
    EXPECT_EQ(m->info.dimcount, 2);
    EXPECT_EQ(m->info.size, 16);  // one 4-byte cell padded to a 16-byte row
    // A matrix answers as a container of one: index 0 is the matrix itself and index 1 is null,
    // which lets code that loops over indices until null treat it like a larger collection.
    EXPECT_EQ(msg(m.get(), "getindex", 0L), m.get());
    EXPECT_EQ(msg(m.get(), "getindex", 1L), nullptr);
    EXPECT_NE(msg(m.get(), "class_pxm_matrix"), nullptr);
}

TEST_F(Matrices, SettersClampWhatTheyAreGiven) {
    Matrix m = make_matrix("char", 4, {8, 8});
    // Extents below 1 are raised to 1, and the number of atoms given still sets dimcount.
    typed(m.get(), "dim", {along(0), along(-5)});
    EXPECT_EQ(m->info.dimcount, 2);
    EXPECT_EQ(m->info.dim[0], 1);
    EXPECT_EQ(m->info.dim[1], 1);

    // An empty list is a valid shape, not an error: dimcount falls to 0 and one cell of 4 char
    // planes remains. Without a row there is no padding, hence 4 bytes and not 16.
    typed(m.get(), "dim", {});
    EXPECT_EQ(m->info.dimcount, 0);
    EXPECT_EQ(m->info.size, 4);  // one cell

    // A float extent is cut toward zero, 3.9 to 3, and an atom that is no number counts as 1.
    typed(m.get(), "dim", {afloat(3.9f), asym("x")});
    EXPECT_EQ(m->info.dim[0], 3);
    EXPECT_EQ(m->info.dim[1], 1);

    // The plane count is held within 1 to 32: 40 comes down to 32, and 0 goes up to 1.
    typed(m.get(), "planecount", {along(40)});
    EXPECT_EQ(m->info.planecount, 32);
    typed(m.get(), "planecount", {along(0)});
    EXPECT_EQ(m->info.planecount, 1);

    typed(m.get(), "type", {asym("float64")});
    EXPECT_EQ(m->info.type, gensym("float64"));
    // One plane is left from the step before, so the cell stride is the bare 8 bytes of a float64.
    EXPECT_EQ(m->info.dimstride[0], 8);
    // The derived fields are not the user's to set.
    EXPECT_NE(pxm_attr_setlong(m.get(), gensym("size"), 5), PXM_ERR_NONE);
    // The refused 5 left the computed value alone: 3 cells of 8 bytes make 24, padded to 32.
    EXPECT_EQ(m->info.size, 32);
}

TEST_F(Matrices, AnUnknownTypeBecomesCharWithAWarning) {
    Matrix m = make_matrix("long", 1, {4});
    // The type setter goes on with char after its warning, so a misspelt type changes the matrix
    // instead of leaving it a long one.
    const auto lines = posts_of([&] { typed(m.get(), "type", {asym("foo")}); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("warning: attempting to allocate matrix with unknown type"), std::string::npos);
    EXPECT_EQ(m->info.type, gensym("char"));
    EXPECT_EQ(m->info.dimstride[0], 1);
}

TEST_F(Matrices, AnUnchangedValueKeepsTheDataAndCells) {
    Matrix m = make_matrix("char", 4, {3, 2});
    // The marker sits in the last plane of the last cell; a rebuilt block would be zero-filled and
    // lose it.
    put<uint8_t>(m.get(), {2, 1}, 3, 77);
    char *data = m->data;
    Listener client(m.get());
    typed(m.get(), "dim", {along(3), along(2)});
    typed(m.get(), "planecount", {along(4)});
    typed(m.get(), "type", {asym("char")});
    EXPECT_EQ(m->data, data);
    EXPECT_EQ(get<uint8_t>(m.get(), {2, 1}, 3), 77);
    // Other notices are allowed here; what must not come is the one that announces a new block.
    for (const std::string &s : client.heard) EXPECT_NE(s, "rebuilding");

    pxm_matrix_info own;
    msg(m.get(), "getinfo", &own);
    client.heard.clear();
    // Setting a matrix's own description still sends "setinfo" but rebuilds nothing, so a client
    // can't take that notice alone as a sign that the cells changed.
    EXPECT_EQ(result_of(msg(m.get(), "setinfo", &own)), PXM_ERR_NONE);
    EXPECT_EQ(get<uint8_t>(m.get(), {2, 1}, 3), 77);
    EXPECT_EQ(client.heard, (std::vector<std::string>{"setinfo"}));

    // Widening from 3 to 4 cells leaves the byte size at 32, since 12 bytes were already padded to
    // 16. The matrix is rebuilt all the same: a differing description decides, not a differing
    // size, and the old cells are not carried over.
    own.dim[0] = 4;
    client.heard.clear();
    EXPECT_EQ(result_of(msg(m.get(), "setinfo", &own)), PXM_ERR_NONE);
    EXPECT_EQ(client.heard, (std::vector<std::string>{"rebuilding", "modified", "setinfo"}));
    EXPECT_TRUE(all_zero(m.get()));
}

TEST_F(Matrices, TheTypedNewAndSetinfoReadPlanesTypeAndDimensions) {
    // The order is planes, type, then one atom for each dimension. The 0 planes asked for become
    // 1, by the same limits the planecount setter keeps.
    std::vector<t_atom> atoms = {along(0), asym("char"), along(8), along(8)};
    Matrix m(static_cast<pxm_matrix *>(
        object_new_typed(gensym("pixmo"), gensym("pxm_matrix"), static_cast<long>(atoms.size()), atoms.data())));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->info.planecount, 1);
    EXPECT_EQ(m->info.dimcount, 2);
    EXPECT_EQ(m->info.dim[0], 8);

    typed(m.get(), "setinfo", {along(33), asym("float32"), along(2), along(3), along(4)});
    EXPECT_EQ(m->info.planecount, 32);
    EXPECT_EQ(m->info.type, gensym("float32"));
    EXPECT_EQ(m->info.dimcount, 3);
    EXPECT_EQ(m->info.dim[2], 4);

    // Another matrix, given as an object or by its registered name, lends its description.
    Matrix other = make_matrix("long", 2, {5});
    // Registering gives the lender the name by which the next message finds it, so this has to
    // come first.
    pxm_object_register(other.get(), gensym("pxmtest_lender"));
    typed(m.get(), "setinfo", {asym("pxmtest_lender")});
    EXPECT_EQ(m->info.type, gensym("long"));
    EXPECT_EQ(m->info.dimcount, 1);
    t_atom obj;
    obj.a_type = A_OBJ;
    Matrix third = make_matrix("float64", 3, {2, 2});
    // The atom carries the address of the object header inside the matrix, not a name; both ways
    // lead to the same borrowing of type, planes and dimensions.
    obj.a_w.w_obj = &third->ob;
    typed(m.get(), "setinfo", {obj});
    EXPECT_EQ(m->info.type, gensym("float64"));
    EXPECT_EQ(m->info.planecount, 3);
}

// A shape of 1 GiB or more is refused, whichever way it is asked for, and the matrix keeps the
// shape and cells it had: what it reports is what it holds.
TEST_F(Matrices, AMatrixOfAGibibyteOrMoreIsRefusedAndTheMatrixKeepsWhatItHolds) {
    // Exactly at the limit: 16384 × 16384 cells of 4 bytes are 2^30 bytes, so this also pins that
    // 1 GiB itself is refused and not just more than that.
    pxm_matrix_info huge = info_of("char", 4, {16384, 16384});
    const struct {
        const char *what;
        std::function<void(pxm_matrix *)> ask;
        // An empty list means that the notices are not checked for this case, not that none are
        // expected; see the test for emptiness in the loop.
        std::vector<std::string> heard;
    } cases[] = {
        {"setinfo", [&](pxm_matrix *m) { EXPECT_EQ(result_of(msg(m, "setinfo", &huge)), PXM_ERR_OUT_OF_MEM); },
         {"rebuilding", "modified", "setinfo"}},
        {"typed setinfo", [](pxm_matrix *m) { typed(m, "setinfo", {along(4), asym("char"), along(100000), along(100000)}); },
         {"rebuilding", "modified", "setinfo"}},
        {"dim", [](pxm_matrix *m) { typed(m, "dim", {along(100000), along(100000)}); }, {}},
        {"planecount", [](pxm_matrix *m) { typed(m, "planecount", {along(32)}); }, {}},
    };
    for (const auto &c : cases) {
        // 32 MiB: with 32 planes it would be 1 GiB.
        Matrix m = make_matrix("char", 1, {8192, 4096});
        // The marker is in the very last cell, so finding it again shows that the block is still
        // there to its full length.
        put<unsigned char>(m.get(), {8191, 4095}, 0, 77);
        // A copy by value, taken before the request, so that the memcmp below covers the whole
        // description, unused dimensions and flags included.
        const pxm_matrix_info before = m->info;
        char *const data_before = m->data;
        Listener client(m.get());
        const auto lines = posts_of([&] { c.ask(m.get()); });
        ASSERT_FALSE(lines.empty()) << c.what;
        EXPECT_NE(lines[0].find("could not allocate matrix"), std::string::npos) << c.what;
        EXPECT_EQ(std::memcmp(&m->info, &before, sizeof before), 0) << c.what;
        // A matrix that lost its cells has none to look at.
        ASSERT_EQ(m->data, data_before) << c.what;
        EXPECT_EQ(get<unsigned char>(m.get(), {8191, 4095}, 0), 77) << c.what;
        // The setinfo forms send all three notices even when the new shape is refused. A client
        // has to read the matrix again after "modified" and not assume that it has taken the
        // requested shape.
        if (!c.heard.empty()) {
            EXPECT_EQ(client.heard, c.heard) << c.what;
        }
        // Reads the extents through the attribute too, since clients may ask there rather than
        // look into the struct, and both must tell the same.
        t_atom_long dims[2] = {0, 0};
        EXPECT_EQ(pxm_attr_getlong_array(m.get(), gensym("dim"), 2, dims), 2) << c.what;
        EXPECT_EQ(dims[0], 8192) << c.what;
        EXPECT_EQ(dims[1], 4096) << c.what;
    }
    // A new matrix of that shape is not made at all.
    posts_of([&] { EXPECT_EQ(pxm_object_new(gensym("pxm_matrix"), &huge), nullptr); });
}

// 65536 × 65537 chars wrap to 64 KB in 32-bit arithmetic; the size is computed in 64 bits.
TEST_F(Matrices, SizesThatWouldWrapAreRefused) {
    // The float64 case needs 65536³ cells of 32 × 8 bytes, 2^56 in all. That fits in 64 bits but
    // would come out as 0 in 32, which a limit check would let through.
    const struct {
        const char *type;
        int32_t planes;
        std::initializer_list<int32_t> dims;
    } cases[] = {
        {"char", 1, {65536, 65537}},
        {"float64", 32, {65536, 65536, 65536}},
        {"char", 1, {1073741823, 1}},  // just below 1 GiB, rounded up to it
    };
    for (const auto &c : cases) {
        pxm_matrix_info info = info_of(c.type, c.planes, c.dims);
        posts_of([&] { EXPECT_EQ(pxm_object_new(gensym("pxm_matrix"), &info), nullptr) << c.dims.begin()[0]; });
    }
}

TEST_F(Matrices, DescriptionsClaimingMoreThanThirtyTwoDimensionsAreRefused) {
    pxm_matrix_info info = info_of("char", 1, {2});
    // The count tells code how many entries of the fixed dim and dimstride arrays to use, so it
    // has to be refused before anything loops over them.
    info.dimcount = 33;
    EXPECT_EQ(pxm_object_new(gensym("pxm_matrix"), &info), nullptr);
    Matrix m = make_matrix("char", 1, {2});
    EXPECT_EQ(result_of(msg(m.get(), "setinfo", &info)), PXM_ERR_INVALID_PTR);
    // A negative count is refused as well, here through the second message that takes a
    // description.
    info.dimcount = -1;
    EXPECT_EQ(result_of(msg(m.get(), "setinfo_ex", &info)), PXM_ERR_INVALID_PTR);
    EXPECT_EQ(m->info.dimcount, 1);
    // The shape from before both refusals remains: 2 chars padded to a 16-byte row.
    EXPECT_EQ(m->info.size, 16);
}

TEST_F(Matrices, ReferenceDataIsSetFromOutsideAndNeverFreed) {
    // Exactly the bytes the shape below covers: 4 rows of 4 cells of 4 bytes, 64 in all, with rows
    // that need no padding.
    std::vector<uint8_t> outside(64, 9);
    pxm_matrix_info info = info_of("char", 4, {4, 4}, PXM_MATRIX_DATA_REFERENCE | PXM_MATRIX_DATA_FLAGS_USE);
    Matrix m(static_cast<pxm_matrix *>(pxm_object_new(gensym("pxm_matrix"), &info)));
    ASSERT_TRUE(m);
    // The flag that tells the constructor to heed the storage flags is an instruction for that
    // call; it is not kept in the description.
    EXPECT_EQ(m->info.flags, PXM_MATRIX_DATA_REFERENCE);
    // A reference matrix allocates nothing and has a shape but no cells until it is given a
    // pointer.
    EXPECT_EQ(m->data, nullptr);
    EXPECT_EQ(result_of(msg(m.get(), "data", outside.data())), PXM_ERR_NONE);
    char *data = nullptr;
    msg(m.get(), "getdata", &data);
    EXPECT_EQ(data, reinterpret_cast<char *>(outside.data()));
    m.reset();  // the outside memory stays as it is (the sanitizer would report a bad free)
    EXPECT_EQ(outside[10], 9);

    // Without 0x8000 the constructor clears the storage flags.
    pxm_matrix_info plain = info_of("char", 1, {4}, PXM_MATRIX_DATA_REFERENCE | PXM_MATRIX_DATA_HANDLE);
    Matrix owned(static_cast<pxm_matrix *>(pxm_object_new(gensym("pxm_matrix"), &plain)));
    EXPECT_EQ(owned->info.flags, 0);
    EXPECT_NE(owned->data, nullptr);
}

// "data" on a matrix that owns its block would lose the block and later free the foreign one.
TEST_F(Matrices, AMatrixOwningItsDataRefusesAForeignPointer) {
    Matrix m = make_matrix("char", 1, {16});
    // Both pointers are saved because they play different parts: rawdata is the block to be freed
    // and data the aligned address where the cells begin. A refusal must leave the pair as it was.
    char *data = m->data;
    char *raw = m->rawdata;
    std::vector<char> outside(16);
    EXPECT_EQ(result_of(msg(m.get(), "data", outside.data())), PXM_ERR_INVALID_PTR);
    EXPECT_EQ(m->data, data);
    EXPECT_EQ(m->rawdata, raw);
}

TEST_F(Matrices, AHandleMatrixHasDataOnlyWhileLocked) {
    pxm_matrix_info info = info_of("char", 4, {4, 4}, PXM_MATRIX_DATA_HANDLE | PXM_MATRIX_DATA_FLAGS_USE);
    Matrix m(static_cast<pxm_matrix *>(pxm_object_new(gensym("pxm_matrix"), &info)));
    ASSERT_TRUE(m);
    ASSERT_NE(m->handle, nullptr);
    EXPECT_EQ(m->data, nullptr);
    // The answer is the state before the call, 0 for unlocked. Passing it back later restores that
    // state, which lets nested users of one matrix lock and unlock without knowing of each other.
    const long was = result_of(msg(m.get(), "lock", 1L));
    EXPECT_EQ(was, 0);
    EXPECT_EQ(m->data, *m->handle);
    EXPECT_TRUE(all_zero(m.get()));
    msg(m.get(), "lock", was);
    EXPECT_EQ(m->data, nullptr);

    // An ordinary matrix answers 0 and keeps its data.
    Matrix plain = make_matrix("char", 1, {4});
    char *data = plain->data;
    // The 0 doesn't mean that the data is out of reach; for a matrix with its own block, locking
    // simply has no effect.
    EXPECT_EQ(result_of(msg(plain.get(), "lock", 1L)), 0);
    EXPECT_EQ(plain->data, data);
}

// "lock" answers the state its caller held, 1 or 0, so that a call that takes the lock and gives
// back what it was answered leaves a locked matrix answering 1 again, whatever it went through.
TEST_F(Matrices, ALockStateReadsBackAsTheStateItsHolderGave) {
    const int32_t handle = PXM_MATRIX_DATA_HANDLE | PXM_MATRIX_DATA_FLAGS_USE;
    struct Case {
        const char *name;
        // A plain function pointer, so the lambdas below can't capture anything and get all they
        // need from the matrix passed in.
        void (*run)(pxm_matrix *m);
    };
    const Case cases[] = {
        {"held", [](pxm_matrix *) {}},
        {"a tree's methodall",
         [](pxm_matrix *m) {
             void *root = pxm_object_new(gensym("pxm_tree"));
             msg(root, "appendchild", pxm_object_new(gensym("pxm_tree_node"), m));
             msg(root, "methodall", gensym("clear"));
             // Takes the matrix out of the node before the tree is freed, because the matrix
             // belongs to the loop below and is used again there.
             msg(static_cast<void *>(msg(root, "getchild", 0L)), "thing", nullptr);
             pxm_object_free(root);
         }},
        {"a product",
         [](pxm_matrix *m) {
             t_pxm_linklist *in = pxm_linklist_new();
             // The same matrix is both operands and also the result, so one calculation takes and
             // gives back the lock on it several times over. Restoring a fixed 0 instead of the
             // earlier state would unlock it for its holder.
             pxm_linklist_append(in, m);
             pxm_linklist_append(in, m);
             void *mult = pxm_object_new(gensym("pxm_la_mult"));
             EXPECT_EQ(result_of(msg(mult, "matrix_calc", in, m)), 0);
             pxm_object_free(mult);
             // The list has to go without its items, since the matrix is still needed by the
             // caller.
             pxm_linklist_chuck(in);
         }},
        {"a trace", [](pxm_matrix *m) {
             void *trace = pxm_object_new(gensym("pxm_la_trace"));
             EXPECT_EQ(result_of(msg(trace, "matrix_calc", m)), 0);
             pxm_object_free(trace);
         }},
    };
    for (const Case &c : cases) {
        for (long held : {0L, 1L}) {
            // Square, because the trace needs it and because the product of the matrix with itself
            // has to fit back into it.
            Matrix m = make_matrix("float64", 1, {2, 2}, handle);
            if (held) msg(m.get(), "lock", 1L);
            c.run(m.get());
            // Looks at the data pointer before the lock calls below change the state, so it shows
            // what the operation itself left behind.
            EXPECT_EQ(m->data != nullptr, held == 1) << c.name;
            // Taking the lock answers the state the operation left, which must be the one set
            // before it; giving it back then answers 1, whichever case ran.
            EXPECT_EQ(result_of(msg(m.get(), "lock", 1L)), held) << c.name;
            EXPECT_EQ(result_of(msg(m.get(), "lock", 0L)), 1) << c.name;
        }
    }
}

// Growing a locked handle matrix moves its memory: from the "modified" its clients hear on, the
// data pointer is the handle's new memory, never the freed one.
TEST_F(Matrices, AResizedLockedHandleMatrixPointsAtItsNewMemory) {
    pxm_matrix_info info = info_of("char", 4, {2, 2}, PXM_MATRIX_DATA_HANDLE | PXM_MATRIX_DATA_FLAGS_USE);
    Matrix m(static_cast<pxm_matrix *>(pxm_object_new(gensym("pxm_matrix"), &info)));
    const long was = result_of(msg(m.get(), "lock", 1L));
    Listener client(m.get());
    // Grows the block from 32 bytes (2 rows of 8, padded to 16) to 1228800 while the lock is held,
    // so staying in place is unlikely and a stale pointer would show.
    typed(m.get(), "dim", {along(640), along(480)});
    ASSERT_GE(client.heard.size(), 2u);
    EXPECT_EQ(client.heard[1], "modified");
    // The Listener notes the data pointer with each notice, so this is what a client saw during
    // "modified", not what the matrix settled on afterwards.
    EXPECT_EQ(client.data_seen[1], *m->handle);
    EXPECT_EQ(m->data, *m->handle);
    EXPECT_EQ(m->info.size, 640 * 4 * 480);
    // The handle is exactly as large as the described cells, with no spare bytes for alignment.
    EXPECT_EQ(sysmem_handlesize(m->handle), static_cast<t_ptr_size>(m->info.size));
    EXPECT_TRUE(all_zero(m.get()));
    msg(m.get(), "lock", was);
}

TEST_F(Matrices, NewcopyHasTheShapeButNotTheCells) {
    Matrix m = make_matrix("float32", 2, {5, 3});
    // A value other than zero in the source, so that an all-zero copy can't be mistaken for copied
    // cells.
    put<float>(m.get(), {1, 1}, 1, 0.5f);
    // The caller owns what "newcopy" answers; the holder frees it separately from the source.
    Matrix copy(static_cast<pxm_matrix *>(msg(m.get(), "newcopy")));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->data, m->data);
    EXPECT_EQ(copy->info.size, m->info.size);
    EXPECT_EQ(strides(copy.get()), strides(m.get()));
    EXPECT_TRUE(all_zero(copy.get()));
}

TEST_F(Matrices, FreedataAndData16ManageTheRawBlock) {
    Matrix m = make_matrix("char", 1, {20});
    EXPECT_EQ(m->info.size, 32);
    // A block that cannot hold the cells after its first 16-byte boundary is refused.
    void *small = pxm_getbytes(24);
    // The 20 chars take a padded row of 32 bytes, which 24 can't hold at any alignment. A refused
    // block stays with the caller, who frees it on the next line.
    EXPECT_EQ(result_of(msg(m.get(), "data16", small, 24L)), PXM_ERR_INVALID_PTR);
    pxm_freebytes(small, 24);
    // Reaching a 16-byte boundary costs at most 15 bytes, so 48 leave at least 33 for the 32
    // needed, wherever the block starts. Once accepted, the block is the matrix's, and "freedata"
    // below disposes of it.
    void *block = pxm_getbytes(48);
    EXPECT_EQ(result_of(msg(m.get(), "data16", block, 48L)), PXM_ERR_NONE);
    EXPECT_EQ(m->rawdata, block);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(m->data) % 16, 0u);
    EXPECT_EQ(m->info.size, 32);
    EXPECT_EQ(result_of(msg(m.get(), "freedata")), PXM_ERR_NONE);
    EXPECT_EQ(m->data, nullptr);
    EXPECT_EQ(m->rawdata, nullptr);
    // The size falls to 0 together with the pointers, so code that goes by the size finds nothing
    // to read.
    EXPECT_EQ(m->info.size, 0);
}

TEST_F(Matrices, SetinfoExSwitchesBetweenOwnedAndReferenceData) {
    Matrix m = make_matrix("char", 4, {4, 4});
    std::vector<uint8_t> outside(256);
    // Here the reference flag counts by itself, without the extra flag the constructor asks for.
    // For reference data the size and strides come from the caller, as the layout belongs to the
    // foreign memory: 8 cells of 4 bytes make a 32-byte row, and 8 rows make 256.
    pxm_matrix_info ref = info_of("char", 4, {8, 8}, PXM_MATRIX_DATA_REFERENCE);
    ref.size = 256;
    ref.dimstride[0] = 4;
    ref.dimstride[1] = 32;
    Listener client(m.get());
    EXPECT_EQ(result_of(msg(m.get(), "setinfo_ex", &ref)), PXM_ERR_NONE);
    // Switching to reference data sends "modified" alone; the full three notices come when the
    // matrix builds a block of its own, as below.
    EXPECT_EQ(client.heard, (std::vector<std::string>{"modified"}));
    EXPECT_EQ(m->info.size, 256);
    EXPECT_EQ(m->rawsize, 256);
    EXPECT_EQ(m->info.dimstride[1], 32);
    msg(m.get(), "data", outside.data());
    EXPECT_EQ(m->data, reinterpret_cast<char *>(outside.data()));

    // Back to owned data: always reallocated, zero-filled.
    pxm_matrix_info owned = info_of("char", 4, {8, 8});
    client.heard.clear();
    EXPECT_EQ(result_of(msg(m.get(), "setinfo_ex", &owned)), PXM_ERR_NONE);
    EXPECT_EQ(client.heard, (std::vector<std::string>{"rebuilding", "modified", "setinfo"}));
    EXPECT_NE(m->data, reinterpret_cast<char *>(outside.data()));
    EXPECT_EQ(m->info.flags, 0);
    EXPECT_TRUE(all_zero(m.get()));
}

TEST_F(Matrices, NullArgumentsAreRefused) {
    Matrix m = make_matrix("char", 1, {2});
    EXPECT_EQ(result_of(msg(m.get(), "getinfo", static_cast<void *>(nullptr))), PXM_ERR_INVALID_PTR);
    EXPECT_EQ(result_of(msg(m.get(), "getdata", static_cast<void *>(nullptr))), PXM_ERR_INVALID_PTR);
    // The two description setters part ways on null: this one refuses it, while "setinfo" below
    // takes it as a request for the default.
    EXPECT_EQ(result_of(msg(m.get(), "setinfo_ex", static_cast<void *>(nullptr))), PXM_ERR_INVALID_PTR);
    // A null description resets the matrix to the default one.
    EXPECT_EQ(result_of(msg(m.get(), "setinfo", static_cast<void *>(nullptr))), PXM_ERR_NONE);
    EXPECT_EQ(m->info.planecount, 4);
    EXPECT_EQ(m->info.dimcount, 2);
}

}  // namespace
