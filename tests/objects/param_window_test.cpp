// The "Parameter Objects" window: its patcher and columns, the rows of a hub's parameters, the
// cells' texts and edits, and the place it reopens at.
#include <cmath>
#include <string>

#include "rux_jdataview.h"
#include "param_test_util.h"

namespace objtest {
namespace {

// Opens the hub's parameter window on a few testers, then checks what its list box shows and what
// edits to its cells do to the parameters. Tests create their testers first and call open(), then
// reach the patcher and the list box through the window it returns. A row is identified by the
// address of its parameter object, so text() and edit() take that pointer and send the list box
// its cell messages directly. The remembered rectangle belongs to no single window, so it carries
// over from one window, and one test, to the next.
class ParamWindow : public ParamTest {
protected:
    // Settling after each tester, instead of once at the end, fixes the registration order, so w0,
    // w1 and w2 land on rows 0, 1 and 2.
    std::vector<t_object *> several(long n) {
        std::vector<t_object *> out;
        for (long i = 0; i < n; ++i) {
            t_object *o = tester(top());
            name(o, ("w" + std::to_string(i)).c_str());
            settle({o});
            out.push_back(o);
        }
        return out;
    }
    // Returns null when the patcher has no hub. The hub keeps the pointer to the window, and it
    // goes null again once the window's patcher is freed.
    t_object *open() {
        rux::t_param_hub *h = hub(top());
        if (!h) return nullptr;
        object_method(h, S("show_window"));
        return h->window;
    }
    // The buffer starts as "x", so an empty result proves that the list box wrote an empty string
    // and did not just leave the buffer alone.
    static std::string text(t_object *listbox, const char *col, void *row) {
        char buffer[1024] = "x";
        object_method(listbox, S("getcelltext"), S(col), row, buffer, reinterpret_cast<void *>(static_cast<intptr_t>(sizeof buffer)));
        return buffer;
    }
    // The column argument is a fixed "col" because the message name already picks the setting, as
    // in "range_setvalue". The text is split into atoms, and their count and array are passed on.
    static void edit(t_object *listbox, const char *method, void *row, const char *atoms) {
        std::vector<t_atom> av = atoms_of(atoms);
        object_method(listbox, S(method), S("col"), row, reinterpret_cast<void *>(static_cast<intptr_t>(av.size())), av.data());
    }
};

TEST_F(ParamWindow, ALockedPatcherListsTheParametersInOrderUnderSeventeenColumns) {
    std::vector<t_object *> three = several(3);
    t_object *w = open();
    ASSERT_NE(w, nullptr);
    t_object *patcher = rux::param_hub_window_patcher(w);
    ASSERT_NE(patcher, nullptr);
    EXPECT_STREQ(object_attr_getsym(patcher, S("title"))->name, "Parameter Objects");
    EXPECT_EQ(object_attr_getlong(patcher, S("locked")), 1);
    EXPECT_EQ(object_attr_getlong(patcher, S("enablehscroll")), 0);
    EXPECT_EQ(object_attr_getlong(patcher, S("enablevscroll")), 0);
    t_object *listbox = rux::param_hub_window_listbox(w);
    ASSERT_NE(listbox, nullptr);
    EXPECT_EQ(object_method(w, S("getviewer")), listbox);
    t_object *dv = object_attr_getobj(listbox, S("dv"));
    ASSERT_NE(dv, nullptr);
    ASSERT_EQ(jdataview_getnumcolumns(dv), 17);
    EXPECT_STREQ(jcolumn_getname(jdataview_getnthcolumn(dv, 0))->name, "parameter_order");
    EXPECT_STREQ(jcolumn_getname(jdataview_getnthcolumn(dv, 16))->name, "parameter_info");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(jdataview_row2id(dv, param(three[i])), i);
    EXPECT_EQ(text(listbox, "parameter_order", param(three[2])), "2");
    EXPECT_EQ(text(listbox, "parameter_longname", param(three[1])), "w1");
    EXPECT_EQ(text(listbox, "parameter_type", param(three[0])), "Float");
    EXPECT_EQ(text(listbox, "parameter_scalemode", param(three[0])), "Linear (No Scaling)");
    // The limits are not editable: the list box answers neither message.
    t_method none = object_getmethod(listbox, S("paramwindow_test_nothing"));
    // The value in none is whatever the lookup gives for a message nobody defines, so equality
    // means "not answered" without assuming that this is null. The lval check below shows that the
    // lookup does tell the two apart.
    EXPECT_EQ(object_getmethod(listbox, S("lmin_setvalue")), none);
    EXPECT_EQ(object_getmethod(listbox, S("lmax_rowcomponent")), none);
    EXPECT_NE(object_getmethod(listbox, S("lval_setvalue")), none);
}

TEST_F(ParamWindow, EditsSetTheRowsParameter) {
    t_object *o = several(1)[0];
    t_object *w = open();
    t_object *listbox = rux::param_hub_window_listbox(w);
    ASSERT_NE(listbox, nullptr);
    rux::t_param_object *p = param(o);

    // Limits given in the wrong order are swapped, so "5 1" becomes minimum 1 and maximum 5.
    edit(listbox, "range_setvalue", p, "5 1");
    EXPECT_DOUBLE_EQ(p->mmin, 1);
    EXPECT_DOUBLE_EQ(p->mmax, 5);
    edit(listbox, "range_setvalue", p, "nan 3");  // not a number: nothing changes
    EXPECT_DOUBLE_EQ(p->mmin, 1);
    EXPECT_DOUBLE_EQ(p->mmax, 5);
    edit(listbox, "type_setvalue", p, "Int");
    EXPECT_EQ(p->type, 1);
    // With the Int type the limits are ordered and also lose their fractions: 9.7 becomes 9, not
    // 10, and 2.2 becomes 2.
    edit(listbox, "range_setvalue", p, "9.7 2.2");
    EXPECT_DOUBLE_EQ(p->mmin, 2);
    EXPECT_DOUBLE_EQ(p->mmax, 9);
    EXPECT_EQ(text(listbox, "parameter_range", p), "2 9");
    edit(listbox, "type_setvalue", p, "Enum");
    EXPECT_EQ(p->type, 2);
    // With the Enum type the same message takes the names of the items instead of two limits.
    edit(listbox, "range_setvalue", p, "low mid high");
    EXPECT_EQ(text(listbox, "parameter_range", p), "low mid high");
    // An unknown type name falls back to type 0, which the window shows as "Float".
    edit(listbox, "type_setvalue", p, "Sideways");
    EXPECT_EQ(p->type, 0);
    edit(listbox, "scalemode_setvalue", p, "Exponential");
    EXPECT_EQ(p->scalemode, 1);
    edit(listbox, "longname_setvalue", p, "cutoff");
    EXPECT_STREQ(p->longname->name, "cutoff");
    // Empty text leaves no usable number, and the step count ends at 0.
    edit(listbox, "steps_setvalue", p, "");
    EXPECT_EQ(p->steps, 0);

    // A cell's text stays within 256 characters.
    const std::string longinfo(400, 'i');
    edit(listbox, "info_setvalue", p, longinfo.c_str());
    // The 400 characters are cut to 255 plus the terminator. The buffer in text() holds 1024, so
    // the cut is made by the list box.
    EXPECT_EQ(text(listbox, "parameter_info", p).size(), 255u);

    // The menus of the two menu columns.
    t_atom items[8];
    long count = 8;
    char *states = nullptr;
    // The count goes in as the room in items, 8, and comes back as the number of entries, 3. The
    // states array is allocated for the caller, who frees it.
    object_method(listbox, S("getcellmenu"), S("parameter_type"), p, &count, items, &states);
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(atom_getsym(items + 2)->name, "Enum");
    ASSERT_NE(states, nullptr);
    EXPECT_EQ(states[0] + states[1] + states[2], 3);
    sysmem_freeptr(states);
}

// The address of a freed object plays the row. The list box has to find out that the object is
// gone before it reads any field through the pointer.
TEST_F(ParamWindow, ARowWhoseParameterIsGoneAnswersEmptyAndTakesNoEdit) {
    several(1);
    t_object *w = open();
    t_object *listbox = rux::param_hub_window_listbox(w);
    ASSERT_NE(listbox, nullptr);
    t_object *gone = make("int");
    freeobject(gone);
    EXPECT_EQ(text(listbox, "parameter_longname", gone), "");
    edit(listbox, "longname_setvalue", gone, "x");
    long count = 4;
    t_atom atoms[4];
    object_method(listbox, S("getcellvalue"), S("parameter_order"), gone, &count, atoms);
    // The count went in as 4, so 0 shows that the list box reported no value and did not simply
    // ignore the message.
    EXPECT_EQ(count, 0);
}

TEST_F(ParamWindow, ClosingFreesTheWindowAndTheNextOneOpensAtTheKeptPlace) {
    several(1);
    t_object *w = open();
    t_object *patcher = rux::param_hub_window_patcher(w);
    ASSERT_NE(patcher, nullptr);
    // A height of 20 is below the minimum, so the rectangle kept is 640 by 50. The reopened window
    // is therefore compared with the kept values and not with these.
    const double r[4] = {210, 160, 640, 20};
    rux::param_hub_window_remember(r);
    // Freeing the patcher is what closes the window: the window object dies with it and the hub's
    // pointer is cleared.
    freeobject(patcher);
    EXPECT_EQ(hub(top())->window, nullptr) << "the hub forgets its closed window";
    EXPECT_FALSE(rux_object_isalive(w));
    const double *kept = rux::param_hub_window_rememberedrect();
    t_object *again = open();
    ASSERT_NE(again, nullptr);
    double opened[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(rux::param_hub_window_patcher(again), S("rect"), 4, opened);
    EXPECT_DOUBLE_EQ(opened[2], kept[2]);
    EXPECT_DOUBLE_EQ(opened[3], kept[3]);
    EXPECT_EQ(rux::param_hub_window_rowcount(again), 1);
}

// Width and height are raised separately: 640 by 20 becomes 640 by 50, while 3 by 3 becomes 100 by
// 50.
TEST(ParamWindowPlace, AKeptRectangleIsAtLeast100By50) {
    const struct {
        double in[4];
        double w, h;
    } cases[] = {{{210, 160, 640, 280}, 640, 280}, {{210, 160, 640, 20}, 640, 50}, {{10, 10, 3, 3}, 100, 50}};
    for (const auto &c : cases) {
        rux::param_hub_window_remember(c.in);
        const double *kept = rux::param_hub_window_rememberedrect();
        EXPECT_DOUBLE_EQ(kept[2], c.w);
        EXPECT_DOUBLE_EQ(kept[3], c.h);
    }
    const double normal[4] = {100, 100, 700, 300};
    // The last case leaves a 100 by 50 rectangle behind, so a normal one is stored for whatever
    // opens the window next in this process.
    rux::param_hub_window_remember(normal);
}

}  // namespace
}  // namespace objtest
