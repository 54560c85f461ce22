// The data view test boxes in a patcher: "jdatatest" with its five columns, client hooks and
// messages, and the "fcb" grid with its cells, marks and output; cells and rows outside them are
// passed over and texts stay within the room they are given.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "rux_loader.h"
#include "rux_newobject.h"
#include "common/patcher_probe.h"
#include "common/test_atoms.h"
#include "dataview/dataview_fixture.h"
#include "kernel/kernel_test_util.h"
#include "patcher/document/jpatcher.h"

namespace {

using namespace dvtest;

t_symbol *S(const char *s) { return gensym(s); }
// Row ids travel as pointers but are plain numbers here, and must not be followed as addresses.
void *R(intptr_t id) { return reinterpret_cast<void *>(id); }

using ruxtest::F;
using ruxtest::L;
// Makes a symbol atom. It needs its own name because S in this file gives the bare symbol.
t_atom Y(const char *v) { return ruxtest::S(v); }

// Each test loads its own patcher and talks to the boxes through their messages, as the host
// would, so the box structs stay unknown here. Just the data view pointer is taken from memory.
class DataTest : public ::testing::Test {
protected:
    void SetUp() override { pv = patcherview_new(600, 400); }
    void TearDown() override {
        // The boxes go before the patcher view they may have been shown in. A test that loads
        // nothing leaves the patcher null.
        if (patcher) freeobject(patcher);
        object_free(pv);
    }
    // A patcher of the given boxes and cords (JSON), kept for the test.
    void load(const std::string &boxes, const std::string &lines = "") {
        const std::string json = ruxtest::patcher_json(boxes, lines);
        patcher = static_cast<t_object *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
        ASSERT_NE(patcher, nullptr);
    }
    t_object *box(const char *id) {
        return &rux::jpatcher_boxwithid(reinterpret_cast<rux::t_jpatcher *>(patcher), S(id))->header;
    }
    t_object *dataview(t_object *b) {
        // Copies the pointer out by its offset, without knowing the struct. A field placed between
        // the box header and the data view would make this return something else.
        t_object *dv = nullptr;
        // The data view is the first thing after the box header in both classes.
        std::memcpy(&dv, reinterpret_cast<char *>(b) + sizeof(t_jbox), sizeof dv);
        return dv;
    }
    // Shows the box's data view in the test patcher view.
    DataViewComponent *show(t_object *b) {
        // A test that shows a box sends "freepatcherview" with the same view before it ends, so
        // the box lets go of the view before TearDown frees it.
        object_method(b, S("newpatcherview"), pv);
        auto *view = static_cast<DataViewComponent *>(pv->state->contained.get());
        if (view) view->setBounds(0, 0, 600, 400);
        return view;
    }
    void send(t_object *b, const char *msg, std::vector<t_atom> args = {}) {
        // Goes through the typed call, with the arguments as atoms. The hooks are called with
        // object_method instead, which passes raw C arguments, so there the types must fit
        // exactly, such as 0L for a long.
        object_method_typed(b, S(msg), static_cast<long>(args.size()), args.data(), nullptr);
    }
    std::string text(t_object *b, const char *column, intptr_t row, long size = 64) {
        // Filled with a character other than zero, so a box that writes nothing gives 64 odd
        // characters and not an empty string. An expected "" therefore proves that the box wrote a
        // terminator.
        std::vector<char> buffer(static_cast<size_t>(size), '\x7f');
        object_method(b, S("getcelltext"), S(column), R(row), buffer.data(), size);
        return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
    }
    // Lists the row ids by position, so a sort shows up as a changed order while the ids
    // themselves stay the same.
    std::vector<intptr_t> order(t_object *dv) {
        std::vector<intptr_t> ids;
        for (int i = 0, n = jdataview_getnumrows(dv); i < n; ++i)
            ids.push_back(reinterpret_cast<intptr_t>(rux::jdataview_rowid(rux::dataview_of(dv), i)));
        return ids;
    }

    t_object *patcher = nullptr;
    t_patcherview *pv = nullptr;
};

const char kJdatatest[] = R"({"box":{"ruxclass":"jdatatest","id":"t","patching_rect":[10,10,320,240]}})";

TEST_F(DataTest, JdatatestShowsFiveColumnsOverFourRowsAndAddsRows) {
    load(kJdatatest);
    t_object *t = box("t");
    t_object *dv = dataview(t);
    ASSERT_NE(dv, nullptr);
    DataViewComponent *view = show(t);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->getTable(), nullptr);
    juce::TableHeaderComponent &header = view->getTable()->getHeader();
    std::vector<std::string> labels;
    // Goes from the position among the visible columns to the column id and then to the name,
    // because ids need not follow the order on screen.
    for (int i = 0; i < header.getNumColumns(true); ++i)
        labels.push_back(header.getColumnName(header.getColumnIdOfIndex(i, true)).toStdString());
    EXPECT_EQ(labels, (std::vector<std::string>{"one", "two", "three", "checked?", "five"}));
    EXPECT_EQ(order(dv), (std::vector<intptr_t>{1, 2, 3, 4}));
    send(t, "addrow");
    EXPECT_EQ(order(dv), (std::vector<intptr_t>{1, 2, 3, 4, 5}));
    // The text joins the column number and the row id, except in column two, which shows twice the
    // row id: row 3 gives 6.
    EXPECT_EQ(text(t, "one", 2), "1--2");
    EXPECT_EQ(text(t, "two", 3), "6");
    EXPECT_EQ(text(t, "three", 4), "3--4");
    EXPECT_EQ(text(t, "five", 5), "0--0") << "rows outside 1 to 4 count as 0";
    object_method(t, S("freepatcherview"), pv);
}

TEST_F(DataTest, JdatatestSortsByNumbersButNotByItsPaintedColumn) {
    load(kJdatatest);
    t_object *dv = dataview(box("t"));
    // Direction 0 sorts downwards and 1 upwards. The values of column two grow with the row id, so
    // the ids come out as 4, 3, 2, 1.
    jdataview_sort(dv, S("two"), 0);
    EXPECT_EQ(order(dv), (std::vector<intptr_t>{4, 3, 2, 1}));
    // Asked for upwards while the rows stand downwards, so an unchanged order shows that the
    // request was ignored.
    jdataview_sort(dv, S("three"), 1);
    EXPECT_EQ(order(dv), (std::vector<intptr_t>{4, 3, 2, 1})) << "three cannot sort";
    jdataview_sort(dv, S("two"), 1);
    EXPECT_EQ(order(dv), (std::vector<intptr_t>{1, 2, 3, 4}));
}

TEST_F(DataTest, JdatatestAnswersItsHooks) {
    load(kJdatatest);
    t_object *t = box("t");
    t_jrgba colour{};
    object_method(t, S("getcellcolor"), S("two"), R(1), 0L, &colour);
    // Row 1 is odd, so 232 / 255 is multiplied by 0.9, giving about 0.819. The even row checked
    // next gets its colour without that factor.
    EXPECT_NEAR(colour.green, 232 / 255.0 * 0.9, 1e-9) << "odd rows are darker";
    object_method(t, S("getcellcolor"), S("one"), R(2), 1L, &colour);
    EXPECT_NEAR(colour.red, 198 / 255.0, 1e-9);
    EXPECT_EQ(colour.alpha, 1);
    for (intptr_t row : {1, 3, 4}) EXPECT_NE(object_method(t, S("getcelleditable"), S("one"), R(row)), nullptr);
    // Each question about row 2 flips the answer, so two calls are compared with each other and
    // not with a fixed result.
    const bool first = object_method(t, S("getcelleditable"), S("one"), R(2)) != nullptr;
    EXPECT_NE(object_method(t, S("getcelleditable"), S("one"), R(2)) != nullptr, first) << "row 2 alternates";
    for (intptr_t row : {0, 1, 2, 3, 4, 5}) {
        // Starting from -1 shows whether the hook writes both results, since 0 is a valid answer.
        long kind = -1, options = -1;
        object_method(t, S("rowcomp5"), S("five"), R(row), &kind, &options);
        // Rows 1 to 4 each use their own id as the kind of control, and rows 0 and 5 get none.
        EXPECT_EQ(kind, row >= 1 && row <= 4 ? row : 0) << row;
        EXPECT_EQ(options, 0);
    }
    t_jboxdrawparams params{};
    // Set to opaque beforehand, so the zeros checked below must come from the box.
    params.border_color.alpha = params.fill_color.alpha = 1;
    object_method(t, S("getdrawparams"), pv, &params);
    EXPECT_EQ(params.inlet_height, 3);
    EXPECT_EQ(params.outlet_height, 3);
    EXPECT_EQ(params.border_thickness, 0);
    EXPECT_EQ(params.border_color.alpha, 0);
    EXPECT_EQ(params.fill_color.alpha, 0);
}

TEST_F(DataTest, JdatatestChecksAndValuesStayWithinItsFourRows) {
    load(kJdatatest);
    t_object *t = box("t");
    ruxtest::ConsoleCapture console;
    // Returns the first atom, or -1 if the box gives none. The -99 put in beforehand would come
    // back if the box counted an atom without writing it.
    auto value = [&](const char *column, intptr_t row) {
        long count = 0;
        t_atom atoms[16];
        atom_setlong(&atoms[0], -99);
        object_method(t, S("getcellvalue"), S(column), R(row), &count, atoms);
        return count ? atom_getlong(&atoms[0]) : -1;
    };
    t_atom on = L(1);
    object_method(t, S("check4"), S("four"), R(2), 1L, &on);
    EXPECT_EQ(value("four", 2), 1);
    t_atom off = L(0);
    object_method(t, S("check4"), S("four"), R(2), 1L, &off);
    EXPECT_EQ(value("four", 2), 0);
    // Row ids past the four check boxes, and far past them, change nothing.
    for (intptr_t row : {0, 5, 100000, -3}) {
        object_method(t, S("check4"), S("four"), R(row), 1L, &on);
        EXPECT_EQ(value("four", row), 0) << row;
    }
    t_atom seven = L(7);
    object_method(t, S("value5"), S("five"), R(3), 1L, &seven);
    EXPECT_EQ(value("five", 3), 7);
    // Row 42 has no value to set, so the box just prints the id in hexadecimal, where 42 is 2a.
    object_method(t, S("value5"), S("five"), R(42), 1L, &seven);
    EXPECT_EQ(console.lines(), (std::vector<std::string>{"row three value5", "some other value row 2a"}));
    EXPECT_EQ(value("two", 3), 6);
    object_method(t, S("value5"), S("five"), R(3), 1L, &off);
}

TEST_F(DataTest, CellTextsStayWithinTheRoomGiven) {
    load(std::string(kJdatatest) + R"(,{"box":{"ruxclass":"fcb","id":"f","patching_rect":[10,300,200,200]}})");
    // The room is a block of exactly that size: a write past it is caught.
    for (t_object *b : {box("t"), box("f")}) {
        const char *column = b == box("t") ? "one" : "c 2";
        // Three bytes hold two characters and the terminator: "1--2" becomes "1-" and "22.00"
        // becomes "22".
        char *room = static_cast<char *>(std::malloc(3));
        object_method(b, S("getcelltext"), S(column), R(2), room, 3L);
        EXPECT_EQ(std::strlen(room), 2u);
        std::free(room);
    }
}

TEST_F(DataTest, JdatatestMessages) {
    load(kJdatatest);
    t_object *t = box("t");
    t_object *dv = dataview(t);
    ruxtest::ConsoleCapture console;
    // The line about the unknown notification comes from the view component, so the box has to be
    // shown before "colname" is sent.
    show(t);
    send(t, "colname", {Y("anything")});
    EXPECT_TRUE(console.contains("DataViewComponent::handleNotification: unknown notification [three]"))
        << (console.lines().empty() ? "" : console.lines().front());
    // The label changes to a fixed text, whatever name was sent along.
    EXPECT_EQ(rux::column_of(jdataview_getnamedcolumn(dv, S("three")))->label, S("oof!"));
    console.clear();
    send(t, "bang");
    object_method(t, S("key"), pv, 65L, 0L, 65L);
    // An invented address that the box prints and must not follow; the console shows it as "abc".
    object_method(t, S("boxmouseenter"), reinterpret_cast<t_object *>(0xabc));
    object_method(t, S("boxmouseleave"), reinterpret_cast<t_object *>(0xabc));
    EXPECT_EQ(console.lines(), (std::vector<std::string>{"test", "key!", "boxmouseenter abc", "boxmouseleave abc"}));

    send(t, "addcolumn");
    // After the name and label come the width, the least and the greatest width, and the column to
    // stand in front of.
    send(t, "addcolumn", {Y("six"), Y("Six"), L(80), L(40), L(120), Y("one")});
    send(t, "addcolumn", {L(3), F(4)});
    // Without arguments the column is named after its number, the sixth after the five built in,
    // and gets the widths 100, 50 and 200.
    t_object *made = jdataview_getnamedcolumn(dv, S("col 6"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(rux::column_of(made)->label, S("col 6"));
    EXPECT_EQ(rux::column_of(made)->width, 100);
    EXPECT_EQ(rux::column_of(made)->minwidth, 50);
    EXPECT_EQ(rux::column_of(made)->maxwidth, 200);
    EXPECT_TRUE(jcolumn_getvisible(made));
    t_object *six = jdataview_getnamedcolumn(dv, S("six"));
    ASSERT_NE(six, nullptr);
    EXPECT_EQ(rux::column_of(six)->label, S("Six"));
    EXPECT_EQ(rux::column_of(six)->width, 80);
    EXPECT_EQ(jdataview_getnthcolumn(dv, 0), six) << "before column one";
    EXPECT_NE(jdataview_getnamedcolumn(dv, S("")), nullptr) << "a name that is no symbol is empty";

    send(t, "setcolumnwidth", {Y("six"), L(90)});
    EXPECT_EQ(rux::column_of(six)->width, 90);
    send(t, "setcolumnvisible", {Y("six"), L(0)});
    EXPECT_FALSE(jcolumn_getvisible(six));
    // No column has this name, so the message must pass without effect.
    send(t, "setcolumnsortable", {Y("nosuch"), L(0)});
    // Counted just before the deletion, so the check does not depend on how many columns were
    // added above.
    const int before = jdataview_getnumcolumns(dv);
    send(t, "deletecolumn", {Y("six")});
    EXPECT_EQ(jdataview_getnumcolumns(dv), before - 1);
    object_method(t, S("freepatcherview"), pv);
}

const char kFcb[] = R"({"box":{"ruxclass":"fcb","id":"f","patching_rect":[10,10,200,200]}})";

TEST_F(DataTest, FcbNeedsItsDictionary) {
    // Its maker, asked without a dictionary (object_new would make one from the atoms).
    t_class *c = class_findbyname(S("box"), S("fcb"));
    ASSERT_NE(c, nullptr);
    // Calls the constructor stored in the class directly. The cast has to match the parameters it
    // was written with: name, count and atoms.
    auto make = reinterpret_cast<void *(*)(t_symbol *, long, t_atom *)>(c->ctor->fun);
    EXPECT_EQ(make(S("fcb"), 0, nullptr), nullptr);
    // One atom is present but it is a number, so the maker must look at the type and not just at
    // the count.
    t_atom notadictionary = L(3);
    EXPECT_EQ(make(S("fcb"), 1, &notadictionary), nullptr);
}

TEST_F(DataTest, FcbCellsStartAtTwentyPlusTheirProductAndTakeNewValues) {
    // The print box on the outlet turns the grid's output into console lines that the test can
    // compare.
    load(std::string(kFcb) + "," + ruxtest::newobj_json("p", "print got", 10, 300),
         ruxtest::line_json("f", 0, "p", 0));
    t_object *f = box("f");
    EXPECT_EQ(text(f, "c 0", 1), "20.00");
    // Row ids count from 1 and columns from 0, so this is 20 + 2 * 3 = 26. Likewise row 10 of
    // column 9 gives 20 + 9 * 9 = 101.
    EXPECT_EQ(text(f, "c 3", 3), "26.00") << "row 2, column 3";
    EXPECT_EQ(text(f, "c 9", 10), "101.00");
    ruxtest::ConsoleCapture console;
    send(f, "setcell", {L(0), L(0), F(5.0)});
    EXPECT_EQ(text(f, "c 0", 1), "5.00");
    // Two numbers ask for a cell: it is sent out as row, column and value, and it becomes the
    // marked one.
    send(f, "list", {L(0), L(0)});
    EXPECT_EQ(console.lines(), (std::vector<std::string>{"0 0 5."})) << "printed by \"print got\"";
    t_jrgba colour{};
    object_method(f, S("getcellcolor"), S("c 0"), R(1), 0L, &colour);
    EXPECT_NEAR(colour.red, 0.67, 1e-9) << "the cell listed is marked";
    object_method(f, S("getcellcolor"), S("c 1"), R(1), 0L, &colour);
    EXPECT_NEAR(colour.red, 0.9, 1e-9) << "odd row, odd column";
    EXPECT_NEAR(colour.green, 1, 1e-9);
    // Row and column both count towards the shade: row 1 with column 1 has 0.9 red, row 2 with
    // column 2 has 0.8.
    object_method(f, S("getcellcolor"), S("c 2"), R(2), 0L, &colour);
    EXPECT_NEAR(colour.red, 0.8, 1e-9);
    // Three numbers set the cell; a value typed into a cell goes in when it is a float.
    send(f, "list", {L(1), L(2), L(7)});
    EXPECT_EQ(text(f, "c 2", 2), "7.00");
    t_atom typed = F(2.5), whole = L(9);
    object_method(f, S("setcellvalue"), S("c 4"), R(5), 1L, &typed);
    // A long is passed over, so the cell keeps its first value, 20 + 4 * 5 = 40.
    object_method(f, S("setcellvalue"), S("c 5"), R(5), 1L, &whole);
    EXPECT_EQ(text(f, "c 4", 5), "2.50");
    EXPECT_EQ(text(f, "c 5", 5), "40.00");
    // Selecting another cell moves the mark.
    object_method(f, S("selected"), S("c 3"), R(1));
    object_method(f, S("getcellcolor"), S("c 0"), R(1), 0L, &colour);
    EXPECT_NEAR(colour.red, 1, 1e-9);
    object_method(f, S("getcellcolor"), S("c 3"), R(1), 0L, &colour);
    EXPECT_NEAR(colour.red, 0.67, 1e-9);
}

TEST_F(DataTest, FcbPassesOverCellsOutsideItsGrid) {
    load(std::string(kFcb) + "," + ruxtest::newobj_json("p", "print got", 10, 300),
         ruxtest::line_json("f", 0, "p", 0));
    t_object *f = box("f");
    ruxtest::ConsoleCapture console;
    // The grid is ten by ten, so 10 is the first index past either side and -1 the last one before
    // it.
    const long outside[][2] = {{10, 0}, {0, 10}, {-1, 0}, {0, -1}, {100000, 100000}};
    for (const auto &cell : outside) {
        send(f, "setcell", {L(cell[0]), L(cell[1]), F(1)});
        send(f, "list", {L(cell[0]), L(cell[1])});
    }
    // The text after the check is built just when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(console.lines().empty()) << console.lines().front();
    t_atom v = F(3);
    // Row ids run from 1 to 10, which makes 0 and 11 the nearest ones outside.
    for (intptr_t row : {0, 11, -5, 1 << 30}) {
        EXPECT_EQ(text(f, "c 1", row), "") << row;
        object_method(f, S("setcellvalue"), S("c 1"), R(row), 1L, &v);
        object_method(f, S("selected"), S("c 1"), R(row));
        t_jrgba colour{};
        // The colour is not compared; the call just has to return for a row that does not exist.
        object_method(f, S("getcellcolor"), S("c 1"), R(row), 0L, &colour);
    }
    // Covers numbers outside the grid, one too large for 32 bits, and names with no number at all;
    // each gives an empty text.
    for (const char *column : {"c 10", "c -1", "c 99999999999", "c", "", "x"}) EXPECT_EQ(text(f, column, 1), "") << column;
    // Growing the grid makes those cells.
    send(f, "addrow");
    send(f, "addcolumn");
    EXPECT_EQ(jdataview_getnumrows(dataview(f)), 11);
    EXPECT_NE(jdataview_getnamedcolumn(dataview(f), S("c 10")), nullptr);
    // New cells start at 0 and not at the 20 + 10 * 10 = 120 the first grid would suggest, while
    // old cells keep their values and places.
    EXPECT_EQ(text(f, "c 10", 11), "0.00");
    EXPECT_EQ(text(f, "c 3", 3), "26.00") << "kept";
    send(f, "setcell", {L(10), L(10), F(4)});
    EXPECT_EQ(text(f, "c 10", 11), "4.00");
}

}  // namespace
