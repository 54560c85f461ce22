// PixmoMatrix's natives on real named matrices: cell messages, whole-matrix copies in packed
// order, packed pixels and vector copies, with the conversions of each.
#include <cmath>
#include <limits>
#include <string>

#include "java_test_util.h"
#include "pxm_matrix.h"

namespace {

using namespace jtest;

// Matrices made through matrix() are remembered and closed after the test. Most tests fill one
// with a whole copy, run the call in question and read every cell back with ints_out or
// floats_out.
class JavaMatrix : public JavaTest {
protected:
    void TearDown() override {
        // The matrices are closed while the base class has not yet torn down, since closing is
        // itself a Java call.
        for (jobject m : made_) call(m, "close", "()V");
        JavaTest::TearDown();
    }
    jobject matrix(jint planes, const char *type, std::vector<jint> dims) {
        jobject m = pixmo_matrix(planes, type, dims);
        made_.push_back(m);
        return m;
    }
    // The array starts as -1, so elements the copy did not write can be told from copied zeros.
    // The returned count is dropped: with n smaller than the number of values nothing is copied
    // and the result is all -1.
    std::vector<jint> ints_out(jobject m, size_t n) {
        jintArray a = ints(std::vector<jint>(n, -1));
        call(m, "copyMatrixToArray", "([I)I", {jv(a)});
        return ints_of(a);
    }
    // The same for float arrays; -1 again marks what was not written.
    std::vector<jfloat> floats_out(jobject m, size_t n) {
        jfloatArray a = floats(std::vector<jfloat>(n, -1));
        call(m, "copyMatrixToArray", "([F)I", {jv(a)});
        return floats_of(a);
    }

private:
    std::vector<jobject> made_;
};

TEST_F(JavaMatrix, IsANamedMatrixOfTheShapeGiven) {
    jobject m = matrix(3, "float32", {4, 2});
    const std::string name = text(call(m, "getName", "()Ljava/lang/String;").l);
    // The name is looked up on the library side and the structure read directly, so the shape is
    // not checked through the Java getters alone.
    auto *matrix = static_cast<pxm_matrix *>(pxm_object_findregistered(gensym(name.c_str())));
    ASSERT_NE(matrix, nullptr) << name;
    EXPECT_EQ(matrix->info.planecount, 3);
    EXPECT_EQ(matrix->info.type, gensym("float32"));
    EXPECT_EQ(ints_of(call(m, "getDim", "()[I").l), (std::vector<jint>{4, 2}));
    EXPECT_EQ(text(call(m, "getType", "()Ljava/lang/String;").l), "float32");
}

TEST_F(JavaMatrix, CellMessagesReachTheMatrix) {
    jobject m = matrix(4, "char", {3, 3});
    // The arguments are coordinates, plane and value. Only plane 3 of the cell changes; the others
    // keep the 0 they were made with.
    call(m, "setcell", "([III)V", {jv(ints({1, 2})), jv(3), jv(7)});
    EXPECT_EQ(ints_of(call(m, "getcellInt", "([I)[I", {jv(ints({1, 2}))}).l), (std::vector<jint>{0, 0, 0, 7}));
    // The matrix has two dimensions, and the third coordinate is given as 0.
    call(m, "setcell3d", "(III[I)V", {jv(2), jv(0), jv(0), jv(ints({10, 20, 30, 40}))});
    EXPECT_EQ(ints_of(call(m, "getcell3dInt", "(III)[I", {jv(2), jv(0), jv(0)}).l),
              (std::vector<jint>{10, 20, 30, 40}));
    call(m, "setcell", "([I[I)V", {jv(ints({0, 1})), jv(ints({1, 2, 3, 4}))});
    EXPECT_EQ(describe(call(m, "getcell3d", "(III)[Lcom/orvane/rux/Atom;", {jv(0), jv(1), jv(0)}).l), "1 2 3 4");
    // One value a plane, in every cell (reals into char cells scale 0..1 to 0..255).
    call(m, "setall", "([D)V", {jv(doubles({0, 0.25, 0.5, 1}))});
    // Nine cells of four planes make 36 values.
    const std::vector<jint> all = ints_out(m, 36);
    // 0.25 scales to 63.75 and 0.5 to 127.5; both are truncated, giving 63 and 127.
    EXPECT_EQ(std::vector<jint>(all.begin(), all.begin() + 8), (std::vector<jint>{0, 63, 127, 255, 0, 63, 127, 255}));
    EXPECT_EQ(std::vector<jint>(all.end() - 4, all.end()), (std::vector<jint>{0, 63, 127, 255}));
}

TEST_F(JavaMatrix, WholeCopiesNeedRoomForEveryValue) {
    jobject m = matrix(2, "long", {3, 2});
    // Two planes times 3 times 2 cells need exactly 12 values.
    std::vector<jint> values(12);
    for (jint i = 0; i < 12; ++i) values[i] = i * 3;
    EXPECT_EQ(call(m, "copyArrayToMatrix", "([I)I", {jv(ints(values))}).i, 12);
    // One short: nothing is copied.
    EXPECT_EQ(call(m, "copyArrayToMatrix", "([I)I", {jv(ints(std::vector<jint>(11, 99)))}).i, 0);
    // Reading into 14 elements shows two things: the 99s of the refused copy left no trace, and a
    // copy out leaves what lies beyond the matrix's 12 values untouched.
    std::vector<jint> longer = ints_out(m, 14);
    EXPECT_EQ(std::vector<jint>(longer.begin(), longer.begin() + 12), values);
    EXPECT_EQ(longer[12], -1);
    EXPECT_EQ(longer[13], -1);
    // The same rule holds outwards: an array one element short receives nothing and the call gives
    // 0.
    EXPECT_EQ(call(m, "copyMatrixToArray", "([I)I", {jv(ints(std::vector<jint>(11)))}).i, 0);
}

// Packed order walks planes, then dimension 0, then the higher ones, whatever the rows' padding.
TEST_F(JavaMatrix, WholeCopiesWalkPackedOrder) {
    // A row is 3 cells of 3 planes, 9 bytes, and the matrix holds 36 values.
    jobject m = matrix(3, "char", {3, 2, 2});
    std::vector<jint> values(36);
    for (jint i = 0; i < 36; ++i) values[i] = i;
    EXPECT_EQ(call(m, "copyArrayToMatrix", "([I)I", {jv(ints(values))}).i, 36);
    // Cell (x 2, y 1, z 1) holds values 3 * (2 + 3 * (1 + 2 * 1)) onwards.
    EXPECT_EQ(ints_of(call(m, "getcellInt", "([I)[I", {jv(ints({2, 1, 1}))}).l), (std::vector<jint>{33, 34, 35}));
    // The round trip alone would also pass if both directions shared the same wrong order, which
    // is why the single cell is checked too.
    EXPECT_EQ(ints_out(m, 36), values);

    jobject reals = matrix(2, "float64", {2});
    // 1e300 does not fit in a float, so it comes back unchanged only if the doubles are never
    // narrowed on the way.
    EXPECT_EQ(call(reals, "copyArrayToMatrix", "([D)I", {jv(doubles({0.5, -1.25, 1e300, 3}))}).i, 4);
    jdoubleArray out = doubles(std::vector<jdouble>(4));
    EXPECT_EQ(call(reals, "copyMatrixToArray", "([D)I", {jv(out)}).i, 4);
    EXPECT_EQ(doubles_of(out), (std::vector<jdouble>{0.5, -1.25, 1e300, 3}));
}

// Whole copies move numbers as they are; vector copies scale chars to 0..1.
TEST_F(JavaMatrix, WholeAndVectorCopiesConvertChars) {
    jobject m = matrix(1, "char", {2});
    // No scaling here: 0.5 is truncated to 0 and 255 stays 255.
    EXPECT_EQ(call(m, "copyArrayToMatrix", "([F)I", {jv(floats({0.5f, 255.f}))}).i, 2);
    EXPECT_EQ(ints_out(m, 2), (std::vector<jint>{0, 255}));
    EXPECT_EQ(floats_out(m, 2), (std::vector<jfloat>{0.f, 255.f}));
    jfloatArray row = floats({-1, -1});
    // The arguments are dimension, start cell, array, count and offset. A count of 0 sets no
    // limit, so the run goes on to the end of the row or of the array.
    EXPECT_EQ(call(m, "copyVectorToArray", "(I[I[FII)I", {jv(0), jv(ints({0})), jv(row), jv(0), jv(0)}).i, 2);
    EXPECT_EQ(floats_of(row), (std::vector<jfloat>{0.f, 1.f}));

    // Scaled by 255, 0.5 becomes 127.5 and is truncated to 127, while 2 would be 510 and is held
    // at 255.
    EXPECT_EQ(call(m, "copyArrayToVector", "(I[I[FII)I", {jv(0), jv(ints({0})), jv(floats({0.5f, 2.f})), jv(0), jv(0)}).i,
              2);
    EXPECT_EQ(ints_out(m, 2), (std::vector<jint>{127, 255}));
    // Ints are not scaled in a vector copy, but they are held to the range of a char: 300 gives
    // 255 and -5 gives 0.
    EXPECT_EQ(call(m, "copyArrayToVector", "(I[I[III)I", {jv(0), jv(ints({0})), jv(ints({300, -5})), jv(0), jv(0)}).i,
              2);
    EXPECT_EQ(ints_out(m, 2), (std::vector<jint>{255, 0}));
    // A whole copy keeps an int's low byte.
    EXPECT_EQ(call(m, "copyArrayToMatrix", "([I)I", {jv(ints({300, -1}))}).i, 2);
    // 300 is 256 + 44, so 44 remains, and the low byte of -1 is 255. The vector copy above turned
    // the same 300 into 255.
    EXPECT_EQ(ints_out(m, 2), (std::vector<jint>{44, 255}));
}

// Every byte crosses as byte / 255, however many cells a run has.
TEST_F(JavaMatrix, VectorCopiesScaleEveryByte) {
    // One cell for each byte value, with the value equal to the cell's index.
    jobject m = matrix(1, "char", {256});
    std::vector<jint> bytes(256);
    for (jint i = 0; i < 256; ++i) bytes[i] = i;
    call(m, "copyArrayToMatrix", "([I)I", {jv(ints(bytes))});
    jfloatArray f = floats(std::vector<jfloat>(256));
    jdoubleArray d = doubles(std::vector<jdouble>(256));
    EXPECT_EQ(call(m, "copyVectorToArray", "(I[I[FII)I", {jv(0), jv(ints({0})), jv(f), jv(0), jv(0)}).i, 256);
    EXPECT_EQ(call(m, "copyVectorToArray", "(I[I[DII)I", {jv(0), jv(ints({0})), jv(d), jv(0), jv(0)}).i, 256);
    const std::vector<jfloat> fs = floats_of(f);
    const std::vector<jdouble> ds = doubles_of(d);
    for (jint i = 0; i < 256; ++i) {
        // The comparison is exact. Multiplying by a rounded 1 / 255 instead of dividing can differ
        // in the last bit and would fail here.
        EXPECT_EQ(fs[i], static_cast<jfloat>(i) / 255.0f) << i;
        EXPECT_EQ(ds[i], static_cast<jdouble>(i) / 255.0) << i;
    }
    // And back: every value times 255, truncated.
    EXPECT_EQ(call(m, "copyArrayToVector", "(I[I[FII)I", {jv(0), jv(ints({0})), jv(f), jv(0), jv(0)}).i, 256);
    jintArray back = ints(std::vector<jint>(256));
    call(m, "copyMatrixToArray", "([I)I", {jv(back)});
    EXPECT_EQ(ints_of(back), bytes);
}

// Reals beyond what a cell holds: NaN gives 0, others the nearest end of the range.
TEST_F(JavaMatrix, RealsOutsideTheCellsRangeAreHeldAtItsEnds) {
    const jfloat nan = std::numeric_limits<jfloat>::quiet_NaN();
    jobject longs = matrix(1, "long", {4});
    // -2.75 lies within the range and is only truncated towards zero, to -2.
    EXPECT_EQ(call(longs, "copyArrayToMatrix", "([F)I", {jv(floats({nan, 1e30f, -1e30f, -2.75f}))}).i, 4);
    EXPECT_EQ(ints_out(longs, 4), (std::vector<jint>{0, INT32_MAX, INT32_MIN, -2}));
    // Two values go into a row of four cells, so the last two keep what the whole copy left there.
    EXPECT_EQ(call(longs, "copyArrayToVector", "(I[I[DII)I",
                   {jv(0), jv(ints({0})), jv(doubles({1e300, std::nan("")})), jv(0), jv(0)})
                  .i,
              2);
    EXPECT_EQ(ints_out(longs, 4), (std::vector<jint>{INT32_MAX, 0, INT32_MIN, -2}));

    jobject chars = matrix(1, "char", {3});
    // Reals are held to the range even in a whole copy, where an int would keep just its low byte.
    EXPECT_EQ(call(chars, "copyArrayToMatrix", "([D)I", {jv(doubles({std::nan(""), 1e30, -1e30}))}).i, 3);
    EXPECT_EQ(ints_out(chars, 3), (std::vector<jint>{0, 255, 0}));
    EXPECT_EQ(call(chars, "copyArrayToVector", "(I[I[FII)I",
                   {jv(0), jv(ints({0})), jv(floats({nan, 1e30f, -1e30f})), jv(0), jv(0)})
                  .i,
              3);
    EXPECT_EQ(ints_out(chars, 3), (std::vector<jint>{0, 255, 0}));

    // Out of real cells into an int[].
    jobject reals = matrix(1, "float32", {2});
    // Float cells take NaN and -1e30 as they are; the conversion to int, with the same limits,
    // happens on the way out.
    call(reals, "copyArrayToMatrix", "([F)I", {jv(floats({nan, -1e30f}))});
    EXPECT_EQ(ints_out(reals, 2), (std::vector<jint>{0, INT32_MIN}));
}

TEST_F(JavaMatrix, PackedPixelsFillFourCharPlanesMostSignificantFirst) {
    // One int fills one cell, its highest byte going to plane 0. Unlike a whole copy, this one
    // accepts an array shorter than the matrix: the second cell stays 0.
    jobject m = matrix(4, "char", {2, 1});
    // The constant is larger than the greatest jint, so the cast makes it a negative int with the
    // same bits.
    EXPECT_EQ(call(m, "copyPackedIntArrayToMatrix", "([I)I", {jv(ints({static_cast<jint>(0xAABBCCDD)}))}).i, 1);
    EXPECT_EQ(ints_out(m, 8), (std::vector<jint>{0xAA, 0xBB, 0xCC, 0xDD, 0, 0, 0, 0}));
    // Stops where the matrix ends.
    EXPECT_EQ(call(m, "copyPackedIntArrayToMatrix", "([I)I", {jv(ints({1, 2, 3}))}).i, 2);
    // One matrix has the wrong number of planes, the other the wrong type; either is enough for
    // the call to copy nothing.
    for (jobject other : {matrix(3, "char", {2}), matrix(4, "float32", {2})})
        EXPECT_EQ(call(other, "copyPackedIntArrayToMatrix", "([I)I", {jv(ints({1, 2}))}).i, 0);
}

TEST_F(JavaMatrix, VectorCopiesRunFromTheStartCellAlongTheDimension) {
    // Plane p of cell (x, y) will hold 2 * (x + 4 * y) + p, from which the expected values below
    // follow.
    jobject m = matrix(2, "long", {4, 3});
    std::vector<jint> values(24);
    for (jint i = 0; i < 24; ++i) values[i] = i;
    call(m, "copyArrayToMatrix", "([I)I", {jv(ints(values))});
    // length is the size of the array, while count and offset are passed to the call. settled is
    // the count it returns, in values and not in cells, and array is the expected content, with -1
    // where nothing was written.
    struct Case {
        const char *what;
        bool planar;
        jint plane, dim;
        std::vector<jint> start;
        jint length, count, offset;
        jint settled;
        std::vector<jint> array;
    };
    // From (1, 2) the row starts at 2 * (1 + 4 * 2) = 18. The column's start gives only x = 3, so
    // y is 0: plane 1 holds 7 there, and each step in y adds 8. The start (9, 9) is held to (3,
    // 2), whose values are 22 and 23. In "offset", five elements less an offset of 2 leave room
    // for 3 values, of which one whole cell, 8 and 9, is written. Plane -1 is plane 1.
    const Case cases[] = {
        // Interleaved along dimension 0 from (1, 2): three cells of two planes.
        {"row", false, 0, 0, {1, 2}, 8, 0, 0, 6, {18, 19, 20, 21, 22, 23, -1, -1}},
        // Along dimension 1 from (3, 0), plane 1.
        {"column", true, 1, 1, {3}, 3, 0, 0, 3, {7, 15, 23}},
        // A start beyond the matrix is its last cell: a run of one cell.
        {"beyond", false, 0, 0, {9, 9}, 4, 0, 0, 2, {22, 23, -1, -1}},
        // The count is held to what the array holds from the offset; a remainder short of a
        // cell is not copied.
        {"offset", false, 0, 0, {0, 1}, 5, 9, 2, 3, {-1, -1, 8, 9, -1}},
        // A negative plane counts from the last.
        {"plane -1", true, -1, 0, {0, 0}, 2, 0, 0, 2, {1, 3}},
        // Dimensions beyond the matrix's: a run of one cell.
        {"dimension 7", true, 0, 7, {2, 1}, 3, 0, 0, 1, {12, -1, -1}},
    };
    for (const Case &c : cases) {
        // A fresh array for every case keeps one run's values from passing as another's.
        jintArray a = ints(std::vector<jint>(c.length, -1));
        // The planar form takes the plane as an extra first argument and copies one value a cell;
        // the other form copies all planes of each cell.
        const jint settled =
            c.planar ? call(m, "copyVectorToArrayPlanar", "(II[I[III)I",
                            {jv(c.plane), jv(c.dim), jv(ints(c.start)), jv(a), jv(c.count), jv(c.offset)})
                           .i
                     : call(m, "copyVectorToArray", "(I[I[III)I",
                            {jv(c.dim), jv(ints(c.start)), jv(a), jv(c.count), jv(c.offset)})
                           .i;
        // The returned count can exceed what was written: "offset" settles on 3 values though only
        // 2 make up a whole cell.
        EXPECT_EQ(settled, c.settled) << c.what;
        EXPECT_EQ(ints_of(a), c.array) << c.what;
    }
    // Back the other way: plane 0 of the column at x 0.
    EXPECT_EQ(call(m, "copyArrayToVectorPlanar", "(II[I[III)I",
                   {jv(0), jv(1), jv(ints({0})), jv(ints({100, 200, 300})), jv(0), jv(0)})
                  .i,
              3);
    // Plane 0 received the third value, 300. Plane 1 still holds 2 * (0 + 4 * 2) + 1 = 17, so the
    // planar copy left its neighbour alone.
    EXPECT_EQ(ints_of(call(m, "getcellInt", "([I)[I", {jv(ints({0, 2}))}).l), (std::vector<jint>{300, 17}));
}

// An empty array has no offset to settle on: every vector copy gives 0 and changes nothing.
TEST_F(JavaMatrix, VectorCopiesOfEmptyArraysGiveZero) {
    jobject m = matrix(1, "float32", {4});
    call(m, "copyArrayToMatrix", "([F)I", {jv(floats({1, 2, 3, 4}))});
    EXPECT_EQ(call(m, "copyArrayToVector", "(I[I[FII)I", {jv(0), jv(ints({0})), jv(floats({})), jv(0), jv(0)}).i, 0);
    // The offset of 5 here, and the null start, count of 3 and offset of -2 in the next call, must
    // not matter once the array is empty.
    EXPECT_EQ(call(m, "copyVectorToArray", "(I[I[DII)I", {jv(0), jv(ints({0})), jv(doubles({})), jv(0), jv(5)}).i, 0);
    EXPECT_EQ(call(m, "copyArrayToVectorPlanar", "(II[I[III)I",
                   {jv(0), jv(0), jv(static_cast<jobject>(nullptr)), jv(ints({})), jv(3), jv(-2)})
                  .i,
              0);
    EXPECT_EQ(floats_out(m, 4), (std::vector<jfloat>{1, 2, 3, 4}));
}

TEST_F(JavaMatrix, MultiPlaneRealsCopyOutPlaneByPlane) {
    jobject m = matrix(3, "float64", {2});
    call(m, "setcell", "([I[D)V", {jv(ints({1})), jv(doubles({0.25, 0.5, 0.75}))});
    // Filled with -1, so the zeros of the untouched first cell are seen to have been copied.
    jdoubleArray out = doubles(std::vector<jdouble>(6, -1));
    EXPECT_EQ(call(m, "copyMatrixToArray", "([D)I", {jv(out)}).i, 6);
    EXPECT_EQ(doubles_of(out), (std::vector<jdouble>{0, 0, 0, 0.25, 0.5, 0.75}));
    jdoubleArray row = doubles(std::vector<jdouble>(6, -1));
    // An empty start array means coordinate 0 in every dimension, so the run covers both cells: 2
    // times 3 planes, 6 values.
    EXPECT_EQ(call(m, "copyVectorToArray", "(I[I[DII)I", {jv(0), jv(ints({})), jv(row), jv(0), jv(0)}).i, 6);
    EXPECT_EQ(doubles_of(row), (std::vector<jdouble>{0, 0, 0, 0.25, 0.5, 0.75}));
}

}  // namespace
