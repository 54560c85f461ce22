// The bpatcher box: loading its patcher by name from a folder of patcher files (outside input),
// embedding, legacy arguments and embedded legacy contents, saving, and the content drag.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "patcher_test_util.h"
#include "rux_atomarray.h"
#include "rux_binbuf.h"
#include "rux_jdrag.h"
#include "rux_jkeyboard.h"
#include "rux_loader.h"
#include "rux_mess.h"
#include "rux_path.h"
#include "common/drag_item.h"
#include "common/legacy_paste.h"
#include "common/patcher_probe.h"
#include "common/unique_name.h"
#include "kernel/objects/object_internal.h"
#include "graphics/input/jpopupmenu.h"
#include "patcher/document/bpatcher.h"
#include "patcher/boxes/jbox_contextmenu.h"
#include "patcher/boxes/jbox_internal.h"
#include "patcher/document/jpatcher_connect.h"
#include "patcher/files/jpatcher_legacy.h"
#include "patcher/cords/jpatchline.h"
#include "tools/clue/jclue.h"
#include "view/jdrag.h"
#include "tools/console.h"
#include "tools/console/jruxwindow_internal.h"

namespace {

namespace fs = std::filesystem;
using rux::t_bpatcher;
using rux::t_jpatcher;
using ruxtest::line_json;
using ruxtest::newobj_json;
using ruxtest::patcher_json;

// Every port box sits at y 10 with a 25 by 25 size, so the boxes of one file differ only in class,
// id and x. std::to_string writes 60 as 60.000000, which is still a valid JSON number.
std::string inoutbox_json(const char *cls, const char *id, double x) {
    return std::string("{\"box\":{\"ruxclass\":\"") + cls + "\",\"id\":\"" + id + "\",\"patching_rect\":[" +
           std::to_string(x) + ",10,25,25]}}";
}

// Each test gets its own folder of patcher files and an empty parent patcher to make boxes in.
// Results are read from three places: the fields of the box, the lines the probes were heard to
// say, and the posts still pending for the console.
class Bpatcher : public ::testing::Test {
protected:
    void SetUp() override {
        ruxtest::probe_class();
        // The heard lines outlive a test, so they are emptied here; otherwise the exact counts the
        // tests expect would include the probes of earlier tests.
        ruxtest::probe_heard().clear();
        // Posts are read from the pending list: a console window some earlier test made would
        // take them instead, so it is set aside for the test.
        console = rux::console_get();
        if (console) rux::console_detach();
        // Posts left by earlier tests would let posted() succeed for the wrong reason.
        rux::console_pending_clear();
        // The unique folder name is also part of each full path, so a post that quotes file() can
        // only be about this test's file.
        dir = fs::temp_directory_path() / ruxtest::unique_name("bpatcher_files");
        fs::create_directories(dir);
        // One inlet, two outlets, and a probe that hears its arguments.
        write("inner.ruxpat", patcher_json(inoutbox_json("inlet", "in", 10) + "," + inoutbox_json("outlet", "o1", 10) +
                                           "," + inoutbox_json("outlet", "o2", 60) + "," +
                                           newobj_json("pr", "lprobe inner", 10, 60)));
        // The two "old" files share a stem but hold different probes, so the line heard, "legacy
        // new" or "twin new", tells which of them was loaded.
        write("old.pat", "rux v2;\r#N vpatcher 10 10 300 300;\r#P newex 7 9 50 196617 lprobe legacy;\r#P pop;\r");
        write("old.ruxpat", patcher_json(newobj_json("t", "lprobe twin")));
        // "#1" stands for the first argument: with 7 the probe says "7 new", and with no arguments
        // it says "0 new".
        write("args.ruxpat", patcher_json(newobj_json("a", "lprobe #1")));
        const std::string json = patcher_json("");
        // The parent is read from memory and not from the test's folder, which is why loading a
        // file of that folder by name posts a search path warning unless a test sets parent->path.
        parent = static_cast<t_jpatcher *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
        ASSERT_NE(parent, nullptr);
    }
    // This runs even when the assertion in SetUp fails, hence the check for a null parent. The
    // parent is freed while the console is still set aside, and the console is put back only if
    // there was one.
    void TearDown() override {
        if (parent) freeobject(parent);
        if (console) rux::console_attach(console);
        std::error_code ec;
        // The error code form keeps a failed removal from throwing out of TearDown.
        fs::remove_all(dir, ec);
    }
    // The stream is a temporary, so it is closed and its text flushed at the end of the statement;
    // the file can be loaded straight after the call. Writing an existing name replaces its
    // contents.
    void write(const char *name, const std::string &text) { std::ofstream(dir / name) << text; }
    std::string file(const char *name) const { return (dir / name).string(); }

    // A bpatcher made in the parent from the dictionary that the text holds, with the name set
    // to a file of the folder when one is given.
    t_bpatcher *make(const char *attrs, const char *name = nullptr) {
        // The attributes are parsed as "@name value" text, but the file's path is added afterwards
        // as a symbol, so spaces or other special characters in the temporary folder's path are
        // never parsed.
        t_dictionary *d = dictionary_sprintf("@ruxclass bpatcher %s", attrs);
        if (name) dictionary_appendsym(d, gensym("name"), gensym(file(name).c_str()));
        t_atom a, rv;
        atom_setobj(&a, d);
        // A null object is put in the result first, so if newobject fills in nothing the cast
        // below reads null and not uninitialised memory.
        atom_setobj(&rv, nullptr);
        rux::jpatcher_newobject(parent, gensym("newobject"), 1, &a, &rv);
        // The dictionary still belongs to the caller after newobject, so it is freed here. The box
        // returned stays in the parent, and a test frees it itself only when its removal is what
        // is being tested.
        object_free(d);
        return rux::bpatcher_cast(atom_getobj(&rv));
    }
    // Matches any part of a post, so a test can look for a fixed phrase without the path or
    // wording around it.
    bool posted(const std::string &text) const {
        for (const auto &p : rux::console_pending())
            if (p.text.find(text) != std::string::npos) return true;
        return false;
    }
    // Compares whole lines and adds one for each match. The count matters as much as the presence:
    // a file loaded a second time makes its probe again, so "inner new" goes from 1 to 2.
    static long heard(const std::string &line) {
        long n = 0;
        for (const auto &h : ruxtest::probe_heard()) n += h == line;
        return n;
    }

    fs::path dir;
    t_jpatcher *parent = nullptr;
    rux::t_jruxwindow *console = nullptr;
};

TEST_F(Bpatcher, ShowsTheNamedFileWhoseInletAndOutletBoxesBecomeTheBoxPorts) {
    t_bpatcher *x = make("@patching_rect 10 10 200 100", "inner.ruxpat");
    ASSERT_NE(x, nullptr);
    t_jpatcher *p = rux::bpatcher_patcher(x);
    ASSERT_NE(p, nullptr);
    // A loaded patcher takes the place of the box's object and the box is not bogus. A box whose
    // file is missing is its own object and has bogus set to 1, as
    // AMissingFileIsReportedAndTheBoxShowsNothing checks.
    EXPECT_EQ(x->box.object, &p->ob);
    EXPECT_EQ(x->box.bogus, 0);
    EXPECT_EQ(x->fromfile, 1);
    // Contents that come from a file and are not embedded cannot be edited in place. With embed
    // on, the same file gives noedit 0.
    EXPECT_EQ(p->noedit, 1);
    EXPECT_EQ(p->box, &x->box.header);
    EXPECT_EQ(rux::jbox_inletcount(&x->box), 1);
    EXPECT_EQ(rux::jbox_outletcount(&x->box), 2);
    EXPECT_EQ(heard("inner new"), 1);
    // The folder is neither the parent's nor in the search path.
    EXPECT_TRUE(posted(file("inner.ruxpat") + ": patcher is not in the search path"));
    // Freed with its box, the patcher leaves nothing behind.
    const long before = rux::jpatcher_count();
    freeobject(&x->box.header);
    // Exactly one patcher goes, the one shown in the box; the parent is still counted.
    EXPECT_EQ(rux::jpatcher_count(), before - 1);
}

TEST_F(Bpatcher, ALegacyNameWithAJsonTwinBesideItShowsTheTwin) {
    // A file beside the parent's own is found without a warning.
    short folder = 0;
    char name[MAX_FILENAME_CHARS];
    // Splits the full path into a folder number and a file name. Giving that number to the parent
    // makes it count as a patcher of this folder, which is what silences the warning seen in the
    // previous test.
    ASSERT_EQ(path_frompathname(file("old.pat").c_str(), &folder, name), 0);
    parent->path = folder;
    t_bpatcher *x = make("", "old.pat");
    ASSERT_NE(x, nullptr);
    ASSERT_NE(rux::bpatcher_patcher(x), nullptr);
    EXPECT_EQ(heard("twin new"), 1);
    EXPECT_EQ(heard("legacy new"), 0);
    // The box was asked for "old.pat", yet the type it records is that of the JSON file actually
    // read.
    EXPECT_EQ(x->filetype, static_cast<int32_t>(FOURCC('J', 'S', 'O', 'N')));
    EXPECT_FALSE(posted("not in the search path"));
}

TEST_F(Bpatcher, AMissingFileIsReportedAndTheBoxShowsNothing) {
    t_bpatcher *x = make("", "nowhere.ruxpat");
    // A failed load still makes the box, so the box and its name are not lost from the parent when
    // a file cannot be found.
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(rux::bpatcher_patcher(x), nullptr);
    EXPECT_EQ(x->box.bogus, 1);
    EXPECT_EQ(x->box.object, &x->box.header);
    EXPECT_TRUE(posted("bpatcher: error loading patcher " + file("nowhere.ruxpat")));
}

TEST_F(Bpatcher, ArgumentsReachThePatcherAndAChangeReloads) {
    t_bpatcher *x = make("@args 7", "args.ruxpat");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(heard("7 new"), 1);
    t_atom a;
    atom_setlong(&a, 9);
    // The value is set through the attribute and not by writing the field, because it is the
    // attribute's setter that loads the file again. "#1" is then 9, so the new probe says "9 new".
    object_attr_setvalueof(x, gensym("args"), 1, &a);
    EXPECT_EQ(heard("9 new"), 1);
}

TEST_F(Bpatcher, PnameIsTheNameOrBpatcher) {
    t_bpatcher *empty = make("");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(static_cast<t_symbol *>(object_method(empty, gensym("pname"))), gensym("bpatcher"));
    EXPECT_EQ(empty->name, gensym("<none>"));
    t_bpatcher *named = make("", "inner.ruxpat");
    EXPECT_EQ(static_cast<t_symbol *>(object_method(named, gensym("pname"))), gensym(file("inner.ruxpat").c_str()));
}

TEST_F(Bpatcher, EmbedOnAnEmptyBoxMakesAnEmptyEditablePatcherAndOffReloadsByName) {
    t_bpatcher *x = make("");
    ASSERT_NE(x, nullptr);
    // There is no name to load from, so turning embed on has to make a patcher itself: no boxes,
    // editable, and not marked as coming from a file.
    object_attr_setlong(x, gensym("embed"), 1);
    t_jpatcher *p = rux::bpatcher_patcher(x);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(linklist_getsize(p->boxes), 0);
    EXPECT_EQ(p->noedit, 0);
    EXPECT_EQ(x->fromfile, 0);
    // With a name, turning embed off loads the file again.
    x->name = gensym(file("inner.ruxpat").c_str());
    // The name was written straight into the field, which loads nothing. The load counted below
    // therefore comes from turning embed off.
    object_attr_setlong(x, gensym("embed"), 0);
    ASSERT_NE(rux::bpatcher_patcher(x), nullptr);
    EXPECT_NE(rux::bpatcher_patcher(x), p);
    EXPECT_EQ(heard("inner new"), 1);
    EXPECT_EQ(x->fromfile, 1);
}

TEST_F(Bpatcher, EmbeddedContentsAreSavedInTheBoxAndMadeAgainFromIt) {
    t_bpatcher *x = make("@embed 1", "inner.ruxpat");
    ASSERT_NE(x, nullptr);
    ASSERT_NE(rux::bpatcher_patcher(x), nullptr);
    EXPECT_EQ(rux::bpatcher_patcher(x)->noedit, 0);
    t_dictionary *saved = dictionary_new();
    // With embed on, the box's own dictionary carries the whole inner patcher under "patcher",
    // next to its attributes. That makes it a complete description that newobject can take as it
    // is.
    rux::jbox_appendtodictionary(&x->box, saved);
    t_object *contents = nullptr;
    ASSERT_EQ(dictionary_getdictionary(saved, gensym("patcher"), &contents), RUX_ERR_NONE);
    // The file is gone: the copy comes from the saved contents alone.
    fs::remove(dir / "inner.ruxpat");
    t_atom a, rv;
    atom_setobj(&a, saved);
    rux::jpatcher_newobject(parent, gensym("newobject"), 1, &a, &rv);
    object_free(saved);
    t_bpatcher *copy = rux::bpatcher_cast(atom_getobj(&rv));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(rux::bpatcher_patcher(copy), nullptr);
    EXPECT_EQ(rux::jbox_outletcount(&copy->box), 2);
    // One line comes from the first load of the file and one from the copy. The probe of the copy
    // can only have come from the dictionary, since the file was removed before.
    EXPECT_EQ(heard("inner new"), 2);
    EXPECT_FALSE(posted("error loading patcher"));
}

TEST_F(Bpatcher, CordsToTheBoxSurviveAReloadWhilePortsRemain) {
    t_bpatcher *x = make("@patching_rect 10 100 200 100", "inner.ruxpat");
    ASSERT_NE(x, nullptr);
    t_dictionary *d = dictionary_sprintf("@ruxclass newobj @text \"lprobe src\" @patching_rect 10 10 50 20");
    t_atom a, rv;
    atom_setobj(&a, d);
    rux::jpatcher_newobject(parent, gensym("newobject"), 1, &a, &rv);
    object_free(d);
    auto *src = static_cast<t_jbox *>(atom_getobj(&rv));
    ASSERT_NE(src, nullptr);
    // Joins the probe's first outlet to the bpatcher's first inlet, the one made by the "inlet"
    // box of inner.ruxpat.
    ASSERT_EQ(rux::jpatcher_connectboxes(src, 0, &x->box, 0, parent, 0, 0), 0);
    ASSERT_EQ(linklist_getsize(parent->lines), 1);
    // Loads the file again, which replaces the patcher and its port boxes. The new contents have
    // an inlet at the same place, so the cord is kept, and it still ends at the bpatcher box and
    // not at anything inside.
    object_method(x, gensym("pupdate"));
    EXPECT_EQ(heard("inner new"), 2);
    ASSERT_EQ(linklist_getsize(parent->lines), 1);
    auto *cord = static_cast<rux::t_jpatchline *>(linklist_getindex(parent->lines, 0));
    EXPECT_EQ(cord->box2, &x->box);
}

TEST_F(Bpatcher, LegacyArgumentsSetRectOffsetNameAndFlags) {
    struct Case {
        const char *text;
        double rect[4];
        double offset[2];
        const char *name;
        long embed, border;
    } cases[] = {
        {"#P bpatcher 10 20 30 40 5 6;", {10, 20, 30, 40}, {5, 6}, "<none>", 0, 0},
        {"#P bpatcher 1 2 100 50 -3 4 legacyname 2;", {1, 2, 100, 50}, {-3, 4}, "legacyname", 1, 0},
        {"#P bpatcher 1 2 100 50 0 0 other 1;", {1, 2, 100, 50}, {0, 0}, "other", 0, 1},
    };
    for (const Case &c : cases) {
        // Boxes of earlier cases stay in the parent, so the count is compared with the one before
        // the paste. The box just pasted is read from index 0, the front of the list.
        const long before = linklist_getsize(parent->boxes);
        ruxtest::paste_legacy(parent, c.text);
        ASSERT_EQ(linklist_getsize(parent->boxes), before + 1) << c.text;
        t_bpatcher *x = rux::bpatcher_cast(linklist_getindex(parent->boxes, 0));
        ASSERT_NE(x, nullptr) << c.text;
        EXPECT_EQ(x->box.patching_rect.x, c.rect[0]) << c.text;
        EXPECT_EQ(x->box.patching_rect.width, c.rect[2]) << c.text;
        EXPECT_EQ(x->box.patching_rect.height, c.rect[3]) << c.text;
        EXPECT_EQ(x->offset[0], c.offset[0]) << c.text;
        EXPECT_EQ(x->offset[1], c.offset[1]) << c.text;
        EXPECT_EQ(x->name, gensym(c.name)) << c.text;
        EXPECT_EQ(x->embed, c.embed) << c.text;
        EXPECT_EQ(x->border, c.border) << c.text;
    }
    // The case with flags 2 makes an embedded box whose text brings no contents. Emptying the
    // stack keeps such a box from waiting beyond this test.
    rux::bpatcher_endembedstack();
}

TEST_F(Bpatcher, TooFewLegacyArgumentsAreRefused) {
    t_dictionary *d = dictionary_new();
    t_atom av[5];
    // Five values fill the rectangle and one offset; the shortest accepted form in the test above
    // has six.
    for (int i = 0; i < 5; ++i) atom_setlong(av + i, i);
    // The method is looked up in the class and called directly, so its own return value can be
    // seen. It returns a pointer-sized value, and -1 is the refusal.
    auto stdargs = reinterpret_cast<void *(*)(t_dictionary *, t_symbol *, long, t_atom *)>(
        rux::class_findmethod(class_findbyname(gensym("box"), gensym("bpatcher")), gensym("stdargs"))->fun);
    EXPECT_EQ(reinterpret_cast<intptr_t>(stdargs(d, gensym("bpatcher"), 5, av)), -1);
    // A refusal leaves the dictionary untouched, with no half-read rectangle in it.
    EXPECT_EQ(dictionary_getentrycount(d), 0);
    object_free(d);
}

// An embedded legacy bpatcher takes the patcher the text closes next, through "#BP".
TEST_F(Bpatcher, EmbeddedLegacyContentsArriveWithPop) {
    // The order of the text matters: the first line makes a bpatcher that waits, "#N vpatcher" to
    // "#P pop" builds and closes a patcher, and "#BP pop" then hands that patcher to the object
    // bound to "#BP", the waiting box.
    const std::string text =
        "#P bpatcher 10 10 100 80 0 0 emb 2;\r#N vpatcher 0 0 100 100;\r#P newex 7 9 50 196617 lprobe embedded;\r"
        "#P pop;\r#BP pop;\r";
    ruxtest::paste_legacy(parent, text);
    t_bpatcher *x = nullptr;
    for (t_jbox *box : rux::jpatcher_items<t_jbox>(parent->boxes))
        if (rux::bpatcher_cast(box)) x = rux::bpatcher_cast(box);
    ASSERT_NE(x, nullptr);
    t_jpatcher *inner = rux::bpatcher_patcher(x);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(linklist_getsize(inner->boxes), 1);
    EXPECT_EQ(heard("embedded new"), 1);
    // Once the contents have arrived nothing waits, so the symbol is unbound.
    EXPECT_EQ(gensym("#BP")->thing, nullptr);
}

// A bpatcher freed while it waits for its contents leaves the stack: a later "pop" finds none.
TEST_F(Bpatcher, AFreedWaitingBpatcherLeavesTheEmbedStack) {
    // An embedded box with no name and no contents waits on the stack, and "#BP" is bound to the
    // latest one. Freeing the second must bind the first again, and freeing the first must leave
    // nothing bound, or the symbol would point to a freed box.
    t_bpatcher *first = make("@embed 1");
    t_bpatcher *second = make("@embed 1");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(gensym("#BP")->thing, second);
    freeobject(&second->box.header);
    EXPECT_EQ(gensym("#BP")->thing, first);
    freeobject(&first->box.header);
    EXPECT_EQ(gensym("#BP")->thing, nullptr);
    // Every load ends with nothing waiting.
    make("@embed 1");
    ASSERT_NE(gensym("#BP")->thing, nullptr);
    const std::string json = patcher_json("");
    // The patcher loaded here is empty and has nothing to do with the waiting box, yet the end of
    // its load clears the stack. It is not in the parent, so it is freed separately.
    t_object *other = static_cast<t_object *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
    EXPECT_EQ(gensym("#BP")->thing, nullptr);
    freeobject(other);
}

TEST_F(Bpatcher, ControlShiftDragMovesTheContentsByWholeOffsetsAndTheOffsetIsSaved) {
    // The drag is made on a box in an unlocked patcher.
    parent->locked = 0;
    t_bpatcher *x = make("", "inner.ruxpat");
    ASSERT_NE(x, nullptr);
    using Mouse = void *(*)(t_object *, t_object *, double, double, long);
    // The method is called through a typed pointer so that the coordinates are passed as doubles.
    auto call = [&](const char *s, double px, double py, long mods) {
        reinterpret_cast<Mouse>(zgetfn(&x->box.header, gensym(s)))(&x->box.header, nullptr, px, py, mods);
    };
    const long both = JKEYBOARD_MOD_COMMAND | JKEYBOARD_MOD_SHIFT;
    // Shift alone does nothing.
    call("mousedown", 10, 10, JKEYBOARD_MOD_SHIFT);
    call("mousedrag", 30, 30, JKEYBOARD_MOD_SHIFT);
    EXPECT_EQ(x->offset[0], 0);
    call("mousedown", 10, 10, both);
    // Offsets follow the distance from the press at 10, 10. The first drag gives 12.7 and -4.5;
    // the second gives 25.2 - 10 = 15.2 and 4 - 10 = -6. The field keeps the fraction, while the
    // clue shows 15 and -6.
    call("mousedrag", 22.7, 5.5, both);
    call("mousedrag", 25.2, 4, both);
    call("mouseup", 25.2, 4, both);
    EXPECT_DOUBLE_EQ(x->offset[0], 15.2);
    EXPECT_DOUBLE_EQ(x->offset[1], -6);
    EXPECT_EQ(x->dragging, 0);
    const auto &clue = rux::jclue_lastshown();
    EXPECT_EQ(clue.title, "Move bpatcher Contents");
    EXPECT_EQ(clue.text, "X Offset 15, Y Offset -6");
    t_dictionary *saved = dictionary_new();
    rux::jbox_appendtodictionary(&x->box, saved);
    long ac = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(saved, gensym("offset"), &ac, &av), RUX_ERR_NONE);
    ASSERT_EQ(ac, 2);
    // The tolerance leaves room for a value rounded to single precision when it is saved.
    EXPECT_NEAR(atom_getfloat(av), 15.2, 1e-5);
    object_free(saved);
}

TEST_F(Bpatcher, PatcherDictionaryRoundTripsTheContents) {
    t_bpatcher *x = make("", "inner.ruxpat");
    ASSERT_NE(x, nullptr);
    t_object *d = object_attr_getobj(x, gensym("patcherdictionary"));
    ASSERT_NE(d, nullptr);
    t_bpatcher *y = make("");
    t_atom a;
    atom_setobj(&a, d);
    object_attr_setvalueof(y, gensym("patcherdictionary"), 1, &a);
    // The dictionary read from the attribute is the caller's to free. It is freed before the
    // checks, so the second box must already have built its own patcher from it.
    object_free(d);
    ASSERT_NE(rux::bpatcher_patcher(y), nullptr);
    EXPECT_EQ(rux::jbox_outletcount(&y->box), 2);
    // Anything but a dictionary is refused.
    atom_setlong(&a, 3);
    EXPECT_NE(object_attr_setvalueof(y, gensym("patcherdictionary"), 1, &a), RUX_ERR_NONE);
}

}  // namespace

namespace {

// The shown patcher's own "offset" and "border" set the box's.
TEST_F(Bpatcher, ThePatchersOffsetAndBorderMessagesReachTheBox) {
    t_bpatcher *x = make("", "inner.ruxpat");
    ASSERT_NE(x, nullptr);
    t_atom av[2];
    atom_setlong(av, 12);
    atom_setlong(av + 1, -4);
    // The message goes to the inner patcher, but the result is read from the box around it. The
    // values replace the offset and are not added to it.
    object_method_typed(rux::bpatcher_patcher(x), gensym("offset"), 2, av, nullptr);
    EXPECT_EQ(x->offset[0], 12);
    EXPECT_EQ(x->offset[1], -4);
    atom_setlong(av, 1);
    object_method_typed(rux::bpatcher_patcher(x), gensym("border"), 1, av, nullptr);
    EXPECT_EQ(x->border, 1);
}

// Drops the file on the box through its "Set Patcher" action.
void set_patcher(t_bpatcher *x, const std::string &name) {
    t_object *item = ruxtest::new_dragitem(name, "patcher");
    t_object *drag = jdrag_new();
    jdrag_appenditem(drag, item);
    // Asking whether the drag is accepted is also what adds the action to it, so this call has to
    // come before the actions are read and before drag_replace.
    EXPECT_EQ(reinterpret_cast<long>(object_method(x, gensym("acceptsdrag_unlocked"), drag, nullptr)), 1);
    ASSERT_EQ(rux::jdrag_actions(drag).size(), 1u);
    EXPECT_EQ(rux::jdrag_describe(rux::jdrag_actions(drag)[0], ""), "Set Patcher");
    object_method(x, gensym("drag_replace"), drag, 0L, nullptr);
    // The drag does not own the item put in it, so both are freed here, the drag first while its
    // item still exists.
    freeobject(drag);
    freeobject(item);
}

// Another patcher file dragged onto the box offers "Set Patcher", which is one undoable edit.
TEST_F(Bpatcher, DraggingAPatcherOntoTheBoxSetsItsNameUndoably) {
    t_bpatcher *x = make("", "inner.ruxpat");
    ASSERT_NE(x, nullptr);
    set_patcher(x, file("args.ruxpat"));
    EXPECT_EQ(x->name, gensym(file("args.ruxpat").c_str()));
    EXPECT_EQ(heard("0 new"), 1);  // args.ruxpat without arguments
    // The new name is recorded with the parent's controller, since the box belongs to the parent.
    // Undoing it brings back the name and loads the file again, so "inner new" is heard twice.
    object_method(parent->controller, gensym("undo"));
    EXPECT_EQ(x->name, gensym(file("inner.ruxpat").c_str()));
    EXPECT_EQ(heard("inner new"), 2);
}

// Embedded contents edited in place come back when the new name is undone.
TEST_F(Bpatcher, UndoingANewNameOfAnEmbeddedBpatcherRestoresItsEditedContents) {
    t_bpatcher *x = make("@embed 1", "inner.ruxpat");
    ASSERT_NE(x, nullptr);
    t_dictionary *d = dictionary_sprintf("@ruxclass newobj @text \"lprobe extra\" @patching_rect 100 100 50 20");
    t_atom a, rv;
    atom_setobj(&a, d);
    rux::jpatcher_newobject(rux::bpatcher_patcher(x), gensym("newobject"), 1, &a, &rv);
    object_free(d);
    // inner.ruxpat has four boxes, an inlet, two outlets and a probe, and the one just added makes
    // five. args.ruxpat has one, so the sizes below show which contents the box holds.
    ASSERT_EQ(linklist_getsize(rux::bpatcher_patcher(x)->boxes), 5);
    set_patcher(x, file("args.ruxpat"));
    ASSERT_EQ(linklist_getsize(rux::bpatcher_patcher(x)->boxes), 1);
    object_method(parent->controller, gensym("undo"));
    ASSERT_NE(rux::bpatcher_patcher(x), nullptr);
    EXPECT_EQ(linklist_getsize(rux::bpatcher_patcher(x)->boxes), 5);
    // Heard once when the box was added and once after the undo. It is in no file, so the second
    // can only come from contents kept with the undo.
    EXPECT_EQ(heard("extra new"), 2);
    EXPECT_EQ(x->name, gensym(file("inner.ruxpat").c_str()));
}

TEST_F(Bpatcher, TheContextMenuOffersTheOriginalOrANewPatcherAndANewView) {
    t_bpatcher *empty = make("");
    t_atomarray *items = atomarray_new(0, nullptr);
    // A box that shows nothing adds no entries, so the same array can be used for the next box.
    object_method(empty, gensym("contextmenu"), 0L, items);
    EXPECT_EQ(atomarray_getsize(items), 0);
    t_bpatcher *x = make("", "inner.ruxpat");
    object_method(x, gensym("contextmenu"), 0L, items);
    ASSERT_EQ(atomarray_getsize(items), 2);
    const std::string name = file("inner.ruxpat");
    t_atom a;
    atomarray_getindex(items, 0, &a);
    EXPECT_EQ(std::string(atom_getsym(&a)->name), "Open Original \"" + name + "\"");
    atomarray_getindex(items, 1, &a);
    EXPECT_EQ(std::string(atom_getsym(&a)->name), "New View of \"" + name + "\"");
    object_free(items);
    // The method adds to the array it is given, so a new one is needed for the entries to start at
    // index 0 again.
    items = atomarray_new(0, nullptr);
    object_attr_setlong(x, gensym("embed"), 1);
    object_method(x, gensym("contextmenu"), 0L, items);
    atomarray_getindex(items, 0, &a);
    EXPECT_EQ(std::string(atom_getsym(&a)->name), "New Patcher With Contents of \"" + name + "\"");
    object_free(items);
}

// The box's context menu lists the box's own entries among its actions, and choosing one runs it.
TEST_F(Bpatcher, TheBoxsContextMenuListsItsOwnEntriesAndRunsThem) {
    t_bpatcher *x = make("", "inner.ruxpat");
    ASSERT_NE(x, nullptr);
    t_jpatcher *inner = rux::bpatcher_patcher(x);
    ASSERT_NE(inner, nullptr);
    const long views = object_attr_getlong(inner, gensym("numviews"));
    const std::string name = file("inner.ruxpat");
    std::vector<std::string> texts;
    // The function takes the place of showing the menu: it gets the finished menu, notes the text
    // of each item and returns the id of the one chosen. It returns 0, which in JUCE means nothing
    // was chosen, when the entry is not there.
    rux::jbox_setcontextmenushower([&](t_jpopupmenu *menu, t_jbox *, t_object *) {
        int chosen = 0;
        for (juce::PopupMenu::MenuItemIterator it(menu->menu); it.next();) {
            texts.push_back(it.getItem().text.toStdString());
            if (texts.back() == "New View of \"" + name + "\"") chosen = it.getItem().itemID;
        }
        return chosen;
    });
    jbox_contextmenu(0, reinterpret_cast<t_jbox *>(x), nullptr, 0);
    // The function refers to variables of this test, so it is taken out before the assertions,
    // which can leave the test early.
    rux::jbox_setcontextmenushower(nullptr);
    // The searches below start from this heading, so the box's entries must come after it and not
    // just somewhere in the menu.
    const auto actions = std::find(texts.begin(), texts.end(), "Actions:");
    ASSERT_NE(actions, texts.end());
    EXPECT_NE(std::find(actions, texts.end(), "Open Original \"" + name + "\""), texts.end());
    ASSERT_NE(std::find(actions, texts.end(), "New View of \"" + name + "\""), texts.end());
    EXPECT_EQ(object_attr_getlong(inner, gensym("numviews")), views + 1) << "a new view of the held patcher";
    // The new view goes with its patcher.
    if (auto *view = object_attr_getobj(inner, gensym("firstview"))) object_method(view, gensym("close"));
}

}  // namespace

namespace {

// A file whose bpatcher names the file itself loads once: the inner one is refused.
TEST_F(Bpatcher, AFileShowingItselfIsRefusedOneLevelDown) {
    // The full path is written into the file itself, so the inner box names exactly the file being
    // loaded.
    const std::string self = file("self.ruxpat");
    write("self.ruxpat", patcher_json("{\"box\":{\"ruxclass\":\"bpatcher\",\"id\":\"b\",\"name\":\"" + self +
                                      "\",\"patching_rect\":[0,0,100,100]}}," + newobj_json("s", "lprobe self", 0, 120)));
    t_bpatcher *x = make("", "self.ruxpat");
    ASSERT_NE(x, nullptr);
    t_jpatcher *inner = rux::bpatcher_patcher(x);
    ASSERT_NE(inner, nullptr);
    t_bpatcher *nested = rux::bpatcher_cast(rux::jpatcher_boxwithid(inner, gensym("b")));
    ASSERT_NE(nested, nullptr);
    // The inner box is made and keeps its place, but it shows nothing. Had it loaded the file as
    // well, the probe beside it would have been heard more than once.
    EXPECT_EQ(rux::bpatcher_patcher(nested), nullptr);
    EXPECT_EQ(heard("self new"), 1);
    EXPECT_TRUE(posted("patcher attempting to load itself"));
}

}  // namespace
