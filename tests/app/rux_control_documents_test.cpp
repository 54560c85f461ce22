// The control object's messages with which a patcher opens other patchers by name and drives
// them ("openfile", "openfilefront", "closefile", "exportimage"), and the device files of
// "makeamp".
#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "rux.h"
#include "rux_loader.h"
#include "app/rux_control_test_util.h"
#include "app/control/rux_control_makeamp.h"
#include "common/open_pipe.h"
#include "common/freebang_document.h"
#include "common/patcher_probe.h"
#include "common/tick_until.h"
#include "common/unique_name.h"
#include "common/writer_targets.h"
#include "kernel/objects/object_internal.h"
#include "patcher/document/jpatcher.h"
#include "system/dialogs/dialog.h"
#include "system/files/fileformat.h"
#include "system/midi/sysmidi.h"
#include "view/canvas/patcherview/patcherview.h"
#include "../kernel/kernel_test_util.h"
#include "tests/system/paths/path_test_util.h"

namespace {

using ruxtest::L;
using ruxtest::S;
using ruxtest::send_control;

using ruxtest::newobj_json;
using ruxtest::patcher_json;


long count_heard(const std::string &line) {
    long n = 0;
    for (const std::string &h : ruxtest::probe_heard()) n += h == line;
    return n;
}

class ControlDocuments : public ::testing::Test {
protected:
    void SetUp() override {
        ruxtest::probe_class();
        ruxtest::probe_heard().clear();
        file = tree.file("doc.ruxpat", patcher_json(newobj_json("obj-1", "lprobe docprobe")));
    }
    void TearDown() override {
        for (const std::string &n : names) {
            t_symbol *s = gensym(n.c_str());
            if (s->thing && rux::object_isalive_valid(s->thing)) object_free(s->thing);
            s->thing = nullptr;
        }
    }
    // A name no other run of the test has bound.
    std::string name(const char *stem) {
        names.push_back(ruxtest::unique_name(stem));
        return names.back();
    }
    // The patcher the probe of the file was made in.
    t_object *loaded() const {
        ruxtest::t_lprobe *p = ruxtest::find_probe("docprobe");
        return p ? p->patcher : nullptr;
    }
    ruxtest::TempTree tree;
    std::string file;
    std::vector<std::string> names;
};

TEST_F(ControlDocuments, OpenfileBindsThePatcherAndClosefileFreesIt) {
    ruxtest::ConsoleCapture console;
    const std::string a = name("docs_a");
    send_control("openfile", {S(a), S(file)});
    t_object *p = static_cast<t_object *>(gensym(a.c_str())->thing);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(object_classname(p), gensym("jpatcher"));
    EXPECT_EQ(p, loaded());

    send_control("openfile", {S(a), S(file)});
    EXPECT_TRUE(console.contains("openfile: " + a + ": symbol in use"));
    EXPECT_EQ(count_heard("docprobe new"), 1);

    // Edited since it was opened: it closes all the same, without asking.
    object_attr_setchar(p, gensym("dirty"), 1);
    send_control("closefile", {S(a)});
    EXPECT_EQ(gensym(a.c_str())->thing, nullptr);
    EXPECT_EQ(ruxtest::find_probe("docprobe"), nullptr) << "the patcher and its boxes are gone";
}

void *script(rux::t_jpatcher *p, const char *text) {
    t_atom *av = nullptr;
    long ac = 0;
    atom_setparse(&ac, &av, text);
    void *made = typedmess(&p->ob, gensym("script"), ac, av);
    sysmem_freeptr(av);
    return made;
}

// However a document opened under a name goes, the name is let go with it: "openfile" takes the
// name again, "closefile" says that nothing is bound and leaves alone a patcher made since (one
// that might take the freed patcher's memory), and each [freebang] of the document, its
// subpatchers' too, has fired once. A name left bound to the freed patcher answered "symbol in
// use" for the rest of the run, and "closefile" freed whatever patcher took its memory next; the
// patcher's free looked the freebang method up on the boxes, not on their objects.
TEST_F(ControlDocuments, ANameIsLetGoAndTheFreebangsFireHoweverTheDocumentGoes) {
    const std::string doc = tree.file("dc.ruxpat", ruxtest::freebang_document());
    const std::string host_json = patcher_json("");
    struct Way {
        const char *what;
        std::function<void(const std::string &name, rux::t_jpatcher *p)> go;
    };
    const Way ways[] = {
        {"closefile", [](const std::string &n, rux::t_jpatcher *) { send_control("closefile", {S(n)}); }},
        {"[if] -> [thispatcher] dispose",
         [](const std::string &, rux::t_jpatcher *p) {
             t_jbox *go = rux::jpatcher_boxwithid(p, gensym("go"));
             ASSERT_NE(go, nullptr);
             t_atom one = L(1);
             typedmess(go->object, gensym("int"), 1, &one);
         }},
        // As its window's close, or a quit's closing of every window, frees it.
        {"freed by its owner", [](const std::string &, rux::t_jpatcher *p) { object_free(p); }},
        // As a plug-in that registered it under a name of its own and then gave that up: its
        // registration ends (and its clients are told "free") while it lives.
        {"its registration ended while it lives, then freed by its owner",
         [](const std::string &n, rux::t_jpatcher *p) {
             ASSERT_EQ(object_register(gensym("nobox"), symbol_unique(), p), p);
             EXPECT_EQ(object_unregister(p), 0);
             EXPECT_EQ(gensym(n.c_str())->thing, p) << "the name stays bound while the document lives";
             object_free(p);
         }},
    };
    for (const Way &w : ways) {
        SCOPED_TRACE(w.what);
        ruxtest::probe_heard().clear();
        const std::string dc = name("docs_dc");
        t_symbol *bound = gensym(dc.c_str());
        send_control("openfile", {S(dc), S(doc)});
        auto *p = static_cast<rux::t_jpatcher *>(bound->thing);
        ASSERT_NE(p, nullptr);
        w.go(dc, p);
        ASSERT_TRUE(ruxtest::tick_until([&] { return !rux_object_isalive(p); })) << "the document goes";
        EXPECT_EQ(bound->thing, nullptr);
        for (const char *tag : ruxtest::kFreebangTags)
            EXPECT_EQ(count_heard(std::string(tag) + "_freed bang"), 1) << tag;

        // A subpatcher made by scripting in another document is no business of the name.
        auto *host = static_cast<rux::t_jpatcher *>(lowload_jpatcher_frombuffer(host_json.c_str(), static_cast<long>(host_json.size())));
        ASSERT_NE(host, nullptr);
        auto *made = static_cast<t_jbox *>(script(host, "newdefault made 10 20 p made"));
        ASSERT_NE(made, nullptr);
        t_object *sub = made->object;
        {
            ruxtest::ConsoleCapture console;
            send_control("closefile", {S(dc)});
            EXPECT_EQ(console.lines(), std::vector<std::string>{"closefile: no patcher associated with " + dc});
            EXPECT_TRUE(rux_object_isalive(sub)) << "the scripted subpatcher stays under its box";
            script(host, "delete made");
            for (const std::string &l : console.lines()) EXPECT_EQ(l.find("bad object"), std::string::npos) << l;
        }
        object_free(host);

        ruxtest::ConsoleCapture console;
        send_control("openfile", {S(dc), S(doc)});
        EXPECT_FALSE(console.contains("openfile: " + dc + ": symbol in use"));
        ASSERT_NE(bound->thing, nullptr) << "the name opens the file again";
        send_control("closefile", {S(dc)});
        EXPECT_EQ(bound->thing, nullptr);
    }
}

// Boxes that send the control object "openfile NAME FILE" at load: [loadbang] -> [pack send rux]
// -> [pack openfile NAME FILE], whose "send rux" sends its contents to the control object.
std::string openfile_at_load(const std::string &name, const std::string &file) {
    return newobj_json("lb", "loadbang") + "," + newobj_json("send", "pack send rux", 10, 40) + "," +
           newobj_json("open", "pack openfile " + name + " " + file, 10, 70);
}
const std::string kOpenfileAtLoadLines = ruxtest::line_json("lb", 0, "send", 0) + "," + ruxtest::line_json("send", 0, "open", 0);

// The name "openfile" gives is taken before the document's loadbang runs: an "openfile" of that
// name from the loadbang is refused as for any name in use, and opens nothing. Taken once the
// load returned, the name was bound twice (the second document left open under no name once
// "closefile" closed the first), and a document opening itself under its own name nested loads
// until the stack overflowed.
TEST_F(ControlDocuments, TheNameIsTakenBeforeTheDocumentsLoadbangRuns) {
    const std::string second = tree.file("o_n2.ruxpat", patcher_json(newobj_json("p2", "lprobe second")));
    for (const bool itself : {false, true}) {
        SCOPED_TRACE(itself ? "the document opens itself under its name" : "the document opens another under its name");
        ruxtest::probe_heard().clear();
        const std::string on = name("docs_on");
        const std::string first = tree.at(itself ? "o_self.ruxpat" : "o_n.ruxpat");
        tree.file(itself ? "o_self.ruxpat" : "o_n.ruxpat",
                  patcher_json(openfile_at_load(on, itself ? first : second) + "," + newobj_json("p1", "lprobe first", 100),
                               kOpenfileAtLoadLines));
        ruxtest::ConsoleCapture console;
        send_control("openfile", {S(on), S(first)});
        const std::vector<std::string> said = console.lines();
        EXPECT_EQ(std::count(said.begin(), said.end(), "openfile: " + on + ": symbol in use"), 1);
        for (const std::string &l : said) EXPECT_EQ(l.find("overflow"), std::string::npos) << l;
        EXPECT_EQ(count_heard("first new"), 1) << "one document is opened";
        EXPECT_EQ(count_heard("second new"), 0) << "the other is not";
        ruxtest::t_lprobe *probe = ruxtest::find_probe("first");
        ASSERT_NE(probe, nullptr);
        EXPECT_EQ(gensym(on.c_str())->thing, probe->patcher) << "the name names the first";

        console.clear();
        send_control("closefile", {S(on)});
        EXPECT_EQ(ruxtest::find_probe("first"), nullptr) << "closed";
        send_control("closefile", {S(on)});
        EXPECT_EQ(console.lines(), std::vector<std::string>{"closefile: no patcher associated with " + on});
    }
}

TEST_F(ControlDocuments, OpenfileRefusesWhatItCannotOpenAndLeavesTheNameUnbound) {
    ruxtest::ConsoleCapture console;
    const std::string b = name("docs_b"), c = name("docs_c");
    send_control("openfile", {S(b), S(tree.at("missing.ruxpat"))});
    EXPECT_TRUE(console.contains("openfile: " + b + ": file not found"));
    // Cut at 2,047 characters the name would reach the file "doc.ruxpat" beside it.
    const std::string longname = file + std::string(2048 - file.size(), 'x');
    send_control("openfile", {S(c), S(longname)});
    EXPECT_TRUE(console.contains("openfile: " + c + ": file name longer than 2047 characters"));
    EXPECT_EQ(gensym(b.c_str())->thing, nullptr);
    EXPECT_EQ(gensym(c.c_str())->thing, nullptr);
    EXPECT_EQ(count_heard("docprobe new"), 0);
}

TEST_F(ControlDocuments, ClosefileOfANameBoundToNoPatcherSaysSo) {
    ruxtest::ConsoleCapture console;
    const std::string d = name("docs_d");
    static long not_a_patcher = 0;
    gensym(d.c_str())->thing = &not_a_patcher;
    send_control("closefile", {S(d)});
    EXPECT_TRUE(console.contains("closefile: no patcher associated with " + d));
    EXPECT_EQ(gensym(d.c_str())->thing, &not_a_patcher);
    gensym(d.c_str())->thing = nullptr;
    send_control("closefile", {S(d)});
    EXPECT_TRUE(console.contains("closefile: no patcher associated with " + d));
}

TEST_F(ControlDocuments, OpenfilefrontLoadsOnceUntilThePatcherIsFreed) {
    const std::string f = name("docs_front");
    send_control("openfilefront", {S(f), S(file)});
    send_control("openfilefront", {S(f), S(file)});
    EXPECT_EQ(count_heard("docprobe new"), 1);
    EXPECT_EQ(gensym(f.c_str())->thing, nullptr) << "only the table keeps it";
    t_object *p = loaded();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(object_attr_getsym(p, gensym("openfrontname")), gensym(f.c_str()));

    object_free(p);
    send_control("openfilefront", {S(f), S(file)});
    EXPECT_EQ(count_heard("docprobe new"), 2) << "freed, the name opens the file again";
    ASSERT_NE(loaded(), nullptr);
    object_free(loaded());
}

TEST_F(ControlDocuments, OpenLoadsTheChosenPatcherAndCancellingOpensNothing) {
    struct Answers {
        ~Answers() { rux::dialog_setchooseranswerer(nullptr); }
    } answers;
    std::vector<rux::ChooserRequest> asked;
    std::string chosen = file;
    rux::dialog_setchooseranswerer([&](const rux::ChooserRequest &request, std::string &out) {
        asked.push_back(request);
        if (chosen.empty()) return rux::ChooserResult::Cancelled;
        out = chosen;
        return rux::ChooserResult::Chosen;
    });
    send_control("open");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, rux::ChooserKind::Open);
    EXPECT_EQ(count_heard("docprobe new"), 1);
    t_object *p = loaded();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(object_classname(p), gensym("jpatcher"));
    object_free(p);

    chosen.clear();
    send_control("jopen");
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(count_heard("docprobe new"), 1) << "cancelled, nothing loads";
}

TEST(ControlWindows, MidisetupMakesTheSetupWindowOnceAndFrontsIt) {
    send_control("midisetup");
    t_object *window = rux::sysmidi_setupwindow(false);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(object_classname(window), gensym("midisetup"));
    send_control("midisetup");
    EXPECT_EQ(rux::sysmidi_setupwindow(false), window) << "made once and kept";
    // Its window would otherwise stay among the windows and patchers the other tests list.
    object_free(window);
    EXPECT_EQ(rux::sysmidi_setupwindow(false), nullptr);
}

// The boxes named "b1" .. "b<count>", with ids "obj-1" ..
std::string named_boxes(int count) {
    std::string boxes;
    for (int i = 1; i <= count; ++i) {
        if (i > 1) boxes += ",";
        boxes += "{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"obj-" + std::to_string(i) +
                 "\",\"varname\":\"b" + std::to_string(i) + "\",\"text\":\"lprobe t" + std::to_string(i) +
                 "\",\"patching_rect\":[" + std::to_string(10 * i) + ",10,60,20]}}";
    }
    return patcher_json(boxes);
}

TEST_F(ControlDocuments, TingeHighlightsTheNamedBoxesOfAPatcherOpenedInFront) {
    const std::string named = tree.file("named.ruxpat", named_boxes(300));
    const std::string f = name("docs_tinge");
    send_control("openfilefront", {S(f), S(named)});
    ruxtest::t_lprobe *probe = ruxtest::find_probe("t1");
    ASSERT_NE(probe, nullptr);
    t_object *patcher = probe->patcher;
    std::vector<t_atom> args = {S(f), S("b2"), S("nosuchbox"), S("b1")};
    send_control("tinge", args);
    t_object *view = object_attr_getobj(patcher, gensym("firstview"));
    ASSERT_NE(view, nullptr) << "the patcher was brought up";
    const std::vector<std::string> *heard = rux::patcherview_heard(view);
    ASSERT_NE(heard, nullptr);
    EXPECT_EQ(heard->back(), "tinge obj-2 obj-1");

    // Every name of the message is looked up, at most 256 boxes are highlighted.
    args = {S(f)};
    for (int i = 1; i <= 300; ++i) args.push_back(S("b" + std::to_string(i)));
    send_control("showtinge", args);
    std::string want = "tinge";
    for (int i = 1; i <= 256; ++i) want += " obj-" + std::to_string(i);
    EXPECT_EQ(heard->back(), want);

    // A name that opened nothing in front, or no box name: nothing.
    const size_t lines = heard->size();
    send_control("tinge", {S("docs_not_in_front"), S("b1")});
    send_control("showtinge", {S(f)});
    EXPECT_EQ(heard->size(), lines);
    object_free(patcher);
}

TEST_F(ControlDocuments, ExportimageTellsWhatIsMissing) {
    const std::string bound = name("docs_noview");
    send_control("openfile", {S(bound), S(file)});
    ASSERT_NE(gensym(bound.c_str())->thing, nullptr);
    const struct {
        std::vector<t_atom> args;
        std::string said;
    } cases[] = {
        {{}, "exportimage: missing arguments\n"},
        {{S("docs_nothing_bound_here")}, "exportimage: no patcher associated with docs_nothing_bound_here"},
        {{L(3)}, "exportimage: no patcher associated with (null)"},
        // Without a display no view shows a patcher.
        {{S(bound), S(tree.at("x.png"))}, "exportimage: no patcherview for patcher"},
    };
    for (const auto &k : cases) {
        ruxtest::ConsoleCapture console;
        send_control("exportimage", k.args);
        EXPECT_EQ(console.lines(), std::vector<std::string>{k.said});
    }
    EXPECT_FALSE(plat::file_stat(tree.at("x.png")).exists);
}

// The picture's size as its file gives it (PNG or JPEG), or 0 x 0.
juce::Rectangle<int> picture_bounds(const std::string &file) {
    return juce::ImageFileFormat::loadFrom(juce::File(file)).getBounds();
}

TEST_F(ControlDocuments, ExportimageWritesThePictureOfTheViewInTheFormatAsked) {
    const std::string p = name("docs_shown");
    send_control("openfile", {S(p), S(file)});
    auto *patcher = static_cast<t_object *>(gensym(p.c_str())->thing);
    ASSERT_NE(patcher, nullptr);
    object_method(patcher, gensym("vis"));
    t_object *view = object_attr_getobj(patcher, gensym("firstview"));
    ASSERT_NE(view, nullptr);
    const t_atom png = L(0), jpeg = L(1), x0 = L(0), y0 = L(0), w = L(100), h = L(50);
    tree.file("notes.txt", "keep me");

    send_control("exportimage", {S(p), S(tree.at("whole.png"))});
    const juce::Rectangle<int> whole = picture_bounds(tree.at("whole.png"));
    EXPECT_FALSE(whole.isEmpty());
    send_control("exportimage", {S(p), S(tree.at("part")), png, x0, y0, w, h});
    EXPECT_EQ(picture_bounds(tree.at("part.png")), juce::Rectangle<int>(0, 0, 100, 50));
    send_control("exportimage", {S(p), S(tree.at("photo")), jpeg, x0, y0, w, h});
    EXPECT_EQ(picture_bounds(tree.at("photo.jpg")), juce::Rectangle<int>(0, 0, 100, 50));
    // The format's suffix is added: a file of another kind is never replaced.
    send_control("exportimage", {S(p), S(tree.at("notes.txt")), png, x0, y0, w, h});
    EXPECT_EQ(ruxtest::read_all(tree.at("notes.txt")), "keep me");
    EXPECT_EQ(picture_bounds(tree.at("notes.txt.png")), juce::Rectangle<int>(0, 0, 100, 50));
    // Twice the resolution, twice the pixels on each side.
    const t_atom_long dpi = preferences_getlong("export_dpi");
    preferences_setlong("export_dpi", 192);
    send_control("exportimage", {S(p), S(tree.at("fine.png")), png, x0, y0, w, h});
    preferences_setlong("export_dpi", dpi);
    EXPECT_EQ(picture_bounds(tree.at("fine.png")), juce::Rectangle<int>(0, 0, 200, 100));

    const t_atom wide = L(16385), none = L(0);
    const struct {
        std::vector<t_atom> args;
        const char *said;
    } refused[] = {
        {{S(p), S(tree.at("wide")), png, x0, y0, wide, h}, "exportimage: a rectangle of 16385 x 50: its sides must be from 1 to 16384"},
        {{S(p), S(tree.at("flat")), png, x0, y0, w, none, jpeg}, "exportimage: a rectangle of 100 x 0: its sides must be from 1 to 16384"},
        {{S(p), S(tree.at("odd")), L(7)}, "exportimage: format 7 is neither PNG (0) nor JPEG (1)"},
    };
    for (const auto &k : refused) {
        ruxtest::ConsoleCapture console;
        send_control("exportimage", k.args);
        EXPECT_EQ(console.lines(), std::vector<std::string>{k.said});
    }
    std::vector<std::string> names;
    plat::folder_list(tree.root(), names);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"doc.ruxpat", "fine.png", "notes.txt", "notes.txt.png", "part.png",
                                              "photo.jpg", "whole.png"}))
        << "nothing written for a refusal, no temporary file left over";
}

// The picture replaces plain files only: a pipe, a device or a folder in its place is refused
// and told; a link to a file is followed, the link kept. (The message answers nothing: a write
// that posts nothing succeeded.)
TEST_F(ControlDocuments, ExportimageReplacesOnlyAPlainFile) {
    const std::string p = name("docs_targets");
    send_control("openfile", {S(p), S(file)});
    auto *patcher = static_cast<t_object *>(gensym(p.c_str())->thing);
    ASSERT_NE(patcher, nullptr);
    object_method(patcher, gensym("vis"));
    ruxtest::check_writer_targets("exportimage", "t.png", [&](const std::string &target, auto &posted) {
        ruxtest::ConsoleCapture console;
        send_control("exportimage", {S(p), S(target)});
        posted = console.lines();
        return posted.empty();
    });
}

// ---- device files ----

std::string header(const char kind, uint32_t length) {
    std::string h = "ampf";
    h += std::string("\x04\0\0\0", 4);
    h += std::string(4, kind);
    h += "ptch";
    for (int i = 0; i < 4; ++i) h += static_cast<char>((length >> (8 * i)) & 0xff);
    return h;
}

class DeviceFiles : public ::testing::Test {
protected:
    void TearDown() override { rux::dialog_setchooseranswerer(nullptr); }
    // The folder's entries: nothing left over beside the source and the device file.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        plat::folder_list(tree.root(), names);
        std::sort(names.begin(), names.end());
        return names;
    }
    ruxtest::TempTree tree;
};

TEST_F(DeviceFiles, ADeviceFileIsTheHeaderAndThePatcherUnchanged) {
    const std::string patcher(1000, 'p');
    const std::string src = tree.file("synth.ruxpat", patcher);
    const struct {
        std::vector<t_atom> args;
        char kind;
    } cases[] = {
        {{S(src), S("x")}, 'a'},  // the first of two words names no kind: it is the file
        {{S("m"), S(src)}, 'm'},
        {{S("instrument"), S(src)}, 'i'},
        {{S(""), S(src)}, 'a'},
    };
    for (const auto &k : cases) {
        ::unlink(tree.at("synth.amp").c_str());
        send_control("makeamp", k.args);
        EXPECT_EQ(ruxtest::read_all(tree.at("synth.amp")), header(k.kind, 1000) + patcher) << k.kind;
    }
    EXPECT_EQ(entries(), (std::vector<std::string>{"synth.amp", "synth.ruxpat"}));
    EXPECT_EQ(fileformat_typeforsuffix(gensym(".amp")), FOURCC('a', 'm', 'p', 'f'));
    EXPECT_EQ(rux::makeamp_outputname("/a/b.c/name"), "/a/b.c/name.amp");
    EXPECT_EQ(rux::makeamp_outputname("/a/b.c/name.x.ruxpat"), "/a/b.c/name.x.amp");
}

TEST_F(DeviceFiles, AKindAloneAsksForThePatcher) {
    const std::string src = tree.file("keys.ruxpat", "{}");
    int asked = 0;
    rux::dialog_setchooseranswerer([&](const rux::ChooserRequest &request, std::string &chosen) {
        ++asked;
        EXPECT_EQ(request.kind, rux::ChooserKind::Open);
        chosen = src;
        return rux::ChooserResult::Chosen;
    });
    send_control("makeamp", {S("midi")});
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ruxtest::read_all(tree.at("keys.amp")), header('m', 2) + "{}");

    rux::dialog_setchooseranswerer([&](const rux::ChooserRequest &, std::string &) {
        ++asked;
        return rux::ChooserResult::Cancelled;
    });
    ::unlink(tree.at("keys.amp").c_str());
    send_control("makeamp");
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(plat::file_stat(tree.at("keys.amp")).exists) << "cancelled, nothing is written";
}

// A device file given as the source would be its own output, overwritten while it is read; a
// source of 1 GiB or more would wrap the header's 32-bit length.
TEST_F(DeviceFiles, ASourceThatIsItsOwnOutputOrTooLargeIsRefused) {
    const std::string amp = tree.file("old.amp", header('a', 3) + "abc");
    const std::string big = tree.file("big.ruxpat");
    ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>(rux::kMostAmpSource) + 1), 0);
    ruxtest::ConsoleCapture console;
    EXPECT_NE(rux::makeamp_write(amp, rux::kAmpMidi, nullptr), 0);
    EXPECT_TRUE(console.contains("makeamp: " + amp + " would replace itself"));
    EXPECT_EQ(ruxtest::read_all(amp), header('a', 3) + "abc");
    send_control("makeamp", {S(big), S("x")});
    EXPECT_TRUE(console.contains("makeamp: " + big + " is too large"));
    EXPECT_EQ(entries(), (std::vector<std::string>{"big.ruxpat", "old.amp"}));
}

// A named pipe as the source is refused at once: opening it would wait for a writer for ever.
TEST_F(DeviceFiles, ANamedPipeAsTheSourceIsRefused) {
    const ruxtest::OpenPipe pipe(tree.at("pipe.ruxpat"));
    ASSERT_TRUE(pipe.made());
    const std::string &fifo = pipe.name();
    ruxtest::ConsoleCapture console;
    EXPECT_NE(rux::makeamp_write(fifo, rux::kAmpMidi, nullptr), 0);
    EXPECT_TRUE(console.contains(fifo + ": can't open: it is not a regular file (a pipe, device or socket)"));
    EXPECT_TRUE(console.contains("makeamp: could not read " + fifo));
    EXPECT_EQ(entries(), (std::vector<std::string>{"pipe.ruxpat"}));
}

}  // namespace
