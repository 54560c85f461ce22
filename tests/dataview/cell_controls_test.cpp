// The live controls of data view cells, driven with synthetic events and painted into images.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

#include "dataview/dataview_fixture.h"
#include "graphics/colour/colour_selector.h"
#include "graphics/dataview/cell_controls.h"
#include "graphics/dataview/cell_runners.h"
#include "tools/fontpanel/fontpanel.h"

namespace {

using namespace dvtest;

// A client whose cell values are atom lists it records changes of.
struct CellState {
    // The cell's atoms as the client holds them: cc_getcellvalue hands them out and cc_value
    // replaces them. Left empty, the cell has no value at all, which is not the same as a 0.
    std::vector<t_atom> value;
    std::vector<std::string> log;
    std::vector<std::string> menu;
    std::vector<std::string> units;
    // Both are passed on by cc_rowcomponent when the table asks which control a cell gets. make()
    // takes its own kind and options, so these matter just where the table builds the control
    // itself.
    long kind = 0;
    long options = 0;
    long editable = 1;
    long textlength = -1;
    bool hastextlength = false;
};

// The header stays the first member, because the object functions treat a pointer to this struct
// as a pointer to a t_object. The state is a pointer because object_alloc runs no C++
// constructors, so SetUp creates it with new and cc_free deletes it.
struct t_cellclient {
    t_object ob;
    CellState *state;
};

// Writes the atoms separated by spaces, with two decimals for floats and none for longs. The log
// therefore tells the types apart: a long 1 gives "1" and a float 1 gives "1.00".
std::string text_of(long ac, const t_atom *av) {
    std::string s;
    for (long i = 0; i < ac; ++i) {
        if (i) s += " ";
        if (atom_gettype(&av[i]) == A_SYM)
            s += atom_getsym(&av[i])->name;
        else if (atom_gettype(&av[i]) == A_LONG)
            s += std::to_string(atom_getlong(&av[i]));
        else
            s += juce::String(atom_getfloat(&av[i]), 2).toStdString();
    }
    return s;
}

// The count works both ways: it comes in as the room in the array and goes out as the number of
// atoms written. An empty value answers 0 and leaves the array untouched.
void cc_getcellvalue(t_cellclient *x, t_symbol *, void *, long *count, t_atom *atoms) {
    const long n = std::min<long>(*count, static_cast<long>(x->state->value.size()));
    for (long i = 0; i < n; ++i) atoms[i] = x->state->value[static_cast<size_t>(i)];
    *count = n;
    // Reads are logged as well, so that a test can check that a read follows a write. Tests that
    // care just about edits filter them out with changes().
    x->state->log.push_back("get");
}
// Stores what it logs, so the next read gives the control its own new value back.
void cc_value(t_cellclient *x, t_symbol *, void *, long ac, t_atom *av) {
    x->state->log.push_back("value " + text_of(ac, av));
    x->state->value.assign(av, av + ac);
}
void cc_begin(t_cellclient *x, t_symbol *, void *) { x->state->log.push_back("begin"); }
void cc_end(t_cellclient *x, t_symbol *, void *) { x->state->log.push_back("end"); }
void cc_rowcomponent(t_cellclient *x, t_symbol *, void *, long *kind, long *options) {
    *kind = x->state->kind;
    *options = x->state->options;
}
// Here the client allocates the array and hands it over; nothing on this side frees it. The extra
// atom keeps the requested size above zero when there are no units.
void cc_unitsyms(t_cellclient *x, t_symbol *, void *, long *count, t_atom **atoms) {
    *count = static_cast<long>(x->state->units.size());
    *atoms = static_cast<t_atom *>(static_cast<void *>(sysmem_newptr(static_cast<t_ptr_size>(sizeof(t_atom) * (*count + 1)))));
    for (long i = 0; i < *count; ++i) atom_setsym(*atoms + i, gensym(x->state->units[static_cast<size_t>(i)].c_str()));
}
// Unlike the unit symbols, the menu items go into an array of the caller, so the incoming count
// limits how many are written.
void cc_menu(t_cellclient *x, t_symbol *, void *, long *count, t_atom *atoms, char **) {
    const long n = std::min<long>(*count, static_cast<long>(x->state->menu.size()));
    for (long i = 0; i < n; ++i) atom_setsym(atoms + i, gensym(x->state->menu[static_cast<size_t>(i)].c_str()));
    *count = n;
}
// The answer travels in the returned pointer itself: 0 becomes null and means no, anything else
// means yes.
void *cc_editable(t_cellclient *x, t_symbol *, void *) { return reinterpret_cast<void *>(x->state->editable); }
// Cuts the text to size - 1 characters and still terminates it, so a short buffer shortens the
// text instead of overflowing.
void cc_text(t_cellclient *x, t_symbol *, void *, char *buf, long size) {
    std::snprintf(buf, static_cast<size_t>(size), "%s", text_of(static_cast<long>(x->state->value.size()), x->state->value.data()).c_str());
}
void cc_textlength(t_cellclient *x, t_symbol *, void *, long *length) { *length = x->state->textlength; }
void cc_free(t_cellclient *x) { delete x->state; }

// The methods are registered as A_CANT, so their arguments arrive unchecked as plain C arguments.
// Each handler's parameter list has to match what the data view passes, since no compiler check
// covers the casts.
t_class *cellclient_class() {
    // The initializer of a function static runs once, so all tests in the process share one class
    // and its name is registered a single time.
    static t_class *c = [] {
        t_class *k = class_new("celltest_client", nullptr, reinterpret_cast<t_method>(cc_free), sizeof(t_cellclient),
                               nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(cc_getcellvalue), "getcellvalue", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(cc_value), "cellvalue", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(cc_begin), "cellbegin", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(cc_end), "cellend", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(cc_rowcomponent), "rowcomponent", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(cc_unitsyms), "getcellunitsyms", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(cc_menu), "getcellmenu", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(cc_editable), "getcelleditable", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(cc_text), "getcelltext", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(cc_textlength), "getcelltextlength", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// One data view of one row and one column "v" whose controls the client chooses.
struct Cells : ::testing::Test {
    void SetUp() override {
        client = static_cast<t_cellclient *>(object_alloc(cellclient_class()));
        // The handlers use the state without checking it, so it must exist before the data view
        // learns of the client and can call them.
        client->state = new CellState;
        dv = jdataview_new();
        pv = patcherview_new();
        jdataview_setclient(dv, obj(client));
        col = jdataview_addcolumn(dv, gensym("v"), nullptr);
        // The three names must match those registered in cellclient_class. They are what puts
        // "value", "begin" and "end" into the log when a control edits the cell.
        jcolumn_setvaluemsg(col, gensym("cellvalue"), gensym("cellbegin"), gensym("cellend"));
        jcolumn_setrowcomponentmsg(col, gensym("rowcomponent"));
        t_rowid ids[1] = {row(1)};
        jdataview_addrows(dv, 1, ids);
        jdataview_patchervis(dv, obj(pv));
        // Borrowed from the patcher view, and read after jdataview_patchervis has been given that
        // view. The fixture does not delete it.
        view = static_cast<DataViewComponent *>(pv->state->contained.get());
        view->setBounds(0, 0, 300, 200);
    }
    void TearDown() override {
        // The control goes first, while the view it was made on still exists. The client goes
        // last, because the data view holds it as the target of its messages.
        control.reset();
        // The runners are set globally and their lambdas capture locals of a finished test by
        // reference, so they are cleared before another test could reach them.
        rux::cell_setpopuprunner(nullptr);
        rux::cell_setcolourrunner(nullptr);
        rux::cell_seteditorrunner(nullptr);
        rux::cell_setfilerunner(nullptr);
        object_free(dv);
        object_free(pv);
        object_free(client);
    }
    CellState &st() { return *client->state; }
    int colId() { return jcolumn_getid(col); }
    // Builds a control directly, without the table, and loads it once from the client. That load
    // logs reads, which is why tests clear the log afterwards. Calling it again deletes the
    // previous control, so pointers from an earlier call must not be used any more. A control of
    // another type fails the test and yields null.
    template <typename T> T *make(int kind, long options, int width = 120, int height = 18) {
        control.reset(datatable_makecontrol(*view, kind, options, 0, colId()));
        control->setRowId(row(1));
        control->setBounds(0, 0, width, height);
        control->updateValue();
        auto *c = dynamic_cast<T *>(control.get());
        EXPECT_NE(c, nullptr);
        return c;
    }
    // The log without the reads.
    std::vector<std::string> changes() const {
        std::vector<std::string> out;
        // How often a control reads its value is left open here; the order of the edits is what
        // tests compare.
        for (const std::string &s : client->state->log)
            if (s != "get") out.push_back(s);
        return out;
    }
    juce::Image paint(juce::Component &c) {
        // The image starts out fully transparent, so a pixel with any alpha was painted by the
        // control.
        juce::Image img(juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g(img);
        c.paintEntireComponent(g, true);
        return img;
    }
    juce::MouseEvent event(juce::Component &on, float x, float y, juce::ModifierKeys mods = {}) {
        const auto source = juce::Desktop::getInstance().getMainMouseSource();
        // The mouse-down position equals the current one, so the distance from the start of a drag
        // is zero in the event itself. A drag has to be worked out from the positions of
        // successive events.
        return juce::MouseEvent(source, {x, y}, mods, 1.0f, 0, 0, 0, 0, &on, &on, juce::Time::getCurrentTime(), {x, y},
                                juce::Time::getCurrentTime(), 1, false);
    }

    t_cellclient *client = nullptr;
    t_object *dv = nullptr;
    t_patcherview *pv = nullptr;
    t_object *col = nullptr;
    DataViewComponent *view = nullptr;
    // Owned here and not by the table, so a test can delete it in the middle of a callback by
    // resetting it.
    std::unique_ptr<DataTableComponent> control;
};

// The type matters as much as the number: a cell holding L(1) and one holding F(1) are logged
// differently.
t_atom L(long v) { t_atom a; atom_setlong(&a, v); return a; }
t_atom F(double v) { t_atom a; atom_setfloat(&a, v); return a; }
t_atom Sy(const char *s) { t_atom a; atom_setsym(&a, gensym(s)); return a; }

TEST_F(Cells, CheckBoxWithoutAtomsIsOffAndAClickSendsOne) {
    auto *box = make<CheckBoxCustomComponent>(1, 0);
    EXPECT_FALSE(box->getButton().getToggleState());
    st().log.clear();
    EXPECT_EQ(box->activate(), 1);
    EXPECT_EQ(changes(), (std::vector<std::string>{"begin", "value 1", "end"}));
    st().log.clear();
    // The synchronous notification makes the messages arrive before the next line compares them.
    box->getButton().setToggleState(false, juce::sendNotificationSync);  // the user's second click
    EXPECT_EQ(changes(), (std::vector<std::string>{"begin", "value 0", "end"}));
    st().value = {L(1)};
    st().log.clear();
    box->updateValue();
    EXPECT_TRUE(box->getButton().getToggleState());
    EXPECT_EQ(changes(), std::vector<std::string>{});  // reloading sends nothing
}

TEST_F(Cells, IntegerDragSendsRisingValuesEachReadBack) {
    st().value = {L(5)};
    auto *cell = make<LabelCustomComponent>(2, 0x200);
    st().log.clear();
    BoxyLabel &label = cell->getLabel();
    label.mouseDown(event(label, 10, 100));
    // Moving up raises the value by one per pixel: from 5 at y 100, y 90 gives 15, 80 gives 25 and
    // 70 gives 35. The repeated 80 changes nothing and so sends nothing.
    for (float y : {90.0f, 80.0f, 80.0f, 70.0f}) label.mouseDrag(event(label, 10, y));
    label.mouseUp(event(label, 10, 70));
    std::vector<std::string> expect = {"begin", "value 15", "value 25", "value 35", "end"};
    EXPECT_EQ(changes(), expect);
    // Every written value is read back before the next step.
    const auto &log = st().log;
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].rfind("value", 0) == 0) {
            // Stops the test if a write is the last entry, since the next line would read past the
            // end of the log.
            ASSERT_LT(i + 1, log.size());
            EXPECT_EQ(log[i + 1], "get") << log[i];
        }
    EXPECT_EQ(label.getText(), "35");
}

TEST_F(Cells, UnitModeShowsTheNumberAndChangesTheUnit) {
    // The first atom is the number shown in the label and the second the unit shown beside it.
    st().value = {L(440), Sy("Hz")};
    st().units = {"Hz", "ms"};
    auto *cell = make<LabelCustomComponent>(2, 0x80);
    EXPECT_EQ(cell->getLabel().getText(), "440");
    EXPECT_EQ(cell->getUnitText(), "Hz");
    int shownItems = 0;
    // The runner replaces the open menu and returns the id of the chosen item. Ids count from 1,
    // so 2 picks "ms".
    rux::cell_setpopuprunner([&](juce::PopupMenu &menu, juce::Point<int>) {
        shownItems = menu.getNumItems();
        return 2;
    });
    st().log.clear();
    cell->mouseDown(event(*cell, 100, 5));
    EXPECT_EQ(shownItems, 2);
    // The whole list is sent again, not just the unit, so the number 440 has to come along
    // unchanged.
    EXPECT_EQ(changes(), (std::vector<std::string>{"begin", "value 440 ms", "end"}));
    EXPECT_EQ(cell->getUnitText(), "ms");
    // Typing a new number keeps the unit.
    st().log.clear();
    cell->textEdited("220");
    EXPECT_EQ(changes(), (std::vector<std::string>{"begin", "value 220 ms", "end"}));
}

TEST_F(Cells, ValueMenuChoiceOnAnEmptyValueBecomesTheOnlyAtom) {
    st().menu = {"a", "b"};
    auto *cell = make<LabelCustomComponent>(2, 0x800);
    // Item 2 is "b". With no atoms to replace, the choice is sent alone, without a made-up number
    // in front of it.
    rux::cell_setpopuprunner([](juce::PopupMenu &, juce::Point<int>) { return 2; });
    st().log.clear();
    cell->mouseDown(event(*cell, 10, 5));
    EXPECT_EQ(changes(), (std::vector<std::string>{"begin", "value b", "end"}));
}

TEST_F(Cells, TextLengthsTheClientGetsWrongFallBackToTheDefaultBuffer) {
    st().value = {Sy("hello")};
    struct Case {
        // A length of 0 is taken at its word and shows nothing, and 3 cuts "hello" to "hel". A
        // negative length or 2 to the power of 40 is not used as a buffer size, and the full text
        // appears.
        long length;
        const char *shown;
    } cases[] = {{0, ""}, {-5, "hello"}, {1L << 40, "hello"}, {3, "hel"}, {5, "hello"}};
    for (const Case &c : cases) {
        // Has to be set before the control is made, because make() already loads the text.
        st().textlength = c.length;
        auto *cell = make<LabelCustomComponent>(2, 0);
        EXPECT_EQ(cell->getLabel().getText(), c.shown) << c.length;
    }
}

TEST_F(Cells, SliderSendsEveryMoveWithoutBeginOrEnd) {
    auto *cell = make<SliderCustomComponent>(3, 0x2);
    st().log.clear();
    cell->getSlider().setValue(0.25, juce::sendNotificationSync);
    cell->getSlider().setValue(0.5, juce::sendNotificationSync);
    // The column has begin and end messages set, yet the slider leaves them out and sends each
    // position as a float.
    EXPECT_EQ(changes(), (std::vector<std::string>{"value 0.25", "value 0.50"}));
    EXPECT_EQ(cell->getSlider().getMaximum(), 1.0);
}

TEST_F(Cells, TheClientDecidesWhetherTheEditorOpens) {
    st().value = {Sy("abc")};
    // A refusal by the client holds for both ways in, the direct call and the double click.
    st().editable = 0;
    auto *cell = make<LabelCustomComponent>(2, 0);
    cell->startEditing();
    EXPECT_FALSE(cell->getLabel().isBeingEdited());
    cell->getLabel().mouseDoubleClick(event(cell->getLabel(), 5, 5));
    EXPECT_FALSE(cell->getLabel().isBeingEdited());
    st().editable = 1;
    // This deletes the first control, so from here on cell is no longer valid.
    auto *other = make<LabelCustomComponent>(2, 0x400);
    other->getLabel().mouseDoubleClick(event(other->getLabel(), 5, 5));
    EXPECT_FALSE(other->getLabel().isBeingEdited()) << "0x400: no editing by double click";
    other->startEditing();
    EXPECT_TRUE(other->getLabel().isBeingEdited());
    EXPECT_EQ(other->activate(), 0) << "already editing";
}

TEST_F(Cells, MenuShowsTheItemOfTheIndexAndNeedsTwoItems) {
    st().menu = {"zero", "one", "two"};
    // The value is an index from 0, while the menu ids count from 1. Index 2 shows "two", and
    // choosing id 2 further down sends index 1, which is "one".
    st().value = {L(2)};
    auto *cell = make<MenuCustomComponent>(5, 0x1);
    EXPECT_EQ(cell->shownText(), "two");
    EXPECT_EQ(juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::PopupMenu::backgroundColourId),
              juce::Colour(0xffffffe0));
    rux::cell_setpopuprunner([](juce::PopupMenu &, juce::Point<int>) { return 2; });
    st().log.clear();
    cell->activate();
    EXPECT_EQ(changes(), (std::vector<std::string>{"begin", "value 1", "end"}));
    EXPECT_EQ(cell->shownText(), "one");
    // With a single item there is nothing to choose between, so the runner must not be called at
    // all.
    st().menu = {"only"};
    bool opened = false;
    rux::cell_setpopuprunner([&](juce::PopupMenu &, juce::Point<int>) {
        opened = true;
        return 1;
    });
    cell->activate();
    EXPECT_FALSE(opened);
}

TEST_F(Cells, FontMenuNumbersAndTheFavouriteItem) {
    st().value = {Sy("Foo")};
    auto *cell = make<MenuCustomComponent>(5, 0x2 | 0x20);
    std::vector<std::pair<int, std::string>> items;
    // Collects the items and returns 0, which chooses nothing, so the cell keeps "Foo" while its
    // menu is examined.
    rux::cell_setpopuprunner([&](juce::PopupMenu &menu, juce::Point<int>) {
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            items.emplace_back(it.getItem().itemID, it.getItem().text.toStdString());
        return 0;
    });
    cell->activate();
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items[0], (std::pair<int, std::string>{1, "Show Fonts"}));
    EXPECT_EQ(items[1], (std::pair<int, std::string>{2, "Clear"}));
    std::vector<t_symbol *> recent = rux::fontpanel_recentfonts();
    ASSERT_FALSE(recent.empty());
    // The menu lists the recent fonts without regard to case, so the same order is needed here to
    // know which name gets id 3, the first one after the two fixed items.
    std::sort(recent.begin(), recent.end(), [](t_symbol *a, t_symbol *b) {
        return juce::String(a->name).compareIgnoreCase(juce::String(b->name)) < 0;
    });
    // Both start as false, so an item that is absent fails the test just like one with the wrong
    // text.
    bool first = false, add = false;
    for (const auto &item : items) {
        if (item.first == 3) first = item.second == recent[0]->name;
        if (item.first == 2000) add = item.second == "Add \"Foo\" to Favorites";
    }
    EXPECT_TRUE(first);
    EXPECT_TRUE(add);
}

TEST_F(Cells, ColourCellIgnoresTwoAtomsAndPaintsItsFrameAndChecks) {
    // Two atoms do not make a colour, so the cell stays black instead of reading part of one.
    st().value = {F(1), F(0)};
    auto *cell = make<ColorCustomComponent>(4, 0, 40, 30);
    EXPECT_EQ(cell->getColour(), juce::Colours::black);
    st().value = {F(1), F(1), F(1), F(0)};  // fully transparent: the checks show
    cell->updateValue();
    const juce::Image img = paint(*cell);
    EXPECT_EQ(img.getPixelAt(0, 10), juce::Colour(0xff808080));
    // The points at x 5 and x 15 lie in neighbouring checks of the same row, hence the two
    // different greys.
    EXPECT_EQ(img.getPixelAt(5, 5), juce::Colours::white);
    EXPECT_EQ(img.getPixelAt(15, 5), juce::Colour(0xffdddddd));
}

TEST_F(Cells, ColourSelectorChangesAreBracketedAndSurviveTheControlsDeletion) {
    st().value = {F(0), F(0), F(0), F(1)};
    auto *cell = make<ColorCustomComponent>(4, 0);
    bool openDuringRun = false;
    rux::cell_setcolourrunner([&](ColourSelectorWithSwatches &selector, juce::Component &) {
        openDuringRun = rux::cell_colourselectoropen();
        selector.setCurrentColour(juce::Colours::red, juce::dontSendNotification);
        // Sent by hand and synchronously, since an ordinary change message would wait for a
        // message loop that does not run here.
        selector.sendSynchronousChangeMessage();
        control.reset();  // the client changed its rows: the table deletes the control
        selector.setCurrentColour(juce::Colours::blue, juce::dontSendNotification);
        selector.sendSynchronousChangeMessage();
    });
    st().log.clear();
    // The control is deleted while this call is still running, so afterwards cell dangles and just
    // the log and the global flag are examined. Red is logged, blue is not, and the closing "end"
    // still arrives once.
    cell->activate();
    EXPECT_TRUE(openDuringRun);
    EXPECT_FALSE(rux::cell_colourselectoropen());
    EXPECT_EQ(changes(), (std::vector<std::string>{"begin", "value 1.00 0.00 0.00 1.00", "end"}));
}

TEST_F(Cells, ModalEditorResultBecomesAnEdit) {
    st().value = {Sy("old")};
    auto *cell = make<LabelCustomComponent>(2, 0x8 | 0x40);
    ASSERT_NE(cell->getSideButton(), nullptr);
    juce::Component *besideOf = nullptr;
    // Returning true accepts the text left in the last argument, which then goes out as a
    // bracketed edit.
    rux::cell_seteditorrunner([&](juce::Component *nextTo, const juce::String &, juce::String &text) {
        besideOf = nextTo;
        text = "new";
        return true;
    });
    st().log.clear();
    cell->buttonClicked(cell->getSideButton());
    EXPECT_EQ(changes(), (std::vector<std::string>{"begin", "value new", "end"}));
    EXPECT_EQ(besideOf, cell);
    // Deleted while the editor runs: nothing of it is touched, nothing is sent.
    rux::cell_seteditorrunner([&](juce::Component *, const juce::String &, juce::String &text) {
        control.reset();
        text = "late";
        return true;
    });
    st().log.clear();
    cell->buttonClicked(cell->getSideButton());
    EXPECT_EQ(changes(), std::vector<std::string>{});
}

TEST_F(Cells, EveryKindDrawsTheGridLineAtTheRightEdge) {
    for (int kind = 1; kind <= 5; ++kind) {
        // The base type is enough here, since the loop goes through all five kinds and needs just
        // their painting.
        make<DataTableComponent>(kind, 0, 50, 20);
        const juce::Image img = paint(*control);
        // In a cell 50 wide, x 49 is the last pixel column. Alpha shows that something was painted
        // there, and the brightness limit rules out a plain white background.
        const juce::Colour line = img.getPixelAt(49, 10);
        EXPECT_GT(line.getAlpha(), 0) << kind;
        EXPECT_LT(line.getBrightness(), 0.9f) << kind;
    }
}

TEST_F(Cells, TheTableMakesTheClientsKindAndStartsItDisabled) {
    st().kind = 1;
    st().options = 0x1000;
    // Row 0 is the position in the table, which holds the row with id 1. The kind now comes from
    // the client's answer and not from make().
    juce::Component *made = view->refreshComponentForCell(0, colId(), false, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<CheckBoxCustomComponent *>(made), nullptr);
    EXPECT_FALSE(made->isEnabled());
    st().kind = 0;
    // The table takes over the component passed in, so made is gone after this call and must not
    // be used again.
    EXPECT_EQ(view->refreshComponentForCell(0, colId(), false, made), nullptr);  // deletes it
}

}  // namespace
