// Geometry caches: their fields after new and resize, growth (kept contents, refused sizes, a
// failed allocation), element writes, comparison within a tolerance, welding and the GPU objects
// kept for a cache.
#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "gl/gl_test_util.h"
#include "matrix/gl/mesh/pxm_gl_geometry_alloc.h"
#include "pxm_gl_cache.h"
#include "pxm_gl_proctable.h"
#include "pxm_library.h"
#include "pxm_memory.h"

namespace {

// Caches made through make() are recorded and released in TearDown, so a test that stops early at
// a failed ASSERT still gives back its blocks.
class GlCache : public pxmtest::Library {
protected:
    void TearDown() override {
        // The failure switch is global to the process as far as these tests go, so it is cleared
        // before anything else; a failure armed by one test would otherwise hit an allocation of
        // the next.
        pxm::gl::geometry_alloc_fail(0, 0);
        for (t_pxm_gl_cache *c : made_) {
            // Two steps are needed: the cache's free call releases what the cache holds and leaves
            // the record, which is then returned with the size of its type.
            pxm_gl_cache_free(c);
            pxm_freebytes(c, sizeof *c);
        }
    }
    t_pxm_gl_cache *make(long count, long components, long datatype) {
        t_pxm_gl_cache *c = pxm_gl_cache_new(count, components, datatype);
        // A null result goes back to the test but is not recorded, so TearDown does not read
        // through a null pointer.
        if (c) made_.push_back(c);
        return c;
    }
    // Copies n values from the start of the block. n counts single values, not elements, so one
    // element of three floats needs n = 3. The block must hold at least n values of T, since
    // nothing here checks its size.
    template <typename T> static std::vector<T> values(const t_pxm_gl_cache *c, size_t n) {
        std::vector<T> v(n);
        std::memcpy(v.data(), c->data, n * sizeof(T));
        return v;
    }
    // Overwrites the block from its start and leaves the bytes after v as they were. The fields
    // are not touched, so v must fit the size the cache already has.
    template <typename T> static void fill(t_pxm_gl_cache *c, const std::vector<T> &v) {
        std::memcpy(c->data, v.data(), v.size() * sizeof(T));
    }

private:
    std::vector<t_pxm_gl_cache *> made_;
};

// Ten elements of three floats give 10 x 3 x 4 = 120 bytes. The capacity counts elements (10)
// while the count counts single values (30), a difference the other tests rely on.
TEST_F(GlCache, NewSizesTheBlockForItsElements) {
    t_pxm_gl_cache *c = make(10, 3, GL_FLOAT);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c->data, nullptr);
    EXPECT_EQ(c->size, 120);
    EXPECT_EQ(c->capacity, 10);
    EXPECT_EQ(c->count, 30);
    EXPECT_EQ(c->components, 3);
    EXPECT_EQ(c->datasize, 4);
    EXPECT_EQ(c->datatype, GL_FLOAT);
    EXPECT_EQ(c->usage, 0x88E4);
    EXPECT_EQ(c->grow_factor, 64);
    // In these fields -1 means that nothing is set yet; destroying a GPU object puts gl_id back to
    // the same value.
    EXPECT_EQ(c->gl_id, -1);
    EXPECT_EQ(c->buffer_kind, -1);
    EXPECT_EQ(c->buffer_target, -1);
    EXPECT_EQ(c->primitive, -1);
    EXPECT_EQ(c->valid, 1);
    EXPECT_EQ(c->owns_data, 1);
}

TEST_F(GlCache, ResizeAddsToTheBlockAndKeepsItsStart) {
    t_pxm_gl_cache *c = make(10, 3, GL_FLOAT);
    std::vector<float> first(30);
    // Multiples of one half are exact in a float, so the contents can be compared for equality
    // after the resize.
    for (size_t i = 0; i < first.size(); ++i) first[i] = float(i) * 0.5f;
    fill(c, first);
    ASSERT_EQ(pxm_gl_cache_resize(c, 10, 3, GL_FLOAT, 1), PXM_ERR_NONE);
    // The 120 bytes asked for are added to the 120 already there. The capacity and count checked
    // below describe only the latest request, not the whole block, so the size is the field that
    // shows the total.
    EXPECT_EQ(c->size, 240);
    EXPECT_EQ(values<float>(c, 30), first);
    EXPECT_EQ(c->capacity, 10);
    EXPECT_EQ(c->count, 30);
    // Without keep the new block starts empty.
    ASSERT_EQ(pxm_gl_cache_resize(c, 1, 3, GL_FLOAT, 0), PXM_ERR_NONE);
    // One more element of three floats adds 12 bytes, 240 + 12, so the size keeps adding up even
    // when the contents are dropped.
    EXPECT_EQ(c->size, 252);
    // These three values were 0, 0.5 and 1 before the call, so zeros here can only come from a
    // cleared block.
    EXPECT_EQ(values<float>(c, 3), (std::vector<float>{0, 0, 0}));
}

// With no elements and no components, the cache is still a usable record, but it is not valid and
// its datatype stays unset although GL_FLOAT was passed. Growing it by nothing is refused and must
// not give it a block.
TEST_F(GlCache, AnEmptyCacheKeepsNoBlock) {
    t_pxm_gl_cache *c = make(0, 0, GL_FLOAT);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->data, nullptr);
    EXPECT_EQ(c->size, 0);
    EXPECT_EQ(c->valid, 0);
    EXPECT_EQ(c->datatype, -1);
    EXPECT_EQ(pxm_gl_cache_grow(c, 0, 1), PXM_ERR_INVALID_PTR);
    EXPECT_EQ(c->data, nullptr);
    EXPECT_EQ(c->valid, 0);
}

TEST_F(GlCache, SizesPastThirtyTwoBitsAreRefusedAndChangeNothing) {
    t_pxm_gl_cache *c = make(4, 3, GL_FLOAT);
    // The address is kept because a refused call must leave the very same block in place, not an
    // equal copy of it.
    void *block = c->data;
    const struct {
        long count, components, datatype;
    } cases[] = {
        {1L << 20, 1L << 12, GL_UNSIGNED_BYTE},  // 2^32 values, which wrap to 0 in 32 bits
        {INT32_MAX / 2, 3, GL_FLOAT},            // the values fit, their bytes do not
        {1L << 31, 1, GL_UNSIGNED_BYTE},
        {-1, 3, GL_FLOAT},
    };
    for (const auto &k : cases) {
        EXPECT_EQ(pxm_gl_cache_resize(c, k.count, k.components, k.datatype, 1), PXM_ERR_INVALID_PTR) << k.count;
        EXPECT_EQ(c->data, block);
        // Four elements of three floats are 4 x 3 x 4 = 48 bytes, the state from before the first
        // case. All cases run on the same cache, so a change made by one would also show in the
        // next.
        EXPECT_EQ(c->size, 48);
        EXPECT_EQ(c->capacity, 4);
    }
    // Growing has the same limits as resizing: INT32_MAX further elements overflow the byte size,
    // and -100 would take the four elements below zero.
    EXPECT_EQ(pxm_gl_cache_grow(c, INT32_MAX, 1), PXM_ERR_INVALID_PTR);
    EXPECT_EQ(pxm_gl_cache_grow(c, -100, 1), PXM_ERR_INVALID_PTR);
    EXPECT_EQ(c->size, 48);
}

TEST_F(GlCache, AFailedGrowKeepsTheOldBlock) {
    t_pxm_gl_cache *c = make(4, 1, GL_INT);
    fill<int32_t>(c, {1, 2, 3, 4});
    void *block = c->data;
    // A new cache of this kind is valid, so the flag is cleared by hand first; a failing grow that
    // set it on its way would then be noticed.
    c->valid = 0;
    // The first argument is how many allocations to let through and the second how many to fail
    // after that, so (0, 1) fails just the next one.
    pxm::gl::geometry_alloc_fail(0, 1);
    EXPECT_EQ(pxm_gl_cache_grow(c, 16, 1), PXM_ERR_GENERIC);
    EXPECT_EQ(c->data, block);
    EXPECT_EQ(c->size, 16);
    EXPECT_EQ(c->valid, 0);
    EXPECT_EQ(values<int32_t>(c, 4), (std::vector<int32_t>{1, 2, 3, 4}));
    // The single failure was used up by the grow above and has to be armed again for the resize.
    pxm::gl::geometry_alloc_fail(0, 1);
    EXPECT_EQ(pxm_gl_cache_resize(c, 4, 1, GL_INT, 1), PXM_ERR_GENERIC);
    EXPECT_EQ(c->capacity, 4);
}

TEST_F(GlCache, AppendWritesOneElementNTimesPastTheCapacity) {
    t_pxm_gl_cache *c = make(10, 3, GL_FLOAT);
    const float v[3] = {1.5f, -2, 3};
    // The three floats in v are one element, and the count of 3 repeats that element; v is not
    // read as three elements.
    ASSERT_EQ(pxm_gl_cache_append(c, v, 3, 3, GL_FLOAT), PXM_ERR_NONE);
    // Room was made for grow_factor x 3 elements more, with the block's contents kept.
    EXPECT_EQ(c->size, 120 + 64 * 3 * 12);
    // The count and capacity still describe the ten elements the cache was made with, so they
    // cannot be used to find the end of what was appended.
    EXPECT_EQ(c->count, 30);
    EXPECT_EQ(c->capacity, 10);
    std::vector<float> got(9);
    // The write begins at the capacity, 10 elements x 12 bytes = 120, so the three copies take
    // bytes 120 to 155.
    std::memcpy(got.data(), static_cast<char *>(c->data) + 120, sizeof(float) * 9);
    EXPECT_EQ(got, (std::vector<float>{1.5f, -2, 3, 1.5f, -2, 3, 1.5f, -2, 3}));
}

TEST_F(GlCache, ReplaceGrowsInStepsUntilTheRangeFits) {
    t_pxm_gl_cache *c = make(10, 3, GL_FLOAT);
    fill<float>(c, {7, 8, 9});
    // A small step makes the growth visible: with the default of 64 a single step would already
    // cover the range.
    c->grow_factor = 2;
    const float v[3] = {4, 5, 6};
    ASSERT_EQ(pxm_gl_cache_replace(c, 20, v, 1, 3, GL_FLOAT), PXM_ERR_NONE);
    // 21 elements need 252 bytes: six steps of two elements past the 120 there were.
    EXPECT_EQ(c->size, 120 + 6 * 24);
    EXPECT_EQ(values<float>(c, 3), (std::vector<float>{7, 8, 9}));
    std::vector<float> got(3);
    std::memcpy(got.data(), static_cast<char *>(c->data) + 20 * 12, sizeof(float) * 3);
    EXPECT_EQ(got, (std::vector<float>{4, 5, 6}));
    EXPECT_EQ(c->capacity, 10);
    // A grow factor of 0 still makes room.
    c->grow_factor = 0;
    EXPECT_EQ(pxm_gl_cache_replace(c, 30, v, 2, 3, GL_FLOAT), PXM_ERR_NONE);
    // Only the lower bound is checked, because the step used for a factor of 0 is not part of the
    // contract. The range ends at element 30 + 2 = 32, which needs 384 bytes.
    EXPECT_GE(c->size, 32 * 12);
}

TEST_F(GlCache, WritesOfAnotherTypeAreRefused) {
    t_pxm_gl_cache *c = make(2, 1, GL_FLOAT);
    fill<float>(c, {1, 2});
    const double d = 5;
    // A double has 8 bytes and the cache's floats have 4, so the write is stopped by the size
    // comparison and gets the general error.
    EXPECT_EQ(pxm_gl_cache_replace(c, 0, &d, 1, 1, GL_DOUBLE), PXM_ERR_GENERIC);
    // A 4-byte type that cannot be copied passes the size test and is refused after it.
    const int16_t s[2] = {3, 3};
    EXPECT_EQ(pxm_gl_cache_replace(c, 0, s, 1, 1, GL_SHORT), PXM_ERR_MISMATCH_TYPE);
    EXPECT_EQ(values<float>(c, 2), (std::vector<float>{1, 2}));
    EXPECT_EQ(pxm_gl_cache_append(c, nullptr, 1, 1, GL_FLOAT), PXM_ERR_INVALID_PTR);
}

// Each case puts two elements side by side in a fresh cache and compares them. The tolerance is
// converted to the cache's own type before use: 2.9 becomes 2 for bytes, and 256.7 becomes 256,
// whose low byte is 0 and therefore matches nothing.
TEST_F(GlCache, CompareTakesTheToleranceInTheCachesType) {
    struct Case {
        long datatype;
        std::vector<uint8_t> a, b;  // one-component elements, as bytes of the type
        double tolerance;
        long expected;
    };
    // The byte count follows from the argument's type, so each literal must have exactly the type
    // its datatype names: 2.0 gives 8 bytes for GL_DOUBLE, while 1.25f gives 4 for GL_FLOAT.
    auto of = [](auto v) {
        std::vector<uint8_t> bytes(sizeof v);
        std::memcpy(bytes.data(), &v, sizeof v);
        return bytes;
    };
    const Case cases[] = {
        {GL_FLOAT, of(1.25f), of(1.25f), 0, 0},  // strictly within: a tolerance of 0 never matches
        {GL_FLOAT, of(1.25f), of(1.25f), 0.001, 1},
        {GL_FLOAT, of(1.25f), of(1.2505f), 0.001, 1},
        {GL_FLOAT, of(1.25f), of(1.252f), 0.001, 0},
        {GL_DOUBLE, of(2.0), of(2.0 + 1e-12), 1e-11, 1},
        {GL_UNSIGNED_BYTE, of(uint8_t(9)), of(uint8_t(9)), 256.7, 0},  // the low byte of 256
        {GL_UNSIGNED_BYTE, of(uint8_t(9)), of(uint8_t(10)), 2.9, 1},
        {GL_UNSIGNED_BYTE, of(uint8_t(0)), of(uint8_t(1)), 2, 1},  // bounds below 0 hold
        {GL_INT, of(int32_t(-5)), of(int32_t(-6)), 2, 1},
        {GL_INT, of(int32_t(-5)), of(int32_t(-7)), 2, 0},
        {GL_UNSIGNED_INT, of(uint32_t(7)), of(uint32_t(7)), 1, 1},
        {GL_UNSIGNED_INT, of(uint32_t(0)), of(uint32_t(0)), 1, 0},  // 0 - 1 wraps above 0
    };
    for (const Case &k : cases) {
        t_pxm_gl_cache *c = make(2, 1, k.datatype);
        std::memcpy(c->data, k.a.data(), k.a.size());
        // The second element starts where the first ends; with one component, the length of the
        // first value is also the distance between elements.
        std::memcpy(static_cast<char *>(c->data) + k.a.size(), k.b.data(), k.b.size());
        EXPECT_EQ(pxm_gl_cache_compare(c, 0, 1, k.tolerance), k.expected) << k.datatype << " " << k.tolerance;
    }
}

TEST_F(GlCache, CompareReadsNothingOutsideTheBlock) {
    t_pxm_gl_cache *c = make(3, 3, GL_FLOAT);
    // Nothing was filled in, so the match depends on a new block having equal contents in all its
    // elements.
    EXPECT_EQ(pxm_gl_cache_compare(c, 0, 2, 1), 1);
    // Index 3 is the first one past the end. 1L << 40 has only zeros in its low 32 bits, so an
    // index cut to 32 bits would turn into 0 and match; both argument positions are tried.
    for (long outside : {3L, 4L, -1L, 1L << 40}) {
        EXPECT_EQ(pxm_gl_cache_compare(c, 0, outside, 1), 0) << outside;
        EXPECT_EQ(pxm_gl_cache_compare(c, outside, 0, 1), 0) << outside;
    }
    EXPECT_EQ(pxm_gl_cache_compare(nullptr, 0, 0, 1), 0);
}

TEST_F(GlCache, WeldKeepsTheDistinctElementsInTheirOrder) {
    t_pxm_gl_cache *c = make(6, 3, GL_FLOAT);
    // Elements 2, 4 and 5 lie within 0.01 of elements 0, 1 and 3 in every component. The earlier
    // element survives with its own values, not an average, which is why the expected result has
    // exact zeros and ones.
    fill<float>(c, {0, 0, 0, 1, 0, 0, 0.004f, 0, 0.002f, 0, 1, 0, 1.003f, 0, 0, 0, 1.001f, 0});
    ASSERT_EQ(pxm_gl_cache_weld(c, 0.01), PXM_ERR_NONE);
    EXPECT_EQ(c->capacity, 3);
    EXPECT_EQ(c->count, 9);
    EXPECT_EQ(values<float>(c, 9), (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
    // One component: the kept count is the element count.
    t_pxm_gl_cache *d = make(6, 1, GL_FLOAT);
    // Repeats need not be neighbours: the last 1 and 3 are dropped although other values stand
    // between them and their first appearance.
    fill<float>(d, {3, 3, 1, 2, 1, 3});
    ASSERT_EQ(pxm_gl_cache_weld(d, 0.5), PXM_ERR_NONE);
    EXPECT_EQ(d->capacity, 3);
    EXPECT_EQ(values<float>(d, 3), (std::vector<float>{3, 1, 2}));
}

TEST_F(GlCache, WeldLeavesOtherTypesOneElementLong) {
    t_pxm_gl_cache *c = make(4, 1, GL_INT);
    fill<int32_t>(c, {5, 5, 6, 7});
    ASSERT_EQ(pxm_gl_cache_weld(c, 0.5), PXM_ERR_NONE);
    EXPECT_EQ(c->capacity, 1);
    EXPECT_EQ(values<int32_t>(c, 1), (std::vector<int32_t>{5}));
}

// Null is answered in two ways: the reset and destroy calls report an invalid pointer, while the
// calls that free, size, append or weld do nothing and succeed. Callers that test the result
// depend on which group a call is in.
TEST_F(GlCache, NullCachesAndResetValues) {
    EXPECT_EQ(pxm_gl_cache_reset(nullptr), PXM_ERR_INVALID_PTR);
    EXPECT_EQ(pxm_gl_cache_clear(nullptr), PXM_ERR_INVALID_PTR);
    EXPECT_EQ(pxm_gl_cache_destroy(nullptr), PXM_ERR_INVALID_PTR);
    EXPECT_EQ(pxm_gl_cache_buffer_destroy(nullptr), PXM_ERR_INVALID_PTR);
    EXPECT_EQ(pxm_gl_cache_free(nullptr), PXM_ERR_NONE);
    EXPECT_EQ(pxm_gl_cache_grow(nullptr, 4, 1), PXM_ERR_NONE);
    EXPECT_EQ(pxm_gl_cache_resize(nullptr, 4, 1, GL_FLOAT, 1), PXM_ERR_NONE);
    const float v = 1;
    EXPECT_EQ(pxm_gl_cache_append(nullptr, &v, 1, 1, GL_FLOAT), PXM_ERR_NONE);
    EXPECT_EQ(pxm_gl_cache_weld(nullptr, 1), PXM_ERR_NONE);
    t_pxm_gl_cache *c = make(4, 2, GL_DOUBLE);
    // Any value other than the default of 64 would do; it lets the check below tell a reset field
    // from one left alone.
    c->grow_factor = 3;
    ASSERT_EQ(pxm_gl_cache_reset(c), PXM_ERR_NONE);
    EXPECT_EQ(c->data, nullptr);
    EXPECT_EQ(c->grow_factor, 64);
    EXPECT_EQ(c->datasize, 0);
    // Nothing is deleted for a cache without a GPU object.
    EXPECT_EQ(pxm_gl_cache_buffer_destroy(c), PXM_ERR_GENERIC);
}

TEST_F(GlCache, TypesAndSizes) {
    const struct {
        long datatype, size;
    } sizes[] = {{GL_UNSIGNED_BYTE, 1}, {GL_DOUBLE, 8}, {GL_FLOAT, 4}, {GL_INT, 4}, {GL_SHORT, 4}, {0, 4}};
    for (const auto &s : sizes) EXPECT_EQ(pxm_gl_cache_datasize_from_datatype(s.datatype), s.size) << s.datatype;
    const struct {
        t_symbol *type;
        long datatype;
    } types[] = {{_pxm_sym_char, GL_UNSIGNED_BYTE}, {_pxm_sym_long, GL_UNSIGNED_INT}, {_pxm_sym_float32, GL_FLOAT},
                 {_pxm_sym_float64, GL_DOUBLE},     {_pxm_sym_symbol, GL_FLOAT},      {nullptr, GL_FLOAT}};
    for (const auto &t : types) EXPECT_EQ(pxm_gl_cache_datatype_from_symbol(t.type), t.datatype);
}

TEST_F(GlCache, BufferDestroyDeletesTheCachesGpuObject) {
    // The GL calls below need a current context, so this object comes first and lives to the end
    // of the test.
    gltest::LayerContext context;
    ASSERT_TRUE(context.ok());
    t_pxm_glproctable *t = _pxm_gl_get_proctable();
    t_pxm_gl_cache *c = make(4, 3, GL_FLOAT);
    GLuint buffer = 0;
    t->glGenBuffersARB(1, &buffer);
    // Generating only reserves a name; the buffer object comes into being when the name is first
    // bound. Without the bind, the check that the buffer exists would fail.
    t->glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer);
    t->glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    ASSERT_TRUE(t->glIsBufferARB(buffer));
    // The id alone does not say what it names, so kind and id are set together: the kind selects
    // whether a buffer or a display list is deleted.
    c->buffer_kind = PXM_GL_CACHE_VERTEXBUFFER;
    c->gl_id = static_cast<int32_t>(buffer);
    EXPECT_EQ(pxm_gl_cache_buffer_destroy(c), PXM_ERR_NONE);
    EXPECT_FALSE(t->glIsBufferARB(buffer));
    // Forgetting the id keeps a second destroy from deleting a name that GL may have handed out
    // again.
    EXPECT_EQ(c->gl_id, -1);
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glEndList();
    c->buffer_kind = PXM_GL_CACHE_DISPLAYLIST;
    c->gl_id = static_cast<int32_t>(list);
    // Destroy deletes the list and frees the block, and keeps the record.
    EXPECT_EQ(pxm_gl_cache_destroy(c), PXM_ERR_NONE);
    EXPECT_FALSE(glIsList(list));
    EXPECT_EQ(c->data, nullptr);
    EXPECT_EQ(c->gl_id, -1);
}

}  // namespace
