// The GL procedure table: its slot order and types, the accessor's fallback, and the binding
// stubs (bound per context, reported and retried when the platform has nothing, arguments
// passed on unchanged).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "gl_test_util.h"
#include "pxm_gl_proctable.h"

namespace {

using gltest::LayerContext;
using gltest::OutsideContext;
using gltest::posts_of;
using gltest::unbound;

// Both messages are compared as whole lines, so a change of wording in the library has to be
// repeated here.
const char kFallback[] = "trying to use glproctable while either context or proctable is invalid. using global proctable";
const char kInvalid[] = "pxm.gl: invalid extension called";

// Turns the address of a member of the global table into its slot number: the byte offset from the
// table's start over the pointer size. With 8-byte pointers, a member at byte 1184 is slot 148. A
// member of another table would give a meaningless number.
size_t slot_of(const void *member) {
    return static_cast<size_t>(static_cast<const char *>(member) - reinterpret_cast<const char *>(&pxm_gl_global_proctable)) /
           sizeof(void *);
}

// The cases sit at the ends of the table and on both sides of its joins: 147 and 148 where the ARB
// names start, 974 and 975 where gl gives way to wgl. An entry added or dropped in between shifts
// the later ones and shows here.
TEST(GlProcTable, SlotsSitWhereTheListPutsThem) {
    EXPECT_EQ(sizeof(t_pxm_glproctable), 1048 * sizeof(void *));
    const struct {
        size_t slot;
        const char *name;
        const void *member;
    } cases[] = {
        {0, "glBlendColor", &pxm_gl_global_proctable.glBlendColor},
        {147, "glGetBufferPointerv", &pxm_gl_global_proctable.glGetBufferPointerv},
        {148, "glActiveTextureARB", &pxm_gl_global_proctable.glActiveTextureARB},
        {350, "glBlendColorEXT", &pxm_gl_global_proctable.glBlendColorEXT},
        {974, "glFramebufferTextureFaceEXT", &pxm_gl_global_proctable.glFramebufferTextureFaceEXT},
        {975, "wglCreateBufferRegionARB", &pxm_gl_global_proctable.wglCreateBufferRegionARB},
        {1047, "wglQueryFrameTrackingI3D", &pxm_gl_global_proctable.wglQueryFrameTrackingI3D},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(slot_of(c.member), c.slot) << c.name;
        EXPECT_STREQ(pxm::gl::proc_name(c.slot), c.name);
    }
    // The first number past the last slot, 1047, has no name.
    EXPECT_EQ(pxm::gl::proc_name(1048), nullptr);
}

// The void case needs its own branch, discarded at compile time, because sizeof(void) is not
// valid.
template <typename T> constexpr bool wide_integer() {
    if constexpr (std::is_void<T>::value) return false;
    else return std::is_integral<T>::value && sizeof(T) == 8;
}

// The entry list is expanded once with a macro that turns each entry into a block of checks,
// comparing the first letter of its kind (V, B, W or another) with the C++ result type. The
// failure names the entry, so a wrong letter is found without searching the list.
TEST(GlProcTable, ResultKindsMatchTheirTypes) {
    int counts[4] = {0, 0, 0, 0};  // void, GLboolean, 64-bit, other
    bool agree = true;
#define PXM_GLPROC(slot, name, result, params, args, kind)                                                        \
    {                                                                                                             \
        const char k = #kind[0];                                                                                  \
        const bool is_void = std::is_void<result>::value;                                                        \
        const bool is_bool = std::is_same<result, GLboolean>::value;                                             \
        const bool is_wide = wide_integer<result>();                                                              \
        counts[k == 'V' ? 0 : k == 'B' ? 1 : k == 'W' ? 2 : 3]++;                                                 \
        if ((k == 'V') != is_void || (k == 'B') != is_bool || (k == 'W') != is_wide) {                            \
            agree = false;                                                                                        \
            ADD_FAILURE() << #name << " is listed as " << k;                                                      \
        }                                                                                                         \
    }
#include "pxm_glproc_entries.h"
#undef PXM_GLPROC
    EXPECT_TRUE(agree);
    // The four counts add up to 1048, the number of slots, so the wgl entries are counted here as
    // well.
    EXPECT_EQ(counts[0], 936);
    EXPECT_EQ(counts[1], 22);
    EXPECT_EQ(counts[2], 2);
    EXPECT_EQ(counts[3], 88);
}

// Brings two spellings of a declaration to one form: runs of white space become one space, then
// spaces around brackets, commas and stars go. "void * f( int a )" becomes "void*f(int a)". The
// order of the two steps does not change the result, but both sides of a comparison have to pass
// through here.
std::string squeeze(std::string s) {
    s = std::regex_replace(s, std::regex(R"(\s+)"), " ");
    s = std::regex_replace(s, std::regex(R"(\s*([(),*])\s*)"), "$1");
    return s;
}

// The wgl slots have the signatures of the registry's wgl.xml (the gl slots are checked
// against glext.h when the library compiles).
TEST(GlProcTable, WglSlotsHaveTheRegistrySignatures) {
    std::ifstream in(std::string(RUX_KHRONOS_API) + "/wgl.xml");
    ASSERT_TRUE(in) << "wgl.xml of khronos-api is missing";
    std::stringstream text;
    text << in.rdbuf();
    const std::string xml = text.str();
    std::vector<std::pair<std::string, std::string>> ours;
// Empty, so that the gl entries vanish and only the wgl ones are collected below.
#define PXM_GLPROC(slot, name, result, params, args, kind)
// The name is kept apart from the signature because it is the key for the search in the XML.
#define PXM_WGLPROC(slot, name, result, params, args, kind) ours.emplace_back(#name, squeeze(#result " " #name #params));
#include "pxm_glproc_entries.h"
#undef PXM_WGLPROC
#undef PXM_GLPROC
    // Slots 975 to 1047 are 73 entries. A lower count would mean that the loop below checks less
    // than it seems to.
    ASSERT_EQ(ours.size(), 73u);
    const std::regex tags("<[^>]*>");
    for (const auto &[name, signature] : ours) {
        // The closing proto tag is part of the search, so that only the definition of a command
        // matches, not another mention of its name. From there the search goes back to the start
        // of the prototype and on to the end of the command.
        const size_t at = xml.find("<name>" + name + "</name></proto>");
        ASSERT_NE(at, std::string::npos) << name;
        const size_t begin = xml.rfind("<proto>", at);
        const size_t end = xml.find("</command>", at);
        std::string block = xml.substr(begin, end - begin);
        // proto, then each param, joined as a declaration.
        std::string proto = block.substr(0, block.find("</proto>"));
        std::vector<std::string> params;
        for (size_t p = block.find("<param"); p != std::string::npos; p = block.find("<param", p + 1)) {
            // The piece starts at the opening tag itself, so stripping the tags also removes its
            // attributes and leaves just the type and name.
            const size_t close = block.find("</param>", p);
            params.push_back(std::regex_replace(block.substr(p, close - p), tags, ""));
        }
        std::string decl = std::regex_replace(proto, tags, "") + "(";
        for (size_t i = 0; i < params.size(); ++i) decl += (i ? ", " : "") + params[i];
        // The registry lists no parameter for a function without arguments, where the C
        // declaration says void.
        decl += params.empty() ? "void)" : ")";
        EXPECT_EQ(signature, squeeze(decl)) << name;
    }
}

TEST(GlProcTable, WithoutAContextTheGlobalTableAnswersAfterTheMessage) {
    t_pxm_glproctable *t = nullptr;
    const auto lines = posts_of([&] { t = _pxm_gl_get_proctable(); });
    EXPECT_EQ(t, &pxm_gl_global_proctable);
    EXPECT_EQ(lines, std::vector<std::string>{kFallback});
}

// The layer's context still exists here but is no longer the current one, so the accessor must not
// keep answering with its table.
TEST(GlProcTable, AContextFromOutsideTheLayerFallsBackToo) {
    LayerContext ours;
    ASSERT_TRUE(ours.ok());
    EXPECT_EQ(_pxm_gl_get_proctable(), &ours.table);
    OutsideContext outside;
    ASSERT_TRUE(outside.ok());
    EXPECT_EQ(pxm_gl_get_context(), nullptr);
    t_pxm_glproctable *t = nullptr;
    const auto lines = posts_of([&] { t = _pxm_gl_get_proctable(); });
    EXPECT_EQ(t, &pxm_gl_global_proctable);
    EXPECT_EQ(lines, std::vector<std::string>{kFallback});
}

// Slot 0 is glBlendColor and 350 its EXT twin. The first call replaces the stub in one slot of one
// table; the twin, the global table and a context made later keep theirs.
TEST(GlProcTable, AFirstCallBindsTheSlotOfTheCurrentContextOnly) {
    LayerContext a;
    ASSERT_TRUE(a.ok());
    ASSERT_TRUE(unbound(&a.table, 0));
    const auto lines = posts_of([] { _pxm_gl_get_proctable()->glBlendColor(0.25f, 0.5f, 0.75f, 1.f); });
    // The streamed text is evaluated only on failure, when there is a first line to show.
    EXPECT_TRUE(lines.empty()) << lines.front();
    EXPECT_FALSE(unbound(&a.table, 0));
    EXPECT_TRUE(unbound(&a.table, 350)) << "glBlendColorEXT is bound by its own name";
    EXPECT_TRUE(unbound(&pxm_gl_global_proctable, 0));
    GLfloat colour[4] = {0, 0, 0, 0};
    // Read back directly from GL, to show that the first call also reached the driver and did not
    // merely bind the slot.
    glGetFloatv(GL_BLEND_COLOR, colour);
    EXPECT_EQ(colour[1], 0.5f);
    LayerContext b;
    ASSERT_TRUE(b.ok());
    EXPECT_TRUE(unbound(&b.table, 0)) << "a later context starts with the stub";
}

// A failed lookup leaves the stub in its slot, so the second call looks the name up again and
// posts again: two calls, two lines.
TEST(GlProcTable, AMissingEntryPointIsReportedOnEveryCallAndAnswersZero) {
    LayerContext a;
    ASSERT_TRUE(a.ok());
    const auto lines = posts_of([] {
        for (int i = 0; i < 2; ++i) _pxm_gl_get_proctable()->glTexImage4DSGIS(0, 0, 0, 1, 1, 1, 1, 0, 0, 0, nullptr);
    });
    EXPECT_EQ(lines, (std::vector<std::string>{kInvalid, kInvalid}));
    EXPECT_TRUE(unbound(&a.table, 400));
    // Starts as GL_TRUE so that GL_FALSE can only come from the call.
    GLboolean answer = GL_TRUE;
    posts_of([&] { answer = _pxm_gl_get_proctable()->glIsAsyncMarkerSGIX(1); });
    EXPECT_EQ(answer, GL_FALSE);
    EXPECT_TRUE(unbound(&a.table, slot_of(&pxm_gl_global_proctable.glIsAsyncMarkerSGIX)));
}

// A stub is not told which table it was called from. It stores the pointer in the table of the
// context that is current, so the slot of a stays unbound although the call went through it.
TEST(GlProcTable, AStubReachedThroughAnotherTableBindsInTheCurrentOne) {
    LayerContext a;
    LayerContext b;  // current now
    ASSERT_TRUE(a.ok() && b.ok());
    const auto lines = posts_of([&] { a.table.glBlendEquation(GL_FUNC_ADD); });
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(unbound(&a.table, 1));
    EXPECT_FALSE(unbound(&b.table, 1));
}

// What the test resolver's entry points received.
struct Received {
    float f[4];
    double d[2];
    HDC dc;
    INT64 wide[3];
} g_received;

void APIENTRY record_blend_color(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    g_received.f[0] = r;
    g_received.f[1] = g;
    g_received.f[2] = b;
    g_received.f[3] = a;
}
void APIENTRY record_depth_bounds(GLclampd lo, GLclampd hi) {
    g_received.d[0] = lo;
    g_received.d[1] = hi;
}
INT64 record_swap_msc(HDC dc, INT64 target, INT64 divisor, INT64 remainder) {
    g_received.dc = dc;
    g_received.wide[0] = target;
    g_received.wide[1] = divisor;
    g_received.wide[2] = remainder;
    // The two halves of the value differ, so a result cut to 32 bits or with its halves swapped is
    // noticed.
    return INT64{0x7EDCBA9876543210};
}

// Answers three names with the recorders above and the rest with null, for as long as the object
// lives. The destructor also runs when an assertion leaves the test early, so the recorders do not
// stay in place for later tests.
class Resolver {
public:
    Resolver() {
        plat::gl_set_proc_resolver([](const char *name) -> void * {
            if (!std::strcmp(name, "glBlendColor")) return reinterpret_cast<void *>(&record_blend_color);
            if (!std::strcmp(name, "glDepthBoundsEXT")) return reinterpret_cast<void *>(&record_depth_bounds);
            if (!std::strcmp(name, "wglSwapBuffersMscOML")) return reinterpret_cast<void *>(&record_swap_msc);
            return nullptr;
        });
    }
    ~Resolver() { plat::gl_set_proc_resolver(nullptr); }
};

TEST(GlProcTable, ArgumentsAndResultsPassUnchanged) {
    LayerContext a;
    ASSERT_TRUE(a.ok());
    // Has to be in place before the first calls below, because a slot takes its pointer on the
    // first call and keeps it.
    Resolver resolver;
    g_received = {};
    // Values that a clamp to 0..1 would change: one is negative and one lies near the largest
    // float. The comparisons are exact, since nothing may be rounded on the way.
    _pxm_gl_get_proctable()->glBlendColor(0.1f, -2.5e-8f, 3.4e38f, 1.f / 3.f);
    EXPECT_EQ(g_received.f[0], 0.1f);
    EXPECT_EQ(g_received.f[1], -2.5e-8f);
    EXPECT_EQ(g_received.f[2], 3.4e38f);
    EXPECT_EQ(g_received.f[3], 1.f / 3.f);
    // Neither 0.1 nor 1/3 is the same number as a float, so a detour through float would show.
    _pxm_gl_get_proctable()->glDepthBoundsEXT(0.1, 1.0 / 3.0);
    EXPECT_EQ(g_received.d[0], 0.1);
    EXPECT_EQ(g_received.d[1], 1.0 / 3.0);
    // The handle needs more than 32 bits, which shows a cut pointer.
    HDC dc = reinterpret_cast<HDC>(uintptr_t{0x123456789A});
    // The last argument, 1 << 40, has 32 zero bits at its low end and would arrive as 0 if it were
    // cut to an int.
    const INT64 r = _pxm_gl_get_proctable()->wglSwapBuffersMscOML(dc, INT64{0x0102030405060708},
                                                                    -INT64{0x1122334455667788}, INT64{1} << 40);
    EXPECT_EQ(r, INT64{0x7EDCBA9876543210});
    EXPECT_EQ(g_received.dc, dc);
    EXPECT_EQ(g_received.wide[0], INT64{0x0102030405060708});
    EXPECT_EQ(g_received.wide[1], -INT64{0x1122334455667788});
    EXPECT_EQ(g_received.wide[2], INT64{1} << 40);
    // The calls went through the bound slots: the stubs are gone from this context's table.
    EXPECT_FALSE(unbound(&a.table, 0));
    EXPECT_FALSE(unbound(&a.table, 1014));
}

// Binds a slot of the global table for the rest of the process: a process of its own.
TEST(GlProcTableIsolated, AFirstCallUnderAnOutsideContextBindsTheGlobalSlot) {
    {
        OutsideContext outside;
        ASSERT_TRUE(outside.ok());
        // Through the slot itself: the stub chooses a table twice, to store and to call.
        const auto lines = posts_of([] { pxm_gl_global_proctable.glBlendColor(0.f, 0.f, 0.f, 1.f); });
        EXPECT_EQ(lines, (std::vector<std::string>{kFallback, kFallback}));
        EXPECT_FALSE(unbound(&pxm_gl_global_proctable, 0));
    }
    // The binding outlives the outside context. Here the new table starts with the bound pointer,
    // where it starts with the stub as long as the global slot is unbound.
    LayerContext later;
    ASSERT_TRUE(later.ok());
    EXPECT_FALSE(unbound(&later.table, 0)) << "a later context copies the bound slot";
    const auto lines = posts_of([] { _pxm_gl_get_proctable()->glBlendColor(0.f, 0.f, 0.f, 1.f); });
    EXPECT_TRUE(lines.empty());
}

}  // namespace
