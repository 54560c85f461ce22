// Boxes that wrap a matrix operator: class set-up, inlets and outlets, creation arguments, the
// pxm_matrix protocol, replies through dumpout, deferred and usurped delivery and freeing. The
// boxes are made headless from the test operator's box class; recorders catch the outlets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "box_fixture.h"
#include "common/heap_in_use.h"
#include "common/test_atoms.h"
#include "pxm_matrix_util.h"
#include "pxm_test_util.h"
#include "pxm_wrapper.h"
#include "app/loading/loader.h"
#include "matrix/core/pxm_probe.h"
#include "app/startup/main_idletick.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_inlet.h"
#include "rux_proxy.h"
#include "rux_mess.h"
#include "rux_notify.h"
#include "rux_outlet.h"
#include "rux_sched.h"

namespace {

using namespace boxtest;
using pxmtest::box_log;
using ruxtest::L;
using ruxtest::S;

// ---- class set-up ----

TEST_F(Box, EveryBoxOfTheClassFindsTheOneClassExtension) {
    // Two live boxes are needed to tell a record of the class from a record of the box. The class
    // extension must compare equal between them, while the wrapper records must differ. The
    // assertion on null comes first because two null answers would also compare equal.
    void *a = make();
    void *b = make();
    ASSERT_NE(rux_pxm_classex_get(a), nullptr);
    EXPECT_EQ(rux_pxm_classex_get(a), rux_pxm_classex_get(b));
    EXPECT_NE(rux_pxm_obex_get(a), rux_pxm_obex_get(b));
    EXPECT_EQ(rux_pxm_classex_get(rux_pxm_obex_pxmob_get(a)), nullptr) << "the library object is no box";
    EXPECT_EQ(rux_pxm_classex_get(nullptr), nullptr);
}

// A box's wrapper record, its lists and its copy of the operator's mop go with the box: making
// and freeing many boxes leaves the memory in use where it was.
TEST_F(Box, FreeingABoxFreesItsRecordsAndLists) {
    // At most one of these boxes is alive at a time, so growth of the heap across a run comes from
    // what a freed box leaves behind and not from boxes still in use.
    auto churn = [](int n) {
        for (int i = 0; i < n; ++i) {
            void *b = pxmtest::testbox_new(0, 0, nullptr);
            ASSERT_NE(b, nullptr);
            pxmtest::testbox_free(b);
        }
    };
    // Each box names its matrices with unique names, which come back to be reused once 10,000
    // wait: the warm-up fills that pool, so the names of the boxes measured are old symbols.
    churn(4000);
    // The baseline is read after the warm-up and not before it. A box names three matrices, its
    // two outputs and its second input, so 4000 boxes give back 12,000 names, more than the 10,000
    // that must wait before a name is reused. With a shorter warm-up the measured run would still
    // create new symbols, and these would count as growth.
    const long long before = ruxtest::heap_in_use();
    churn(10000);
    // Less than one byte a box stays behind; the leaked lists would leave hundreds.
    EXPECT_LT(ruxtest::heap_in_use() - before, 10000);
}

TEST_F(Box, TheWrapGivesTheOperatorItsMessagesAndAttributes) {
    void *box = make();
    // These names come from different sources: the matrix protocol, the attributes of the linked
    // inputs and outputs, and the test operator's own messages and attribute. A box must answer to
    // them through one lookup, so a name lost from any source shows up here by itself.
    const char *const present[] = {
        "pxm_matrix", "bang", "outputmatrix", "outputmode", "adapt", "in2_name", "in2_type", "in2_dim",
        "in2_planecount", "pxm_matrix_startprobe", "pxm_matrix_probevalue", "pxm_matrix_endprobe", "out_name",
        "type", "dim", "planecount", "out2_name", "out2_type", "out2_dim", "out2_planecount", "clear", "notify",
        "getout_name", "getdim", "getadapt", "dumpout", "tick", "later", "foo", "getfoo", "poke", "exportattrs"};
    for (const char *m : present) EXPECT_NE(zgetfn(static_cast<t_object *>(box), gensym(m)), nullptr) << m;
    // Input 1 has no matrix of its own, so no attributes; the library's own file messages are
    // left to the standard messages.
    for (const char *m : {"in_name", "in_dim", "out_type"})
        EXPECT_EQ(zgetfn(static_cast<t_object *>(box), gensym(m)), nullptr) << m;
    // The lookup above finds some method for this name, but cannot tell whose it is. Sending the
    // message settles it: had the operator's own method run, the log would hold "library
    // exportattrs".
    send(box, "exportattrs");
    EXPECT_TRUE(std::find(box_log().begin(), box_log().end(), "library exportattrs") == box_log().end());
}

// The plain box is the control. Its two lines show that a bang does reach the recorders, so the
// empty result of the second box can be put down to the wrap flag and not to a box that was never
// heard.
TEST_F(Box, WithoutTheBangOfTheWrapABangSendsNoMatrices) {
    void *plain = make();
    void *nobang = make({}, RUX_PXM_MOP_WRAP_NOBANG);
    listen_all(plain);
    send(plain, "bang");
    EXPECT_EQ(lines.size(), 2u);
    lines.clear();
    listen_all(nobang);
    send(nobang, "bang");
    EXPECT_TRUE(lines.empty());
}

// ---- the box ----

TEST_F(Box, InletsOutletsAndAssistance) {
    // Two inlets are the operator's two inputs. The three outlets are its two outputs and, as the
    // rightmost, dumpout, which stays silent on a bang. That is why the bang below gives two lines
    // and not three.
    void *box = make();
    EXPECT_EQ(inlet_count(box), 2);
    EXPECT_EQ(outlet_count(box), 3);
    listen_all(box);
    send(box, "bang");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string("out2 pxm_matrix ") + io_name(box, false, 2)->name) << "the last output first";
    EXPECT_EQ(lines[1], std::string("out pxm_matrix ") + io_name(box, false, 1)->name);

    // Kind 1 is an inlet and kind 2 an outlet. The index counts from 0 while the names of the
    // inputs and outputs count from 1, so inlet 1 is "in2" and outlet 1 is "out2". Outlet 2 lies
    // past the two matrix outputs and is described as dumpout.
    const struct {
        long kind, index;
        const char *text;
    } cases[] = {{1, 1, "(matrix) in2"}, {2, 0, "(matrix) out"}, {2, 1, "(matrix) out2"}, {2, 2, "dumpout"}};
    for (const auto &c : cases) {
        char text[512] = "";
        EXPECT_EQ(rux_pxm_mop_assist(box, nullptr, c.kind, c.index, text), 0);
        EXPECT_STREQ(text, c.text);
    }
    // The buffer starts with known text so that the failing call can be seen to leave it as it
    // was. A caller may therefore fill in its own text first and keep it when the index, here 5 on
    // a box with two inlets, names nothing.
    char text[512] = "unchanged";
    EXPECT_EQ(rux_pxm_mop_assist(box, nullptr, 1, 5, text), PXM_ERR_GENERIC);
    EXPECT_STREQ(text, "unchanged");
}

TEST_F(Box, AssistanceOfALongIoNameStaysInsideItsBuffer) {
    void *box = make();
    // The getters of inputs and outputs count from 1, so input 2 is the one that inlet index 1
    // describes.
    pxm_mop_io *in2 = rux_pxm_mop_getinput(box, 2);
    ASSERT_NE(in2, nullptr);
    // The name belongs to the box's own description and is put back right after the call, before
    // the checks. An assertion that fails leaves the test at once, and the box must not be left
    // with the long name.
    t_symbol *saved = in2->ioname;
    in2->ioname = gensym(std::string(700, 'n').c_str());
    // The 64 bytes after the 512 of the buffer are a guard zone. The text would need 9 characters
    // for "(matrix) " and 700 for the name, 709 together, so it has to be cut to 511 characters
    // and a terminator, and the guard bytes must still read 'X'.
    std::vector<char> text(512 + 64, 'X');
    rux_pxm_mop_assist(box, nullptr, 1, 1, text.data());
    in2->ioname = saved;
    EXPECT_EQ(std::strlen(text.data()), 511u);
    for (size_t i = 512; i < text.size(); ++i) ASSERT_EQ(text[i], 'X') << "written past the buffer at " << i;
}

TEST_F(Box, CreationArguments) {
    // The count of ordinary arguments is the number of atoms before the first one that starts with
    // "@". In the second row that is 2, the 4 and "char"; the later @planecount 3 then replaces
    // the 4. In these rows adapt is 0 exactly where an ordinary argument is given, even if it is
    // just a plane count, and stays 1 otherwise.
    const struct {
        std::vector<t_atom> args;
        long ordinary;
        const char *out;      // output 1 after creation
        long adapt;
        const char *posted;   // a line the creation posts, or null
    } cases[] = {
        {{}, 0, "char 4 1x1", 1, nullptr},
        {{L(4), S("char"), S("@dim"), L(320), L(240), S("@planecount"), L(3)}, 2, "char 3 320x240", 0, nullptr},
        {{L(3), S("float32"), L(640), L(480)}, 4, "float32 3 640x480", 0, nullptr},
        // "dim" is applied with no values (one dimension of 1 within the io's bounds).
        {{L(4), S("@dim"), S("@planecount"), L(3)}, 1, "char 3 1", 0, nullptr},
        // A last group without values is not applied.
        {{L(4), S("@planecount")}, 1, "char 4 1x1", 0, nullptr},
        // One ordinary argument: the plane count only, the type stays.
        {{L(2)}, 1, "char 2 1x1", 0, nullptr},
        {{S("@bar"), L(1)}, 0, "char 4 1x1", 1, "pxmtestop: \"bar\" is not a valid attribute argument"},
    };
    // The rows are const, so their atoms are copied into a vector whose data can be handed over as
    // a plain pointer. An empty row is passed as a null pointer with a count of 0.
    for (const auto &c : cases) {
        std::vector<t_atom> args = c.args;
        EXPECT_EQ(rux_pxm_attr_args_offset(static_cast<short>(args.size()), args.empty() ? nullptr : args.data()),
                  c.ordinary);
        void *box = nullptr;
        const auto posted = pxmtest::posts_of([&] { box = make(args); });
        ASSERT_NE(box, nullptr);
        // Output 2 and input 2 are compared with the same text as output 1, because creation
        // arguments name no particular input or output and must reach the linked ones alike.
        EXPECT_EQ(shape(io_info(box, false, 1)), c.out);
        EXPECT_EQ(shape(io_info(box, false, 2)), c.out) << "every linked io";
        EXPECT_EQ(shape(io_info(box, true, 2)), c.out);
        auto *mop = static_cast<pxm_mop *>(rux_pxm_obex_adornment_get(box, gensym("pxm_mop")));
        EXPECT_EQ(mop->adapt, c.adapt);
        EXPECT_EQ(mop->outputmode, 1);
        // A row without an expected line makes no claim about what was posted; it is not a check
        // for silence.
        if (c.posted) {
            EXPECT_NE(std::find(posted.begin(), posted.end(), c.posted), posted.end()) << posted.size();
        }
    }
}

// The first two atoms are the plane count and the type, so 40 ones remain as dimensions, 8 more
// than a matrix can have. The box must still be made, and a line must be posted about it. The line
// is compared by its prefix alone: rfind with position 0 can match at the very start and nowhere
// else.
TEST_F(Box, MoreThanThirtyTwoDimensionsTakeTheFirstThirtyTwo) {
    std::vector<t_atom> args = {L(1), S("char")};
    for (int i = 0; i < 40; ++i) args.push_back(L(1));
    void *box = nullptr;
    const auto posted = pxmtest::posts_of([&] { box = make(args); });
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(io_info(box, false, 1).dimcount, 32);
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted[0].rfind("pxmtestop: ", 0), 0u) << posted[0];
}

// The attribute lives on the library object and not on the box, so the first check reads it there.
// Later the box passes on both the setting and the query. Outlet 2, counted from 0, is dumpout.
// One line in total means that setting the value sends nothing and the query answers once.
TEST_F(Box, LibraryAttributesAsCreationArgumentsAndMessages) {
    void *box = make({S("@foo"), L(9)});
    EXPECT_EQ(object_attr_getlong(rux_pxm_obex_pxmob_get(box), gensym("foo")), 9);
    listen(box, 2, "dump");
    send(box, "foo", {L(11)});
    send(box, "getfoo");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "dump foo 11");
}

// ---- the protocol ----

TEST_F(Box, AMatrixOnTheLeftInletAdaptsCalculatesAndSendsTheLastOutputFirst) {
    // The two fill values are chosen so that the results tell the paths apart. Output 1 adds both
    // inputs, 10 + 5 = 15, and output 2 carries the left value 10 alone. The 15 also proves that
    // the 5 stored earlier survived when input 2 grew from 1x1 to 320x240 with the left matrix.
    void *box = make();
    listen_all(box);
    Registered in2("char", 4, {320, 240}, 5);
    send_right(box, "pxm_matrix", {in2.atom()});
    EXPECT_TRUE(lines.empty()) << "a right inlet only stores";
    EXPECT_EQ(shape(io_info(box, true, 2)), "char 4 1x1") << "resampled into the input as it stands";

    Registered in("char", 4, {320, 240}, 10);
    send(box, "pxm_matrix", {in.atom()});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string("out2 pxm_matrix ") + io_name(box, false, 2)->name);
    EXPECT_EQ(lines[1], std::string("out pxm_matrix ") + io_name(box, false, 1)->name);
    for (long o : {1L, 2L}) EXPECT_EQ(shape(io_info(box, false, o)), "char 4 320x240");
    EXPECT_EQ(shape(io_info(box, true, 2)), "char 4 320x240") << "the right input followed, content kept";
    EXPECT_EQ(first_cell(rux_pxm_mop_getoutput(box, 1)->matrix), 15);
    EXPECT_EQ(first_cell(rux_pxm_mop_getoutput(box, 2)->matrix), 10);
    EXPECT_EQ(rux_pxm_mop_getinput(box, 1)->matrix, nullptr) << "input 1 holds the matrix only while calculating";
}

// The ordinary arguments switch adapt off, so a 320x240 matrix is brought into the 8x8 outputs
// instead of resizing them. The first cell is 3 because input 2 was never filled and adds 0.
TEST_F(Box, WithoutAdaptTheOutputsKeepTheirShape) {
    void *box = make({L(4), S("char"), L(8), L(8)});
    listen_all(box);
    Registered in("char", 4, {320, 240}, 3);
    send(box, "pxm_matrix", {in.atom()});
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_EQ(shape(io_info(box, false, 1)), "char 4 8x8");
    EXPECT_EQ(first_cell(rux_pxm_mop_getoutput(box, 1)->matrix), 3);
}

// Mode 0 sends nothing, mode 1 calculates and sends both outputs, mode 2 passes the incoming name
// through the first output without a calculation, and mode 3 sends the outputs' names as they
// stand, also without one. The lines sent and the number of calculations are both compared,
// because modes 1 and 3 send the same lines.
TEST_F(Box, OutputModes) {
    Registered in("char", 4, {4, 4}, 1);
    const struct {
        long mode;
        std::vector<std::string> sent;  // "in" stands for the incoming name, "out"/"out2" for the outputs'
        long calcs;
    } cases[] = {{0, {}, 0}, {1, {"out2 out2", "out out"}, 1}, {2, {"out in"}, 0}, {3, {"out2 out2", "out out"}, 0}};
    for (const auto &c : cases) {
        // A new box for each mode keeps one row from seeing what an earlier row left in the
        // outputs.
        void *box = make();
        send(box, "outputmode", {L(c.mode)});
        EXPECT_EQ(rux_pxm_mop_getoutputmode(box), c.mode);
        listen_all(box);
        lines.clear();
        // The counter is not tied to a box and keeps running from earlier rows and tests, so the
        // difference is what counts.
        const long before = pxmtest::testop_calcs();
        send(box, "pxm_matrix", {in.atom()});
        std::vector<std::string> want;
        // An entry is split at its space into the outlet's tag and the matrix it should name. "out
        // in" thus expects the first outlet to carry the incoming matrix's name, while "out2 out2"
        // expects the second outlet to carry the name of output 2. The names are unique to each
        // box and cannot be written into the table.
        for (const std::string &s : c.sent) {
            const std::string tag = s.substr(0, s.find(' '));
            const std::string what = s.substr(s.find(' ') + 1);
            const char *name = what == "in" ? in.name->name : io_name(box, false, what == "out" ? 1 : 2)->name;
            want.push_back(tag + " pxm_matrix " + name);
        }
        EXPECT_EQ(lines, want) << "outputmode " << c.mode;
        EXPECT_EQ(pxmtest::testop_calcs() - before, c.calcs) << "outputmode " << c.mode;
        lines.clear();
    }
}

TEST_F(Box, AnUnknownOrNonMatrixNameIsReportedOnTheMainThreadAndSendsNothing) {
    void *box = make();
    listen_all(box);
    // The list is registered under a fresh name, so this name does lead to an object, just not to
    // a matrix. Both ways to fail must give the same report. The pointer that registration returns
    // replaces the first one and is the one freed at the end.
    void *notmatrix = pxm_object_new(gensym("pxm_linklist"));
    t_symbol *listname = symbol_unique();
    notmatrix = pxm_object_register(notmatrix, listname);
    for (const char *name : {"no_such_matrix_anywhere", listname->name}) {
        // The queue is run inside the capture because the report is deferred. Run after it, the
        // line would be posted when nobody is collecting and the count would be 0.
        const auto posted = pxmtest::posts_of([&] {
            send(box, "pxm_matrix", {S(name)});
            pxmtest::run_queue();
        });
        EXPECT_TRUE(lines.empty());
        ASSERT_EQ(posted.size(), 1u) << name;
        EXPECT_EQ(posted[0], "pxmtestop: matrix unknown");
    }
    pxm_object_free(notmatrix);
}

TEST_F(Box, ARightInletWithTheAdaptProcedureTakesTheIncomingShape) {
    void *box = make();
    listen_all(box);
    // With its usual procedure an input resamples what comes in and keeps its shape, as the
    // earlier test of the protocol shows with 1x1. Replacing the procedure changes this one input
    // of this one box, since a box has its own copy of the operator's description.
    rux_pxm_mop_getinput(box, 2)->ioproc = pxm_mop_ioproc_copy_adapt;
    Registered in2("char", 2, {16, 9}, 4);
    send_right(box, "pxm_matrix", {in2.atom()});
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(shape(io_info(box, true, 2)), "char 2 16x9");
    EXPECT_EQ(first_cell(rux_pxm_mop_getinput(box, 2)->matrix), 4);
}

// A float32 matrix is the type that the test operator refuses. Input 1 must be empty afterwards on
// this path as well, or the box would go on pointing at a matrix that belongs to the sender.
TEST_F(Box, AFailingCalculationReportsItsCodeAndSendsNothing) {
    void *box = make();
    listen_all(box);
    Registered in("float32", 4, {4, 4});
    const auto posted = pxmtest::posts_of([&] {
        send(box, "pxm_matrix", {in.atom()});
        pxmtest::run_queue();
    });
    EXPECT_TRUE(lines.empty());
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].rfind("pxmtestop: ", 0), 0u) << posted[0];
    EXPECT_NE(posted[0].find("type"), std::string::npos) << posted[0];
    EXPECT_EQ(rux_pxm_mop_getinput(box, 1)->matrix, nullptr);
}

// ---- replies and attributes ----

TEST_F(Box, RepliesLeaveThroughDumpout) {
    // The dimensions are given at creation so that the answer to "getdim" is known. The three
    // replies show the same form: first the name, without "get" where it was a query, then the
    // values. For "bang" the value is the 7 that the call answered.
    void *box = make({L(4), S("char"), L(320), L(240)});
    listen(box, 2, "dump");
    send(box, "getdim");
    rux_pxm_obex_gimmeback_dumpout(box, gensym("bang"), 0, nullptr);
    send(box, "getout_name");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "dump dim 320 240");
    EXPECT_EQ(lines[1], "dump bang 7");
    EXPECT_EQ(lines[2], std::string("dump out_name ") + io_name(box, false, 1)->name);
}

TEST_F(Box, SettingAnUnknownWrapperAttributeStillNotifies) {
    void *box = make();
    // The box has to be registered before a client can attach to it, and the client is detached
    // before the box is unregistered. The recorder then hears one notice for each setting. The
    // unknown name also returns 0, but its notice carries null where the known one carries the
    // attribute object.
    object_register(gensym("nobox"), symbol_unique(), box);
    auto *client = static_cast<Recorder *>(object_alloc(recorder_class()));
    client->lines = &lines;
    client->tag = "client";
    recorders.push_back(client);
    object_attach_byptr(client, box);
    EXPECT_EQ(rux_pxm_obex_attr_set(box, gensym("nosuch"), 0, nullptr), 0);
    t_atom mode = L(0);
    EXPECT_EQ(rux_pxm_obex_attr_set(box, gensym("outputmode"), 1, &mode), 0);
    object_detach_byptr(client, box);
    object_unregister(box);
    EXPECT_EQ(lines, (std::vector<std::string>{"client notify attr_modified null", "client notify attr_modified attr"}));
    EXPECT_EQ(rux_pxm_mop_getoutputmode(box), 0);
}

// Both an attribute's name and its "get" form count. The prefix alone is not enough: "getbar" is
// refused because there is no attribute "bar".
TEST_F(Box, WhichSelectorsAreAttributes) {
    void *box = make();
    const struct {
        const char *selector;
        long is;
    } cases[] = {{"getfoo", 1}, {"foo", 1},   {"getdim", 1}, {"out2_name", 1},
                 {"bang", 0},   {"getbar", 0}, {"tick", 0},   {"pxm_matrix", 0}};
    for (const auto &c : cases) EXPECT_EQ(rux_pxm_method_is_attr(box, gensym(c.selector)), c.is) << c.selector;
}

TEST_F(Box, IoNames) {
    // The name is read from its start and the rest is ignored. "interp" counts as input 1 because
    // it begins with "in", a missing number and the number 0 both give index 1, "in12_type" reads
    // both digits, and "type" begins with neither prefix and gives 0, 0.
    const struct {
        const char *name;
        long kind, index;
    } cases[] = {{"in2_dim", 1, 2},  {"out_name", 2, 1}, {"in12_type", 1, 12}, {"interp", 1, 1},
                 {"type", 0, 0},     {"out0_dim", 2, 1}, {"in", 1, 1},         {"out3", 2, 3}};
    for (const auto &c : cases) {
        // Starting from -1 shows that both values are written even for a name without a prefix,
        // where the answer is 0 and not merely left over.
        long kind = -1, index = -1;
        EXPECT_EQ(rux_pxm_mop_parse_name(gensym(c.name), &kind, &index), 0);
        EXPECT_EQ(kind, c.kind) << c.name;
        EXPECT_EQ(index, c.index) << c.name;
    }
    long kind = 0;
    EXPECT_EQ(rux_pxm_mop_parse_name(nullptr, &kind, &kind), PXM_ERR_INVALID_PTR);
}

TEST_F(Box, ShapeAttributesActOnOneIoOrOnEveryLinkedIo) {
    void *box = make();
    // With its type link cleared, input 2 must ignore the general "type" message and still obey
    // "in2_type", which names it directly.
    rux_pxm_mop_getinput(box, 2)->typelink = 0;
    send(box, "type", {S("float32")});
    EXPECT_EQ(io_info(box, false, 1).type, gensym("float32"));
    EXPECT_EQ(io_info(box, false, 2).type, gensym("float32"));
    EXPECT_EQ(io_info(box, true, 2).type, gensym("char")) << "not linked";
    send(box, "in2_type", {S("long")});
    EXPECT_EQ(io_info(box, true, 2).type, gensym("long"));
    send(box, "dim", {L(320), L(240)});
    const pxm_matrix_info out = io_info(box, false, 1);
    EXPECT_EQ(shape(out), "float32 4 320x240");
    // A message with two values must set the remaining dimensions to 1 up to the limit of 32, so
    // that no old size is left behind.
    for (int d = 2; d < 32; ++d) EXPECT_EQ(out.dim[d], 1) << d;
    send(box, "out2_planecount", {L(1)});
    EXPECT_EQ(io_info(box, false, 2).planecount, 1);
    EXPECT_EQ(io_info(box, false, 1).planecount, 4);
    // Floats count as their whole part, and one beyond any long as the nearest long would.
    const struct {
        // 2.7 gives 2 planes. 1e30 is first held to the largest long and then to the limit of 32
        // planes, and -1e30 ends at the minimum of 1. The last row leaves output 2 with one plane,
        // which is why the shape checked below begins "float32 1". Its dimensions 3.5 and -1e30
        // become 3 and 1.
        double value;
        int32_t planes;
    } floats[] = {{2.7, 2}, {1e30, 32}, {-1e30, 1}};
    for (const auto &c : floats) {
        send(box, "out2_planecount", {ruxtest::F(c.value)});
        EXPECT_EQ(io_info(box, false, 2).planecount, c.planes) << c.value;
    }
    send(box, "out2_dim", {ruxtest::F(3.5), ruxtest::F(-1e30)});
    EXPECT_EQ(shape(io_info(box, false, 2)), "float32 1 3x1");
}

// ---- delivery ----

class Delivery : public Box {
protected:
    rux::SchedHarness harness;

    // Runs fn inside a scheduler poll, as a clock does.
    void in_poll(std::function<void()> fn) {
        // A clock takes a plain function, so the lambda given to it cannot capture anything, and
        // fn is reached through this static pointer. in_poll returns after the clock has fired,
        // which keeps fn and what it refers to alive for the whole call. Calls must not be nested,
        // as they share the pointer.
        static std::function<void()> *current = nullptr;
        current = &fn;
        t_clock *c = clock_new(nullptr, [](void *) {
            EXPECT_EQ(sched_isinpoll(), 1);
            (*current)();
        });
        clock_delay(c, 0);
        harness.advance(1);
        harness.tick();
        freeobject(c);
        current = nullptr;
    }
};

// Inside the poll the queue state is 0, so calls are held back. The three calls share one waiting
// entry whose arguments are replaced, 1, then 2, then 3. One line with 3 is therefore right, and
// three lines would mean that each call had been queued separately.
TEST_F(Delivery, ABurstOfUsurpedCallsFromTheSchedulerRunsOnceWithTheLastArguments) {
    void *box = make();
    in_poll([&] {
        for (long k : {1L, 2L, 3L}) send(box, "tick", {L(k)});
        EXPECT_EQ(rux_pxm_getqueuestate(), 0);
    });
    EXPECT_TRUE(box_log().empty()) << "queued";
    harness.tick();
    harness.tick();
    EXPECT_EQ(box_log(), (std::vector<std::string>{"tick 3 main lib"}));
}

// This is the counterpart of the poll tests: the queue state is 1 and no tick is needed. The end
// of a line tells whose method ran, "lib" for the operator's object and "box" for the box.
TEST_F(Delivery, OnTheMainThreadOutsideAPollCallsRunAtOnce) {
    void *box = make();
    EXPECT_EQ(rux_pxm_getqueuestate(), 1);
    send(box, "tick", {L(5)});
    send(box, "later", {L(6)});
    send(box, "poke", {L(7)});
    EXPECT_EQ(box_log(), (std::vector<std::string>{"tick 5 main lib", "later 6", "poke 7 box"}));
}

TEST_F(Delivery, ADeferredLowCallFromAPollRunsLater) {
    void *box = make();
    in_poll([&] { send(box, "later", {L(1)}); });
    EXPECT_TRUE(box_log().empty());
    harness.tick();
    harness.tick();
    EXPECT_EQ(box_log(), (std::vector<std::string>{"later 1"}));
}

TEST_F(Delivery, WithTheQueueStateSetCallsFromAPollRunAtOnce) {
    void *box = make();
    // Setting the state returns the one before it, 0 here and 1 when it is put back below. The
    // state does not belong to a box, so leaving it at 1 would make later tests run their calls at
    // once.
    EXPECT_EQ(rux_pxm_queuestate(1), 0);
    in_poll([&] {
        EXPECT_EQ(rux_pxm_getqueuestate(), 1);
        send(box, "later", {L(1)});
        send(box, "tick", {L(2)});
        send(box, "poke", {L(3)});
        // The count is taken while the poll is still running. Checked afterwards, it could not
        // tell immediate calls from ones that a later tick delivered.
        EXPECT_EQ(box_log().size(), 3u);
    });
    EXPECT_EQ(rux_pxm_queuestate(0), 1);
    EXPECT_EQ(box_log(), (std::vector<std::string>{"later 1", "tick 2 main lib", "poke 3 box"}));
}

TEST_F(Delivery, LibraryAndBoxUsurpedMethodsTargetTheirOwners) {
    void *box = make();
    in_poll([&] {
        send(box, "poke", {L(1), L(2)});
        send(box, "tick");
    });
    EXPECT_TRUE(box_log().empty());
    harness.tick();
    harness.tick();
    // The two calls wait for different owners and no order between them is claimed, so the lines
    // are sorted before they are compared.
    std::vector<std::string> got = box_log();
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"poke 1 2 box", "tick main lib"}));
}

// One output of this box gives two lines, one for each matrix outlet. Five separate outputs would
// give ten.
TEST_F(Delivery, SeveralBangsWhileAnOutputIsQueuedGiveOneOutput) {
    void *box = make();
    listen_all(box);
    in_poll([&] {
        for (int i = 0; i < 5; ++i) send(box, "bang");
    });
    EXPECT_TRUE(lines.empty());
    harness.tick();
    harness.tick();
    EXPECT_EQ(lines.size(), 2u);
}

TEST_F(Delivery, AQueuedCallOfAFreedBoxIsDropped) {
    void *box = make();
    in_poll([&] { send(box, "poke", {L(1)}); });
    // The box is freed while its call is still waiting and before any tick. The queued call must
    // vanish with it, since it would otherwise run on freed memory.
    drop(box);
    harness.tick();
    harness.tick();
    EXPECT_TRUE(box_log().empty());
}

TEST_F(Delivery, NamesTooLongForDerivedMessagesFindNothing) {
    void *box = make();
    const std::string name(300, 'a');
    rux_defer_method(box, gensym(name.c_str()), 0, nullptr);
    rux_defer_low_method(box, gensym(name.c_str()), 0, nullptr);
    rux_pxm_usurp_method(box, gensym(name.c_str()), 0, nullptr);
    harness.tick();
    EXPECT_TRUE(box_log().empty());
}

// ---- the probe ----

TEST_F(Box, OneBoxIsProbedAtATimeUntilItEndsOrIsFreed) {
    void *a = make();
    void *b = make();
    // The class's probe messages, called as the cord probe calls them.
    t_method start_fn = zgetfn(static_cast<t_object *>(a), gensym("pxm_matrix_startprobe"));
    t_method end_fn = zgetfn(static_cast<t_object *>(a), gensym("pxm_matrix_endprobe"));
    ASSERT_TRUE(start_fn && end_fn);
    auto start = [start_fn](void *box) { return start_fn(box); };
    auto end = [end_fn](void *box) { end_fn(box); };
    // A start answers with the box when the probe begins there and with null when it does not, so
    // a caller can tell a new start from a repeated one.
    EXPECT_EQ(start(a), a);
    EXPECT_EQ(start(a), nullptr) << "already probed";
    EXPECT_EQ(pxm::probe_current(), a);
    EXPECT_EQ(start(b), b) << "a new start moves the probe";
    EXPECT_EQ(pxm::probe_current(), b);
    end(b);
    EXPECT_EQ(pxm::probe_current(), nullptr);
    EXPECT_EQ(start(b), b);
    drop(b);
    EXPECT_EQ(pxm::probe_current(), nullptr) << "freeing the probed box stops the probe";
    // Nothing is being probed at this point, so the null answer comes from the object handed over
    // and not from a probe already running on it.
    EXPECT_EQ(start(rux_pxm_obex_pxmob_get(a)), nullptr) << "no operator box";
}

// The probe window as the cord probe's deliveries find it: a recorder bound to the receive name.
struct ProbeWindow {
    // Messages to a receive name go to whatever object the symbol's thing points at, so binding
    // the recorder there is enough to stand in for the window. The caller's vector is kept by
    // address and must outlive this object.
    explicit ProbeWindow(std::vector<std::string> &lines) {
        rec = static_cast<Recorder *>(object_alloc(recorder_class()));
        rec->lines = &lines;
        rec->tag = "window";
        gensym("__pxm_matrix_probe_receive")->thing = rec;
    }
    // The name is unbound before the recorder is freed, so no delivery can find a freed object
    // through it.
    ~ProbeWindow() {
        gensym("__pxm_matrix_probe_receive")->thing = nullptr;
        freeobject(rec);
    }
    Recorder *rec;
};

using ProbeValueFn = void *(*)(void *, void *, long);

TEST_F(Box, AProbedOutputsMatrixNameReachesTheWindowEvery100Ms) {
    rux::SchedHarness harness;
    void *a = make();
    void *b = make();
    ProbeWindow window(lines);
    t_method start = zgetfn(static_cast<t_object *>(a), gensym("pxm_matrix_startprobe"));
    // This method takes an outlet index as a long, so it is cast to its exact type before the
    // call.
    auto value = reinterpret_cast<ProbeValueFn>(zgetfn(static_cast<t_object *>(a), gensym("pxm_matrix_probevalue")));
    ASSERT_TRUE(start && value);
    const std::string a_out2 = std::string("window pxm_matrix ") + io_name(a, false, 2)->name;
    const std::string b_out1 = std::string("window pxm_matrix ") + io_name(b, false, 1)->name;

    EXPECT_EQ(start(a), a);
    // The outlet index counts from 0, so 1 selects output 2.
    value(a, nullptr, 1);
    harness.run(100, 10);  // one second
    // 100 steps of 10 ms at one delivery each 100 ms make about 10 lines. One more or less is
    // allowed for where the first delivery falls within the cycle.
    const auto heard = std::count(lines.begin(), lines.end(), a_out2);
    EXPECT_GE(heard, 9);
    EXPECT_LE(heard, 11);
    EXPECT_EQ(static_cast<long>(lines.size()), heard) << "only output 2's name";

    // A start on another box stops the first; values follow the new one.
    lines.clear();
    // Moving the probe does not carry over the outlet chosen on the first box. In the 300 ms that
    // follow nothing may arrive, neither from the old box nor from the new one, until a value call
    // picks an outlet.
    EXPECT_EQ(start(b), b);
    harness.run(30, 10);
    EXPECT_TRUE(lines.empty());
    value(b, nullptr, 0);
    harness.run(30, 10);
    EXPECT_FALSE(lines.empty());
    EXPECT_EQ(static_cast<long>(std::count(lines.begin(), lines.end(), b_out1)), static_cast<long>(lines.size()));

    // Outlets before the first or past the last deliver nothing.
    for (long bad : {-1L, -2L, 7L}) {
        // The lines are cleared after the call, so what is judged is the 300 ms of cycle that
        // follow it. The box has three outlets, which puts 7 well past the end.
        value(b, nullptr, bad);
        lines.clear();
        harness.run(30, 10);
        EXPECT_TRUE(lines.empty()) << bad;
    }

    // Freeing the probed box stops the cycle.
    value(b, nullptr, 0);
    // A valid outlet was chosen again just before, so the silence that follows is due to the freed
    // box and not to the bad index of the last round.
    drop(b);
    lines.clear();
    harness.run(30, 10);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(pxm::probe_current(), nullptr);
}

TEST_F(Box, ShowingTheProbeAsksTheControlObjectToOpenTheWindowPatcher) {
    // This symbol's thing holds a function and not an object, hence the cast before the call.
    auto show = reinterpret_cast<void (*)()>(gensym("matrixprobe_show")->thing);
    ASSERT_NE(show, nullptr);
    // The running control object is set aside while a recorder takes its name. It is put back
    // before the comparison, so a failed check does not leave the name pointing at the freed
    // recorder.
    void *saved = gensym("rux")->thing;
    auto *control = static_cast<Recorder *>(object_alloc(recorder_class()));
    control->lines = &lines;
    control->tag = "rux";
    gensym("rux")->thing = control;
    show();
    gensym("rux")->thing = saved;
    freeobject(control);
    EXPECT_EQ(lines, (std::vector<std::string>{"rux openfilefront __pxm_matrix_probe_window_ptr pxm_matrix_probe.ruxpat"}));
}

// ---- freeing ----

TEST_F(Box, FreeingABoxFreesItsMatricesButNotOneItShares) {
    void *a = make();
    void *b = make();
    // The names are fetched while box a exists, because after it is freed they can no longer be
    // asked from it. Naming a's output in box b makes both boxes refer to one matrix, and this
    // matrix must outlive a, while a's unshared input matrix must not.
    t_symbol *a_out = io_name(a, false, 1);
    t_symbol *a_in2 = io_name(a, true, 2);
    send(b, "out_name", {S(a_out->name)});
    EXPECT_EQ(rux_pxm_mop_getoutput(b, 1)->matrix, rux_pxm_mop_getoutput(a, 1)->matrix);
    drop(a);
    EXPECT_EQ(pxm_object_findregistered(a_in2), nullptr);
    void *shared = pxm_object_findregistered(a_out);
    ASSERT_NE(shared, nullptr) << "b still holds it";
    EXPECT_EQ(shared, rux_pxm_mop_getoutput(b, 1)->matrix);
    listen_all(b);
    send(b, "bang");
    // Output 1 is sent after output 2, so its line is the last one.
    EXPECT_EQ(lines.back(), std::string("out pxm_matrix ") + a_out->name);
}

TEST_F(Box, FreeingTheRecordClearsTheBoxsPointerToIt) {
    // The box is made directly and taken apart by hand in the order operator data, library object,
    // wrapper record. The getters must then answer null instead of following a pointer to the
    // freed record, because the box's own free function still runs at the end.
    void *box = pxmtest::testbox_new(0, 0, nullptr);
    ASSERT_NE(rux_pxm_obex_get(box), nullptr);
    rux_pxm_mop_free(box);
    pxm_object_free(rux_pxm_obex_pxmob_get(box));
    rux_pxm_obex_free(box);
    EXPECT_EQ(rux_pxm_obex_get(box), nullptr);
    EXPECT_EQ(rux_pxm_obex_pxmob_get(box), nullptr);
    EXPECT_EQ(rux_pxm_obex_usurplist_get(box), nullptr);
    freeobject(box);  // the class's free function finds nothing left to free
}

TEST_F(Box, AnIoWhoseMatrixIsFreedGetsANewOneOfTheSameDescription) {
    void *box = make({L(2), S("long"), L(6), L(5)});
    pxm_mop_io *out = rux_pxm_mop_getoutput(box, 1);
    t_symbol *old = out->matrixname;
    // The notice is sent by hand, so the old matrix has not really been freed. The output must
    // drop it and take a new matrix with a new name but the same type, planes and size. The old
    // one is then nobody's and the test frees it itself.
    EXPECT_EQ(rux_pxm_mop_notify(box, old, gensym("free"), out->matrix, nullptr), 0);
    ASSERT_NE(out->matrixname, old);
    EXPECT_EQ(pxm_object_findregistered(out->matrixname), out->matrix);
    EXPECT_EQ(shape(io_info(box, false, 1)), "long 2 6x5");
    pxm_object_free(pxm_object_findregistered(old));  // the one the notice was about
    listen_all(box);
    send(box, "bang");
    EXPECT_EQ(lines.back(), std::string("out pxm_matrix ") + out->matrixname->name);
}

}  // namespace
