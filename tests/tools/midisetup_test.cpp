// The MIDI setup window: its patcher and list, the cells and menus of the ports, the edits that
// reach the port records, ports freed while the window is open, and closing the window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rux.h"
#include "graphics/dataview/jdataview.h"
#include "system/midi/sysmidi.h"
#include "tools/midisetup/midisetup.h"

namespace {

using rux::t_deviceviewer;
using rux::t_devdisplay;

// Opens the window over five known ports and drives its list by sending messages by name, as a
// caller outside the viewer would. SetUp makes two inputs and three outputs before the window is
// shown, then keeps the viewer. The tests read cells, values and menus through the helpers, send
// edits the same way and compare them with the port records kept in the two vectors. Closing the
// window ends the viewer's life, so a test that shows it again must fetch the viewer again.
class MidiSetup : public ::testing::Test {
protected:
    void SetUp() override {
        // A window left open would only be fronted by midisetup_show, so its old rows would stand
        // in for the ports made below.
        close_window();
        rux::sysmidi_make();
        rux::sysmidi_reset();
        // The fifth argument is 1 for inputs and 0 for outputs. One input is enabled and the other
        // not, so that the enable column has both values to show.
        in.push_back(sysmidi_createport(1, 0, gensym("keys in"), nullptr, 1, SYSMIDI_PORT_ENABLED));
        in.push_back(sysmidi_createport(2, 0, gensym("pads in"), nullptr, 1, 0));
        // The first argument runs on through 3, 4 and 5 after the inputs' 1 and 2, so no two ports
        // share it.
        for (int i = 0; i < 3; ++i)
            out.push_back(sysmidi_createport(static_cast<short>(3 + i), 0, gensym(("synth " + std::to_string(i)).c_str()),
                                             nullptr, 0, SYSMIDI_PORT_ENABLED));
        rux::midisetup_show();
        viewer = rux::midisetup_viewer(rux::midisetup_get(false));
        ASSERT_NE(viewer, nullptr);
    }
    void TearDown() override {
        // The window goes before the ports, since its rows still refer to them.
        close_window();
        rux::sysmidi_reset();
    }
    static void close_window() {
        t_object *setup = rux::midisetup_get(false);
        if (!setup) return;
        // Only one of the two is freed: freeing the patcher also takes the setup away, and
        // midisetup_get(false) then answers null.
        t_object *patcher = reinterpret_cast<rux::t_midisetup *>(setup)->patcher;
        if (patcher)
            object_free(patcher);
        else
            object_free(setup);
    }

    t_devdisplay *row(long i) const { return rux::deviceviewer_row(viewer, i); }
    std::string cell(const char *column, long i) const {
        // The "?" keeps a message that wrote nothing apart from the empty text expected of a freed
        // port.
        char buffer[64] = "?";
        object_method(&viewer->box.header, gensym("getcelltext"), gensym(column), row(i), buffer,
                      reinterpret_cast<void *>(static_cast<long>(sizeof(buffer))));
        return buffer;
    }
    long value(const char *column, long i) const {
        t_atom a;
        long count = 1;
        // An answer that leaves the atom alone shows as -99, while a count other than 1 gives -1.
        atom_setlong(&a, -99);
        object_method(&viewer->box.header, gensym("getcellvalue"), gensym(column), row(i), &count, &a);
        return count == 1 ? static_cast<long>(atom_getlong(&a)) : -1;
    }
    std::vector<t_atom> menu(const char *column, long i) const {
        std::vector<t_atom> items(64);
        // The count goes in as the room available and comes back as the number of items, 0 for a
        // column without a menu.
        long count = 64;
        char *states = nullptr;
        object_method(&viewer->box.header, gensym("getcellmenu"), gensym(column), row(i), &count, items.data(), &states);
        // The states array is allocated on the other side of the call and is the caller's to free.
        sysmem_freeptr(states);
        items.resize(static_cast<size_t>(count));
        return items;
    }
    // For abbrev and offset the value is a menu index, not what the port stores. The message name
    // comes from the column, so "offset" sends "offset_setvalue".
    void set(const char *column, long i, long v) const {
        t_atom a;
        atom_setlong(&a, v);
        const std::string msg = std::string(column) + "_setvalue";
        object_method(&viewer->box.header, gensym(msg.c_str()), gensym(column), row(i), reinterpret_cast<void *>(1L), &a);
    }

    // Kept in order of creation, which gives the row: in[0] and in[1] are rows 0 and 1, out[0] to
    // out[2] are rows 2 to 4.
    std::vector<t_sysmidi_port *> in, out;
    t_deviceviewer *viewer = nullptr;
};

TEST_F(MidiSetup, TheWindowIsALockedPatcherAtItsRememberedPlace) {
    auto *setup = reinterpret_cast<rux::t_midisetup *>(rux::midisetup_get(false));
    ASSERT_NE(setup->patcher, nullptr);
    EXPECT_STREQ(object_attr_getsym(setup->patcher, gensym("title"))->name, "MIDI Setup");
    EXPECT_EQ(object_attr_getlong(setup->patcher, gensym("locked")), 1);
    double r[4] = {};
    // These numbers hold only while no earlier test leaves the window elsewhere, which is why the
    // test that moves it puts it back.
    rux::midisetup_getrect(r);
    EXPECT_DOUBLE_EQ(r[0], 300);
    EXPECT_DOUBLE_EQ(r[1], 100);
    EXPECT_DOUBLE_EQ(r[2], 400);
    EXPECT_DOUBLE_EQ(r[3], 400);
    rux::midisetup_show();
    EXPECT_EQ(rux::midisetup_get(false), &setup->ob) << "showing again fronts the same window";
}

TEST_F(MidiSetup, ColumnsAreTypeOnNameAbbrevOffset) {
    const struct {
        const char *name, *label;
        long width;
    } cols[] = {{"kind", "Type", 50}, {"enable", "On", 29}, {"name", "Name", 180}, {"abbrev", "Abbrev", 60},
                {"offset", "Offset", 60}};
    for (const auto &c : cols) {
        rux::t_jcolumn *col = rux::column_of(jdataview_getnamedcolumn(viewer->dataview, gensym(c.name)));
        ASSERT_NE(col, nullptr) << c.name;
        EXPECT_STREQ(col->label->name, c.label);
        EXPECT_EQ(col->width, c.width) << c.name;
    }
    EXPECT_EQ(jdataview_getnumrows(viewer->dataview), 5);
}

TEST_F(MidiSetup, RowsListInputsFirstInTheSystemsOrder) {
    ASSERT_EQ(rux::deviceviewer_rowcount(viewer), 5);
    const char *kinds[] = {"input", "input", "output", "output", "output"};
    const char *names[] = {"keys in", "pads in", "synth 0", "synth 1", "synth 2"};
    for (long i = 0; i < 5; ++i) {
        EXPECT_EQ(cell("kind", i), kinds[i]);
        EXPECT_EQ(cell("name", i), names[i]);
    }
    EXPECT_EQ(value("enable", 0), 1);
    EXPECT_EQ(value("enable", 1), 0);
    // Odd input rows in the first input stripe, even output rows in the second output stripe.
    t_jrgba c{};
    // The number after the row picks the stripe and is not the row's index: row 0 is asked with 1
    // here, row 3 with 0 below.
    object_method(&viewer->box.header, gensym("getrowcolor"), row(0), reinterpret_cast<void *>(1L), &c);
    EXPECT_NEAR(c.red, .96, 1e-6);
    EXPECT_NEAR(c.green, .97, 1e-6);
    EXPECT_NEAR(c.blue, .835, 1e-6);
    object_method(&viewer->box.header, gensym("getrowcolor"), row(3), reinterpret_cast<void *>(0L), &c);
    EXPECT_NEAR(c.red, .933, 1e-6);
}

TEST_F(MidiSetup, MenusOfferLettersAndOffsets) {
    std::vector<t_atom> letters = menu("abbrev", 0);
    // One entry for no letter plus 26 letters, so a letter's index is its place in the alphabet: 3
    // is "c".
    ASSERT_EQ(letters.size(), 27u);
    EXPECT_STREQ(atom_getsym(&letters[0])->name, "_");
    EXPECT_STREQ(atom_getsym(&letters[3])->name, "c");
    EXPECT_STREQ(atom_getsym(&letters[26])->name, "z");
    std::vector<t_atom> offsets = menu("offset", 2);
    ASSERT_EQ(offsets.size(), 20u);
    // Offsets go up in steps of 16: index 2 is 2 * 16 = 32 and the last, 19, is 304.
    EXPECT_EQ(atom_getlong(&offsets[2]), 32);
    EXPECT_EQ(atom_getlong(&offsets[19]), 304);
    EXPECT_TRUE(menu("name", 0).empty());
}

TEST_F(MidiSetup, EditsReachThePortRecords) {
    set("abbrev", 0, 3);
    EXPECT_EQ(in[0]->abbrev, 3);
    EXPECT_EQ(cell("abbrev", 0), "c");
    EXPECT_EQ(value("abbrev", 0), 3);
    set("abbrev", 0, 0);
    EXPECT_EQ(in[0]->abbrev, 0);
    // No letter reads "-" in the cell, though the menu's entry for it is "_".
    EXPECT_EQ(cell("abbrev", 0), "-");
    set("offset", 2, 2);
    // Index 2 is stored as 32, and reading the value back turns 32 into index 2 again.
    EXPECT_EQ(out[0]->offset, 32);
    EXPECT_EQ(cell("offset", 2), "32");
    EXPECT_EQ(value("offset", 2), 2);
    set("enable", 1, 1);
    EXPECT_EQ(in[1]->enabled, 1);
}

TEST_F(MidiSetup, ValuesOutsideTheMenusChangeNothing) {
    // Starting values other than 0 make a stray write of 0 visible.
    in[0]->abbrev = 2;
    out[1]->offset = 48;
    for (long bad : {-1L, 27L, 70000L}) set("abbrev", 0, bad);
    // 20 is the first index past the menu. The large ones would look valid if cut to 16 bits:
    // 65537 becomes 1, and 4096 * 16 = 65536 becomes 0.
    for (long bad : {-1L, 20L, 4096L, 65536L + 1}) set("offset", 3, bad);
    for (long bad : {-1L, 2L, 256L}) set("enable", 0, bad);
    EXPECT_EQ(in[0]->abbrev, 2);
    EXPECT_EQ(out[1]->offset, 48);
    EXPECT_EQ(in[0]->enabled, 1);
}

TEST_F(MidiSetup, APortFreedByTheDriverShowsEmptyAndTakesNoEdits) {
    t_devdisplay *gone = row(1);
    t_linklist *list = rux::sysmidi_list(1);
    // The record leaves the list and the ring before its memory is freed, so neither keeps a
    // pointer to it. The viewer is not told, and its row stays.
    linklist_chuckobject(list, in[1]);
    rux::sysmidi_ring_removeport(in[1]);
    freebytes(in[1], sizeof(t_sysmidi_port));
    EXPECT_FALSE(rux::devdisplay_alive(gone));
    EXPECT_EQ(cell("name", 1), "");
    EXPECT_EQ(cell("kind", 1), "");
    EXPECT_EQ(value("abbrev", 1), -1);
    set("abbrev", 1, 4);  // must not write into the freed record (the sanitizer would tell)
    EXPECT_EQ(cell("name", 0), "keys in");
}

TEST_F(MidiSetup, ClosingKeepsThePlaceAndTheNextShowListsThePortsAnew) {
    close_window();
    EXPECT_EQ(rux::midisetup_get(false), nullptr);
    sysmidi_createport(9, 0, gensym("late in"), nullptr, 1, 0);
    rux::midisetup_show();
    t_object *second = rux::midisetup_get(false);
    ASSERT_NE(second, nullptr);
    viewer = rux::midisetup_viewer(second);
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(rux::deviceviewer_rowcount(viewer), 6);
    // Made last, yet listed third: a new input follows the two others and comes before the
    // outputs.
    EXPECT_EQ(cell("name", 2), "late in");
}

TEST_F(MidiSetup, ClosingRemembersTheViewsRectangleForTheNextWindow) {
    double start[4] = {};
    rux::midisetup_getrect(start);
    const auto place = [](const double r[4]) {
        auto *setup = reinterpret_cast<rux::t_midisetup *>(rux::midisetup_get(false));
        // The window has to be visible before it has a first view whose rectangle can be set.
        object_method(setup->patcher, gensym("vis"));
        t_object *view = object_attr_getobj(setup->patcher, gensym("firstview"));
        EXPECT_NE(view, nullptr);
        double seen[4] = {};
        if (!view) return std::vector<double>(seen, seen + 4);
        object_attr_setdouble_array(view, gensym("rect"), 4, r);
        // Read back because the view may settle on another rectangle than the one asked for; the
        // remembered place is compared with this one.
        object_attr_getdouble_array(view, gensym("rect"), 4, seen);
        close_window();
        return std::vector<double>(seen, seen + 4);
    };
    const double moved[4] = {320, 140, 420, 380};
    const std::vector<double> seen = place(moved);
    double kept[4] = {};
    rux::midisetup_getrect(kept);
    EXPECT_EQ(std::vector<double>(kept, kept + 4), seen);
    rux::midisetup_show();
    auto *again = reinterpret_cast<rux::t_midisetup *>(rux::midisetup_get(false));
    ASSERT_NE(again, nullptr);
    double defrect[4] = {};
    object_attr_getdouble_array(again->patcher, gensym("defrect"), 4, defrect);
    EXPECT_EQ(std::vector<double>(defrect, defrect + 4), seen);
    place(start);  // the next tests find the first place again
}

}  // namespace
