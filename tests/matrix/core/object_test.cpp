// Library objects and classes over the runtime's: result codes and their messages, posting on
// behalf of the patcher box that carries an object, the forwarders and the library namespace.
#include <algorithm>
#include <cstddef>
#include <string>
#include <thread>

#include "pxm_test_util.h"

#include "pxm_linklist.h"
#include "pxm_object.h"
#include "matrix/core/pxm_result.h"
#include "rux_class.h"
#include "rux_linklist.h"
#include "rux_mess.h"
#include "rux_notify.h"
#include "rux_obex.h"
#include "rux_sched.h"
#include "rux_symbol.h"

namespace {

using pxmtest::Library;
using pxmtest::posts_of;

// A runtime object with obex storage: stands for a patcher box.
struct t_box {
    t_object ob;
    void *obex;
};

// Made on first use and kept for the rest of the process. The class has no constructor, so the
// tests make instances with object_alloc directly.
t_class *box_class() {
    static t_class *c = [] {
        t_class *k = class_new("pxmtest_box", nullptr, nullptr, sizeof(t_box), nullptr, 0);
        // Without this offset the runtime could not find the storage in which the tests keep the
        // "ruxwrapper" and "#B" entries.
        class_obexoffset_set(k, offsetof(t_box, obex));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// A library class whose method takes words and doubles mixed, and records them.
struct t_thing {
    t_object ob;
    void *obex;
    long a, c;
    double b, d;
};

// Looks the class up by name on each call, so it depends on thing_class having registered the
// class first.
void *thing_new() { return object_alloc(pxm_class_findbyname(gensym("pxmtest_thing"))); }

// Words and doubles alternate because calling conventions may pass the two kinds in different
// registers. A forwarder that mixed them up would store wrong values here. The sum of the words
// comes back as the result: 3 and 4 give 7.
void *thing_mixed(t_thing *x, long a, double b, long c, double d) {
    x->a = a;
    x->b = b;
    x->c = c;
    x->d = d;
    return reinterpret_cast<void *>(a + c);
}

// Answers the first, eighth, ninth and last of sixteen words as decimal digits.
void *thing_last(t_thing *, long w0, long, long, long, long, long, long, long w7, long w8, long, long, long, long, long,
                 long, long w15) {
    // Each watched word has its own decimal place, so a shifted or lost argument shows up as a
    // wrong digit. The words 1, 2, 3 and 4 give 1 + 20 + 300 + 4000 = 4321.
    return reinterpret_cast<void *>(w0 + w7 * 10 + w8 * 100 + w15 * 1000);
}

// Registers the class once per process; later calls find the static already set. The methods are
// declared A_CANT since they take raw C arguments, which only pxm_object_method passes here, and
// not typed atoms.
void thing_class() {
    static bool made = [] {
        t_class *c = pxm_class_new("pxmtest_thing", reinterpret_cast<t_method>(thing_new), nullptr, sizeof(t_thing),
                                   A_CANT, 0);
        class_obexoffset_set(c, offsetof(t_thing, obex));
        pxm_class_addmethod(c, reinterpret_cast<t_method>(thing_mixed), "mixed", A_CANT, 0);
        pxm_class_addmethod(c, reinterpret_cast<t_method>(thing_last), "last", A_CANT, 0);
        pxm_class_method_addargsafe(c, "mixed", "mixed_checked");
        EXPECT_EQ(pxm_class_register(c), PXM_ERR_NONE);
        return true;
    }();
    (void)made;
}

class Objects : public Library {
protected:
    // make() finds the class by name, so the class has to exist before a test body runs.
    void SetUp() override { thing_class(); }
    t_thing *make() { return static_cast<t_thing *>(pxm_object_new(gensym("pxmtest_thing"))); }
};

TEST(Results, TheRuntimesResultsMapToCodes) {
    // Besides the four results with a code of their own, -1, the unlisted -7 and the positive 5
    // end as the generic error.
    const struct {
        t_rux_err in;
        t_pxm_result out;
    } cases[] = {{0, PXM_ERR_NONE},          {-4, PXM_ERR_OUT_OF_MEM}, {-3, PXM_ERR_DUPLICATE},
                 {-2, PXM_ERR_INVALID_PTR},  {-1, PXM_ERR_GENERIC},    {-7, PXM_ERR_GENERIC},
                 {5, PXM_ERR_GENERIC}};
    for (const auto &c : cases) EXPECT_EQ(pxm::map_result(c.in), c.out) << c.in;
    EXPECT_EQ(PXM_ERR_GENERIC, 0x45524F52);
}

TEST_F(Objects, ErrorCodesPostTheirMessageWithTheClassName) {
    // A linked list serves as the reporting object, so the class name in each line is that of a
    // library class and not of this test.
    t_pxm_linklist *list = pxm_linklist_new();
    const struct {
        t_pxm_result code;
        const char *line;  // null: nothing is posted
    } cases[] = {
        {PXM_ERR_NONE, nullptr},
        {PXM_ERR_SUPPRESS, nullptr},
        {PXM_ERR_OUT_OF_MEM, "pxm_linklist: out of memory"},
        {PXM_ERR_MISMATCH_DIM, "pxm_linklist: mismatch dim"},
        {PXM_ERR_DATA_UNAVAILABLE, "pxm_linklist: data unavailable for request"},
        {PXM_CODE('A', 'B', 'C', 'D'), "pxm_linklist: 'ABCD' (1094861636)"},
    };
    // A code without a message of its own is shown as its four characters and its number. 'ABCD'
    // is 65 * 2^24 + 66 * 2^16 + 67 * 2^8 + 68 = 1094861636.
    for (const auto &c : cases) {
        const auto lines = posts_of([&] { pxm_error_code(list, c.code); });
        if (!c.line) EXPECT_TRUE(lines.empty()) << c.code;
        else EXPECT_EQ(lines, std::vector<std::string>{c.line});
    }
    pxm_object_free(list);
}

TEST_F(Objects, ReportsFromAnotherThreadAtInterruptLevelWaitForTheMainThread) {
    t_thing *x = make();
    const auto lines = posts_of([&] {
        std::thread([&] {
            // inisr_set answers the former level, which is put back before the thread ends. With
            // the level at 1 the reports have to be queued instead of posted at once.
            const t_atom_long was = inisr_set(1);
            pxm_error_code(x, PXM_ERR_OBJECT_BUSY);
            pxm_error_sym(x, gensym("jammed"));
            pxm_post_sym(x, gensym("fine"));
            inisr_set(was);
        }).join();
        EXPECT_TRUE(rux::console_pending().empty()) << "posted on the other thread";
        // Runs the queued reports on this thread, inside posts_of, so that their lines are
        // captured.
        pxmtest::run_queue();
    });
    EXPECT_EQ(lines.size(), 3u);
    // Each line is searched for on its own, so the test sets no order among the three reports.
    for (const char *want : {"pxmtest_thing: object busy", "pxmtest_thing: jammed", "pxmtest_thing: fine"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << want;
    pxm_object_free(x);
}

// The object is gone when its queued report would run: the queue drops the report, and nothing
// reads the freed object.
TEST_F(Objects, AReportWhoseObjectWasFreedMeanwhileIsDropped) {
    t_thing *x = make();
    const auto posts = pxmtest::posters_of([&] {
        std::thread([&] {
            const t_atom_long was = inisr_set(1);
            pxm_error_code(x, PXM_ERR_OBJECT_BUSY);
            inisr_set(was);
        }).join();
        // The thread has been joined, so the report is already queued when the object goes; only
        // then does the queue run.
        pxm_object_free(x);
        pxmtest::run_queue();
    });
    EXPECT_TRUE(posts.empty());
}

TEST_F(Objects, LongMessagesAreCutTo2048Characters) {
    const std::string text(3000, 'x');
    // With a null object no class name is put in front, so the whole 2048 characters are text.
    const auto lines = posts_of([&] { pxm_object_error(nullptr, "%s", text.c_str()); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], std::string(2048, 'x'));
}

// A library object wrapped by a box speaks through the box; the box's class name leaves the
// start of the text, since the console shows it with the line. A text that names the class
// elsewhere keeps all of it.
TEST_F(Objects, PostsOfAWrappedObjectSpeakThroughTheBox) {
    auto *box = static_cast<t_object *>(object_alloc(box_class()));
    t_thing *x = make();
    // This entry is how a post finds the box. ITEM_FLAG_REFERENCE keeps the storage from owning
    // it, so freeing x leaves the box alive for the object_free at the end.
    ASSERT_EQ(object_obex_storeflags(x, gensym("ruxwrapper"), box, ITEM_FLAG_REFERENCE), RUX_ERR_NONE);
    const struct {
        const char *text;
        const char *shown;
    } cases[] = {
        {"pxmtest_box: bad dim", "bad dim"},
        {"pxmtest_box:no blank", "no blank"},
        {"the pxmtest_box refused: bad dim", "the pxmtest_box refused: bad dim"},
        {"plain words", "plain words"},
    };
    // The class name goes together with its colon and one blank, if there is one: "pxmtest_box:no
    // blank" is shown as "no blank". The same name in the middle of a text stays.
    for (const auto &c : cases) {
        const auto posts = pxmtest::posters_of([&] { pxm_object_error(x, "%s", c.text); });
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].object, box);
        EXPECT_EQ(posts[0].kind, 1);
        EXPECT_EQ(posts[0].text, c.shown);
    }
    const auto message = pxmtest::posters_of([&] { pxm_object_post(x, "pxmtest_box: hello"); });
    ASSERT_EQ(message.size(), 1u);
    EXPECT_EQ(message[0].object, box);
    // Errors arrive with kind 1 and plain posts with kind 0, while both go through the box and
    // lose its name.
    EXPECT_EQ(message[0].kind, 0);
    EXPECT_EQ(message[0].text, "hello");
    pxm_object_free(x);
    object_free(box);
}

TEST_F(Objects, ABoxPostsForItselfAndOtherPostersPostPlainly) {
    auto *box = static_cast<t_object *>(object_alloc(box_class()));
    // The box refers to itself under "#B". As a reference the entry does not make the box free
    // itself when its storage goes.
    object_obex_storeflags(box, gensym("#B"), box, ITEM_FLAG_REFERENCE);
    auto posts = pxmtest::posters_of([&] { pxm_object_error(box, "pxmtest_box: own"); });
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].object, box);
    EXPECT_EQ(posts[0].text, "own");

    // An object of the library that no box carries, and a pointer that is no longer an object.
    t_thing *x = make();
    posts = pxmtest::posters_of([&] { pxm_object_error(x, "pxmtest_thing: loose"); });
    ASSERT_EQ(posts.size(), 1u);
    // With no box to speak through, the poster is null and the class name stays in the text, since
    // the console would not show it otherwise.
    EXPECT_EQ(posts[0].object, nullptr);
    EXPECT_EQ(posts[0].text, "pxmtest_thing: loose");
    pxm_object_free(x);
    // The pointer is stale on purpose. The text still has to be posted, with no object attached to
    // the line.
    posts = pxmtest::posters_of([&] { pxm_object_error(x, "after free"); });
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].object, nullptr);
    object_free(box);
}

TEST_F(Objects, FreeingAPointerTheRuntimeRejectsAnswersInvalidPointer) {
    EXPECT_EQ(pxm_object_free(nullptr), PXM_ERR_INVALID_PTR);
    // A zeroed header looks like memory that was never set up as an object, and it has to be
    // refused just as null is.
    t_object blank{};
    EXPECT_EQ(pxm_object_free(&blank), PXM_ERR_INVALID_PTR);
    EXPECT_EQ(pxm_object_free(make()), PXM_ERR_NONE);
}

TEST_F(Objects, RegistrationLivesInTheLibraryNamespace) {
    t_thing *x = make();
    EXPECT_EQ(pxm_object_register(x, gensym("pxmtest_named")), x);
    EXPECT_EQ(pxm_object_findregistered(gensym("pxmtest_named")), x);
    // The library's registry is the runtime's own under the namespace "pixmo", so the plain
    // runtime lookup finds the same object.
    EXPECT_EQ(object_findregistered(gensym("pixmo"), gensym("pxmtest_named")), x);
    EXPECT_EQ(pxm_object_findregisteredbyptr(x), gensym("pxmtest_named"));
    // Unregistering takes away the name only; x is still alive and is registered again below.
    EXPECT_EQ(pxm_object_unregister(x), PXM_ERR_NONE);
    EXPECT_EQ(pxm_object_findregistered(gensym("pxmtest_named")), nullptr);

    // Registered as a box: the library does not see it.
    EXPECT_EQ(object_register(gensym("box"), gensym("pxmtest_boxed"), x), x);
    // The pointer is registered at this moment, but under "box", and the library's lookup by
    // pointer answers for its own namespace only.
    EXPECT_EQ(pxm_object_findregisteredbyptr(x), nullptr);
    object_unregister(x);
    pxm_object_free(x);
}

TEST_F(Objects, MethodsGetWordsAndDoublesWhereTheyWereGiven) {
    t_thing *x = make();
    // The L suffixes matter: the arguments are read as whole words, and a plain int would not fill
    // one reliably. 2.5 and -0.125 are exact in binary, so the comparisons below can use equality.
    void *r = pxm_object_method(x, gensym("mixed"), 3L, 2.5, 4L, -0.125);
    EXPECT_EQ(reinterpret_cast<intptr_t>(r), 7);
    EXPECT_EQ(x->a, 3);
    EXPECT_EQ(x->b, 2.5);
    EXPECT_EQ(x->c, 4);
    EXPECT_EQ(x->d, -0.125);
    // All sixteen words reach the method.
    r = pxm_object_method(x, gensym("last"), 1L, 0L, 0L, 0L, 0L, 0L, 0L, 2L, 3L, 0L, 0L, 0L, 0L, 0L, 0L, 4L);
    EXPECT_EQ(reinterpret_cast<intptr_t>(r), 4321);
    EXPECT_NE(pxm_object_getmethod(x, gensym("mixed")), nullptr);
    pxm_object_free(x);
}

TEST_F(Objects, ClassesCarryTheStandardMethodsAndArgsafeMarks) {
    t_thing *x = make();
    // thing_class adds neither this method nor the two attribute methods below; they come with the
    // library class itself.
    EXPECT_EQ(pxm_object_method(x, gensym("class_pixmo")), reinterpret_cast<void *>(1));
    EXPECT_NE(zgetfn(reinterpret_cast<t_object *>(x), gensym("importattrs")), nullptr);
    EXPECT_NE(zgetfn(reinterpret_cast<t_object *>(x), gensym("exportattrs")), nullptr);
    EXPECT_EQ(pxm_object_method_argsafe_get(x, gensym("mixed")), gensym("mixed_checked"));
    // A method without a mark answers null, not its own name.
    EXPECT_EQ(pxm_object_method_argsafe_get(x, gensym("last")), nullptr);

    EXPECT_EQ(pxm_object_classname_match(x, gensym("pxmtest_thing")), 1);
    EXPECT_EQ(pxm_object_classname_match(x, nullptr), 0);
    EXPECT_EQ(pxm_object_classname_match(x, gensym("pxm_linklist")), 0);
    EXPECT_EQ(pxm_object_name_match(nullptr, gensym("x")), 0);
    pxm_object_free(x);
}

TEST_F(Objects, ArgsafeKeysOfVeryLongNamesAreCutToFit) {
    // The class is not registered, so the test may free it at the end.
    t_class *c = pxm_class_new("pxmtest_longnames", nullptr, nullptr, sizeof(t_object), A_CANT, 0);
    const std::string name(300, 'm');
    EXPECT_EQ(pxm_class_method_addargsafe(c, name.c_str(), "safe"), PXM_ERR_NONE);
    EXPECT_EQ(pxm_class_method_argsafe_get(c, gensym(name.c_str())), gensym("safe"));
    // The key holds the first 246 characters of a name, so names that agree that far share one
    // mark. One character less gives another key, and the next lookup finds nothing.
    EXPECT_EQ(pxm_class_method_argsafe_get(c, gensym(name.substr(0, 246).c_str())), gensym("safe"));
    EXPECT_EQ(pxm_class_method_argsafe_get(c, gensym(name.substr(0, 245).c_str())), nullptr);
    EXPECT_EQ(pxm_class_free(c), PXM_ERR_NONE);
}

}  // namespace
