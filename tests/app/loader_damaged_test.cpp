// Damaged and hostile documents opened through the loader: cord ends that name no box, ports far
// past any box's, repeated box ids, empty files, older text that stops before its end, files
// that are no plain files or larger than any real one, and a quit request in the middle of a load. Each is told on the
// console with the document's name, and nothing else is harmed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "rux.h"
#include "rux_loader.h"
#include "rux_patcher.h"
#include "app/loading/loader.h"
#include "common/patcher_probe.h"
#include "patcher/boxes/jbox_internal.h"
#include "patcher/document/jpatcher.h"
#include "tools/jed/jed.h"
#include "../kernel/kernel_test_util.h"
#include "tests/system/paths/path_test_util.h"

namespace {

using ruxtest::find_probe;
using ruxtest::line_json;
using ruxtest::newobj_json;
using ruxtest::patcher_json;
using ruxtest::probe_heard;
using rux::t_jpatcher;

class DamagedDocument : public ::testing::Test {
protected:
    void SetUp() override {
        ruxtest::probe_class();
        probe_heard().clear();
        ruxtest::probe_onnew() = nullptr;
        before = rux::jpatcher_count();
    }
    void TearDown() override {
        ruxtest::probe_onnew() = nullptr;
        rux::loader_requeststop(false);
        for (void *p : loaded) freeobject(p);
        EXPECT_EQ(rux::jpatcher_count(), before) << "no patcher is left behind";
    }
    t_jpatcher *load(const std::string &name, const std::string &text) {
        tree.file(name, text);
        auto *x = static_cast<t_jpatcher *>(fileload(name.c_str(), tree.id()));
        if (x) loaded.push_back(x);
        return x;
    }
    // The console lines that start with the text.
    static std::vector<std::string> lines_starting(const ruxtest::ConsoleCapture &console, const std::string &start) {
        std::vector<std::string> out;
        for (const std::string &l : console.lines())
            if (l.rfind(start, 0) == 0) out.push_back(l);
        return out;
    }
    ruxtest::TempTree tree;
    ruxtest::DefaultPathGuard pathguard;
    std::vector<void *> loaded;
    long before = 0;
};

long cords(t_jpatcher *p) { return linklist_getsize(p->lines); }

struct BadEnd {
    const char *source;
    const char *destination;
    const char *why;
};

// A document names a cord's boxes by their ids: an array, a dictionary or a number there is no
// box (taking one for a box crashed the program), nor is an id no box has or a negative index.
TEST_F(DamagedDocument, ACordEndThatNamesNoBoxMakesNoCordAndNamesTheFile) {
    const std::vector<BadEnd> cases = {
        {"[\"a\", 0]", "[[], 0]", "its destination is not a box id"},
        {"[[\"newobj\", false], 0]", "[\"b\", 0]", "its source is not a box id"},
        {"[{\"box\": {\"ruxclass\": \"newobj\"}}, 0]", "[\"b\", 0]", "its source is not a box id"},
        {"[\"a\", 0]", "[{\"id\": \"b\"}, 1]", "its destination is not a box id"},
        {"[2, 0]", "[\"b\", 0]", "its source is not a box id"},
        {"[\"a\", \"x\"]", "[\"b\", 0]", "its source index is not a number"},
        {"[\"a\", -1]", "[\"b\", 0]", "its source index is negative"},
        {"[\"a\", 0]", "[\"b\", -3]", "its destination index is negative"},
        {"[\"a\", 0]", "[\"b\", 4294967296]", "its destination index is out of range"},
        {"[\"nosuch\", 0]", "[\"b\", 0]", "no box \"nosuch\" for its source"},
    };
    int n = 0;
    for (const BadEnd &c : cases) {
        SCOPED_TRACE(std::string(c.source) + " -> " + c.destination);
        const std::string name = "cord" + std::to_string(++n) + ".ruxpat";
        const std::string bad = std::string("{\"patchline\":{\"source\":") + c.source + ",\"destination\":" +
                                c.destination + "}}";
        ruxtest::ConsoleCapture console;
        t_jpatcher *p = load(name, patcher_json(newobj_json("a", "lprobe a") + "," + newobj_json("b", "lprobe b"),
                                                line_json("a", 0, "b", 1) + "," + bad));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(cords(p), 1) << "the good cord alone";
        EXPECT_EQ(lines_starting(console, name + ": patch cord not made: "),
                  (std::vector<std::string>{name + ": patch cord not made: " + c.why}));
    }
}

// Entries of "boxes" or "lines" that are not objects make nothing, and one line names the document
// and how many of each there were (a save afterwards loses them for good).
TEST_F(DamagedDocument, EntriesThatAreNotObjectsAreCountedByName) {
    struct Case {
        const char *name;
        std::string boxes, lines;
        std::vector<std::string> told;
    } cases[] = {
        {"strays1.ruxpat", newobj_json("a", "lprobe a") + ",3,\"foo\"," + newobj_json("b", "lprobe b"),
         line_json("a", 0, "b", 0) + ",[1,2]",
         {"strays1.ruxpat: 2 entries of \"boxes\" are not objects: they were left out",
          "strays1.ruxpat: an entry of \"lines\" is not an object: it was left out"}},
        {"strays2.ruxpat", newobj_json("a", "lprobe a") + ",[\"newobj\"]," + newobj_json("b", "lprobe b"),
         "4," + line_json("a", 0, "b", 0) + ",5.5",
         {"strays2.ruxpat: an entry of \"boxes\" is not an object: it was left out",
          "strays2.ruxpat: 2 entries of \"lines\" are not objects: they were left out"}},
        {"strays3.ruxpat", newobj_json("a", "lprobe a") + "," + newobj_json("b", "lprobe b"), line_json("a", 0, "b", 0), {}},
    };
    for (const Case &c : cases) {
        ruxtest::ConsoleCapture console;
        t_jpatcher *p = load(c.name, patcher_json(c.boxes, c.lines));
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(linklist_getsize(p->boxes), 2) << c.name;
        EXPECT_EQ(cords(p), 1) << c.name;
        EXPECT_EQ(lines_starting(console, c.name), c.told) << c.name;
    }
}

// A placeholder grows the inlets and outlets its cords name, up to 2,048 each; a cord past that
// is refused (growing to inlet 2147483647 ran until memory was gone).
TEST_F(DamagedDocument, APlaceholderGrowsItsPortsUpToABound) {
    const std::string boxes = newobj_json("a", "lprobe a") +
                              ",{\"box\":{\"ruxclass\":\"nosuchclass\",\"id\":\"p\",\"patching_rect\":[10,100,60,20]}}";
    const std::string lines = line_json("a", 0, "p", 2047) + "," + line_json("a", 0, "p", 2147483647) + "," +
                              line_json("p", 2047, "a", 1) + "," + line_json("p", 2048, "a", 0);
    ruxtest::ConsoleCapture console;
    t_jpatcher *p = load("ports.ruxpat", patcher_json(boxes, lines));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(cords(p), 2);
    t_jbox *placeholder = rux::jpatcher_boxwithid(p, gensym("p"));
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(rux::jbox_inletcount(placeholder), rux::kPlaceholderMaxPorts);
    EXPECT_EQ(rux::jbox_outletcount(placeholder), rux::kPlaceholderMaxPorts);
    EXPECT_TRUE(console.contains("jpatchline_plugin: box missing inlet number 2147483648"));
    EXPECT_TRUE(console.contains("jpatchline_plugin: box missing outlet number 2049"));
}

// Cords find their boxes by id, so an id names one box: a repeated id gets a fresh one, the
// cords go to the first box that held it, and the console says so once for the document.
TEST_F(DamagedDocument, ARepeatedIdNamesTheFirstBoxThatHeldIt) {
    const std::string boxes = newobj_json("obj-1", "lprobe src") + "," + newobj_json("obj-2", "lprobe first") + "," +
                              newobj_json("obj-2", "lprobe second") + "," + newobj_json("obj-2", "lprobe third");
    ruxtest::ConsoleCapture console;
    t_jpatcher *p = load("twice.ruxpat", patcher_json(boxes, line_json("obj-1", 0, "obj-2", 0)));
    ASSERT_NE(p, nullptr);
    probe_heard().clear();
    outlet_int(find_probe("src")->out, 7);
    EXPECT_EQ(probe_heard(), (std::vector<std::string>{"first int 7"}));
    EXPECT_EQ(rux::jpatcher_boxwithid(p, gensym("obj-2")), rux::jbox_ofobject(find_probe("first")));
    EXPECT_NE(rux::jbox_ofobject(find_probe("second"))->id, gensym("obj-2"));
    EXPECT_NE(rux::jbox_ofobject(find_probe("second"))->id, rux::jbox_ofobject(find_probe("third"))->id);
    const std::vector<std::string> told = lines_starting(console, "twice.ruxpat: ");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("\"obj-2\""), std::string::npos) << told[0];
}

TEST_F(DamagedDocument, AnEmptyOrBlankFileIsAParseError) {
    for (const char *text : {"", "  \r\n\t \n"}) {
        SCOPED_TRACE(std::string("\"") + text + "\"");
        ruxtest::ConsoleCapture console;
        EXPECT_EQ(load("blank.ruxpat", text), nullptr);
        const std::vector<std::string> lines = console.lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], "error parsing patcher file blank.ruxpat");
        EXPECT_EQ(lines[1], *text ? "the file holds nothing but white space" : "the file is empty");
    }
}

const char kLegacy[] =
    "rux v2;\n#N vpatcher 10 20 300 400;\n#P newex 40 40 60 196617 lprobe one;\n"
    "#N vpatcher 0 0 100 100;\n#P newex 5 5 60 196617 lprobe inner;\n#P pop;\n#P newex 40 80 60 196617 p sub;\n"
    "#P newex 40 120 60 196617 lprobe two;\n#P connect 2 0 0 0;\n#P pop;\n";

// The older text is messages: the document is the patcher its "#N vpatcher" made once "#P pop"
// closed it, never the answer of the last message (which crashed the program).
TEST_F(DamagedDocument, OlderTextIsTheDocumentOnlyWhenItsPatcherWasClosed) {
    t_jpatcher *whole = load("whole.txt", kLegacy);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(linklist_getsize(whole->boxes), 3);
    EXPECT_EQ(cords(whole), 1);

    ruxtest::ConsoleCapture console;
    EXPECT_EQ(load("connect.txt", "#N vpatcher 10 20 300 400;\n#P connect 0 0 0 0;\n"), nullptr);
    EXPECT_TRUE(console.contains("patcher file connect.txt: missing pop"));

    // Cut anywhere, it opens whole or not at all, and what it made is gone again.
    const std::string text = kLegacy;
    t_object *const editor = rux::jed_newest();
    for (size_t cut = 0; cut < text.size(); ++cut) {
        SCOPED_TRACE(cut);
        ruxtest::ConsoleCapture cutconsole;
        const std::string name = "cut" + std::to_string(cut) + ".txt";
        t_jpatcher *p = load(name, text.substr(0, cut));
        if (p) {
            EXPECT_TRUE(ispatcher(&p->ob));
            EXPECT_FALSE(p->importing);
            continue;
        }
        // Text that does not start like a patcher is not one: a text editor shows it.
        if (cut < 4) {
            if (t_object *shown = rux::jed_newest(); shown && shown != editor) object_free(shown);
            continue;
        }
        bool named = false;
        for (const std::string &l : cutconsole.lines()) named |= l.find(name) != std::string::npos;
        EXPECT_TRUE(named);
    }
}

// A named pipe would keep the program waiting for a writer for ever; a folder is no document.
TEST_F(DamagedDocument, AFileThatIsNoPlainFileIsRefusedBeforeItIsRead) {
    const std::string fifo = tree.at("pipe.ruxpat");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    tree.folder("folder.ruxpat");
    // Were the pipe opened for reading, this writer lets that open end, so the test ends either way.
    std::atomic<bool> done{false};
    std::thread writer([&] {
        while (!done) {
            int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
            ::usleep(5000);
        }
    });
    ruxtest::ConsoleCapture console;
    EXPECT_EQ(fileload("pipe.ruxpat", tree.id()), nullptr);
    EXPECT_EQ(loader_openfile(tree.id(), "pipe.ruxpat"), 1);
    EXPECT_EQ(fileload("folder.ruxpat", tree.id()), nullptr);
    done = true;
    writer.join();
    EXPECT_EQ(lines_starting(console, fifo + ": can't open: it is not a regular file").size(), 2u);
    EXPECT_EQ(lines_starting(console, tree.at("folder.ruxpat") + ": can't open: it is a folder").size(), 1u);
}

// A document larger than any real one is refused before it is read, with its size, whether it
// is opened by name, by "openfile" (as the command line opens it) or typed as a patcher; it
// would take several times its size in memory and keep the program from quitting.
TEST_F(DamagedDocument, ADocumentLargerThanAnyRealOneIsRefusedWithItsSize) {
    const uint64_t size = (uint64_t(3) << 30) + 7;
    for (const char *leaf : {"huge.ruxpat", "huge.txt"}) {
        SCOPED_TRACE(leaf);
        const std::string name = tree.file(leaf);
        ASSERT_EQ(::truncate(name.c_str(), static_cast<off_t>(size)), 0);  // sparse: it takes no room
        ruxtest::ConsoleCapture console;
        EXPECT_EQ(fileload(leaf, tree.id()), nullptr);
        EXPECT_EQ(loader_openfile(tree.id(), leaf), 1);
        EXPECT_EQ(fileload_type(leaf, tree.id(), FOURCC('J', 'S', 'O', 'N')), nullptr);
        EXPECT_EQ(lines_starting(console, name + ": can't open: it is " + std::to_string(size) + " bytes").size(), 3u)
            << (console.lines().empty() ? "" : console.lines().front());
    }
}

// A quit request ends a load between two boxes, in JSON and in the older text: what was read
// is dropped, nothing of it runs.
TEST_F(DamagedDocument, AQuitRequestStopsALoadBetweenBoxes) {
    std::string boxes, lines, older = "#N vpatcher 10 20 300 400;\n";
    for (int i = 1; i <= 10; ++i) {
        boxes += (i > 1 ? "," : "") + newobj_json("b" + std::to_string(i), "lprobe b" + std::to_string(i));
        if (i > 1) lines += (i > 2 ? "," : "") + line_json("b" + std::to_string(i - 1), 0, "b" + std::to_string(i), 0);
        older += "#P newex 40 " + std::to_string(20 * i) + " 60 196617 lprobe b" + std::to_string(i) + ";\n";
    }
    for (int i = 1; i < 10; ++i) older += "#P connect " + std::to_string(10 - i) + " 0 " + std::to_string(9 - i) + " 0;\n";
    older += "#P pop;\n";
    const std::pair<std::string, std::string> cases[] = {{"stopped.ruxpat", patcher_json(boxes, lines)},
                                                         {"stopped.pat", older}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        probe_heard().clear();
        rux::loader_requeststop(false);
        ruxtest::probe_onnew() = [](const std::string &tag) {
            if (tag == "b3") rux::loader_requeststop(true);
        };
        ruxtest::ConsoleCapture console;
        EXPECT_EQ(load(c.first, c.second), nullptr);
        EXPECT_EQ(probe_heard(), (std::vector<std::string>{"b1 new", "b2 new", "b3 new"}));
        EXPECT_TRUE(console.contains(c.first + ": loading stopped: the program is quitting"));
        for (const std::string &l : console.lines()) {
            EXPECT_EQ(l.find("no such object"), std::string::npos) << "nothing is told of what was not made: " << l;
            EXPECT_EQ(l.find("missing pop"), std::string::npos) << "a stopped load is no damaged one: " << l;
        }
    }
}

// The most memory this process has held, in bytes.
long peak_bytes() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss * 1024L;
}

// A count in the older formats can't be larger than what the file holds: a picture of a
// thousand million words in a file of some dozen bytes is refused, naming the file, before
// anything is allocated for it (it took 4 GB), written as text or in the binary form.
TEST_F(DamagedDocument, ACountLargerThanTheFileCanHoldIsRefused) {
    const char *text = "#N picture;\n#K replace 1000000000;\n#K set 999999999 7;\n";
    tree.file("picture.pat", text);
    t_binbuf *b = binbuf_new();
    ASSERT_EQ(binbuf_text(b, const_cast<char **>(&text), static_cast<long>(std::strlen(text))), 0);
    ASSERT_EQ(binbuf_write(b, "binary.pat", tree.id(), 1), 0);
    freeobject(b);
    for (const char *leaf : {"picture.pat", "binary.pat"}) {
        SCOPED_TRACE(leaf);
        const long before_peak = peak_bytes();
        ruxtest::ConsoleCapture console;
        EXPECT_EQ(fileload(leaf, tree.id()), nullptr);
        EXPECT_TRUE(console.contains(std::string("patcher file ") + leaf +
                                     ": a picture's size of 1000000000 is more than the text holds"))
            << (console.lines().empty() ? "" : console.lines().front());
        EXPECT_LT(peak_bytes() - before_peak, 256L << 20);
    }
    // A picture the file does hold is made as before.
    ruxtest::ConsoleCapture console;
    load("small.pat", "#N vpatcher 10 20 300 400;\n#N picture;\n#K replace 2;\n#K set 0 1 2;\n#P pop;\n");
    for (const std::string &l : console.lines()) EXPECT_EQ(l.find("more than the text holds"), std::string::npos) << l;
}

}  // namespace
