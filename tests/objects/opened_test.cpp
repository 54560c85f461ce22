// "opened" reports the files the loader opens, filtered by type, once a tick, and loads its own
// patcher on each report; the withdrawn offscreen calls only say so.
#include <algorithm>
#include <fstream>
#include <string>

#include "rux_offscreen.h"
#include "app/startup/main_idletick.h"
#include "common/patcher_probe.h"
#include "objects/classic/patchers/opened.h"
#include "objects_test_util.h"
#include "patcher/document/jpatcher.h"
#include "platform/plat_file.h"

namespace {

using namespace objtest;

constexpr t_fourcc kText = FOURCC('T', 'E', 'X', 'T');
constexpr t_fourcc kJson = FOURCC('J', 'S', 'O', 'N');

// The tests feed file news straight into opened_notifyall with the fixture's path number, run the
// queue with tick, and compare what probes on the outlets heard. Patchers that an object loads
// along the way are collected in `loaded` and freed at the end.
class Opened : public ObjectsTest {
protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        folder = plat::private_temp_folder("opened");
        // Stops before anything is written: with an empty folder name the next line would create
        // "/a.txt" at the root.
        ASSERT_FALSE(folder.empty());
        std::ofstream(folder + "/a.txt") << "a";
        char name[MAX_FILENAME_CHARS];
        // Splits the full name into a path number and a file name. The number is what
        // opened_notifyall takes; the name is dropped, since the tests pass it themselves.
        ASSERT_EQ(path_frompathname((folder + "/a.txt").c_str(), &path, name), 0);
        ruxtest::probe_class();
        ruxtest::probe_heard().clear();
    }
    void TearDown() override {
        // The hook may hold a lambda that captures this fixture, so it goes before anything else
        // is torn down. The folder is removed last, after the patchers loaded from it are freed.
        ruxtest::probe_onnew() = nullptr;
        for (void *p : loaded) freeobject(p);
        ObjectsTest::TearDown();
        plat::folder_remove_all(folder);
    }
    // Every queued report runs.
    static void tick() {
        for (int i = 0; i < 3; ++i) main_idletick();
    }
    // The patcher the hook probe was made in (the one an object loaded), kept to be freed.
    void keep_loaded() {
        for (ruxtest::t_lprobe *p : ruxtest::probes())
            if (p->patcher && std::find(loaded.begin(), loaded.end(), p->patcher) == loaded.end())
                loaded.push_back(p->patcher);
    }
    std::string folder;
    short path = 0;
    std::vector<void *> loaded;
};

TEST_F(Opened, ReportsTypeThenNameThenFullPathFilteredByType) {
    struct Case {
        std::vector<t_atom> args;
        t_fourcc type;
        bool reported;
    };
    const Case cases[] = {
        {{}, kJson, true},
        {{sym("TEXT")}, kText, true},
        {{sym("TEXT")}, kJson, false},
        {{sym("TEXTFILE")}, kText, true},                       // cut to four bytes
        {{sym("TX")}, FOURCC('T', 'X', 0, 0), true},           // padded with zero bytes
        {{sym("TX")}, FOURCC('T', 'X', ' ', ' '), false},
    };
    for (const Case &c : cases) {
        heard().clear();
        t_object *x = objtest::make("opened", c.args);
        ASSERT_NE(x, nullptr);
        probe_all(x);
        // The result counts the objects that accept the file, so with one object alive it is 1 or
        // 0. A filtered file is refused here already, before any tick.
        EXPECT_EQ(opened_notifyall(path, c.type, "a.txt"), c.reported ? 1 : 0);
        tick();
        // An object left alive would answer in the next case too and raise the count.
        freeobject(x);
        if (!c.reported) {
            EXPECT_TRUE(heard().empty()) << heard().size();
            continue;
        }
        // Unpacks the code from its top byte down. For "TX" padded with zeros the third byte ends
        // the string, so "TX" is expected.
        char type[5] = {static_cast<char>(c.type >> 24), static_cast<char>(c.type >> 16),
                        static_cast<char>(c.type >> 8), static_cast<char>(c.type), 0};
        EXPECT_EQ(heard(), (Heard{std::string("2:symbol ") + type, "1:symbol a.txt", "0:symbol " + folder + "/a.txt"}));
    }
}

// The object keeps one pending file; the second notification replaces the first before the queue
// runs, so three messages come out and not six.
TEST_F(Opened, TwoFilesInOneTickGiveOneReportOfTheSecond) {
    t_object *x = make("opened");
    probe_all(x);
    std::ofstream(folder + "/b.txt") << "b";
    opened_notifyall(path, kText, "a.txt");
    opened_notifyall(path, kJson, "b.txt");
    EXPECT_TRUE(heard().empty()) << "the report waits for the main thread's queue";
    tick();
    EXPECT_EQ(heard(), (Heard{"2:symbol JSON", "1:symbol b.txt", "0:symbol " + folder + "/b.txt"}));
}

TEST_F(Opened, BangBeforeAnyFileSendsThreeEmptySymbols) {
    t_object *x = make("opened");
    probe_all(x);
    send(x, 0, "bang");
    ASSERT_EQ(heard().size(), 3u);
    // rfind with position 0 is a prefix test: outlet and selector are checked, not the text after
    // them.
    EXPECT_EQ(heard()[0].rfind("2:symbol", 0), 0u);
    EXPECT_EQ(heard()[1].rfind("1:symbol", 0), 0u);
    EXPECT_EQ(heard()[2].rfind("0:symbol", 0), 0u);
    EXPECT_EQ(assist_text(x, 1, 0), " bang Reports Opened Filename and Type");
    EXPECT_EQ(assist_text(x, 2, 2), " Four-character Type Code");
}

TEST_F(Opened, APatcherThatCannotBeFoundIsReportedAndTheReportStillComes) {
    t_object *x = make("opened", {sym(""), sym("opened_no_such_patcher")});
    probe_all(x);
    opened_notifyall(path, kText, "a.txt");
    // Checked before the tick: the load is tried inside the notification itself, while the outlets
    // wait for the queue. The empty first argument leaves the type unfiltered.
    EXPECT_EQ(poster_of("can't open opened_no_such_patcher"), x);
    tick();
    EXPECT_EQ(heard().size(), 3u);
}

// The loaded patcher holds one probe whose creation calls the hook, and the hook notifies again
// from inside the load. Without a guard in the object that call would load once more, and so on
// without end.
TEST_F(Opened, AFoundPatcherLoadsOnEveryReportAndItsOwnLoadDoesNotLoadAgain) {
    const std::string file = folder + "/hook.ruxpat";
    std::ofstream(file) << ruxtest::patcher_json(ruxtest::newobj_json("obj-1", "lprobe hook"));
    t_object *x = make("opened", {sym(""), sym(file.c_str())});
    probe_all(x);
    // Loading the patcher opens a file of its own, which tells every object again.
    ruxtest::probe_onnew() = [this](const std::string &) { opened_notifyall(path, kText, "a.txt"); };
    const long before = rux::jpatcher_count();
    opened_notifyall(path, kJson, "a.txt");
    keep_loaded();
    EXPECT_EQ(rux::jpatcher_count(), before + 1) << "one load, not one per nested notification";
    opened_notifyall(path, kJson, "a.txt");
    keep_loaded();
    EXPECT_EQ(rux::jpatcher_count(), before + 2) << "the next report loads again";
    tick();
    // Two outer and two nested notifications came before this tick, and they still leave a single
    // report of three messages.
    EXPECT_EQ(heard().size(), 3u);
}

// Needs no fixture, as no object is made. Null and valid pointers are mixed on purpose in the
// arguments: the answer is null either way.
TEST(OffscreenCalls, EachPostsThatItIsNotSupportedAndAnswersNull) {
    ruxtest::ConsoleCapture console;
    int dummy = 0;
    EXPECT_EQ(off_new(&dummy, 1, 2), nullptr);
    EXPECT_EQ(off_free(nullptr), nullptr);
    EXPECT_EQ(off_copy(&dummy, &dummy, 3), nullptr);
    EXPECT_EQ(off_copyrect(nullptr), nullptr);
    EXPECT_EQ(off_tooff(nullptr, &dummy), nullptr);
    EXPECT_EQ(off_maxrect(nullptr), nullptr);
    EXPECT_EQ(off_size(nullptr, 4, 5), nullptr);
    for (const char *name : {"off_new", "off_free", "off_copy", "off_copyrect", "off_tooff", "off_maxrect", "off_size"})
        EXPECT_TRUE(console.contains(std::string(name) + ": not supported")) << name;
}

}  // namespace
