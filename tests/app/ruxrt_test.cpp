// The program: it starts without a display, runs until SIGTERM or Ctrl-C and then exits 0 having
// written the user's settings; a file named on its command line is opened after start-up, and
// a second start hands its file to the running one.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/program_run.h"
#include "common/scripted_triggers.h"

namespace {

using ruxtest::TempFolder;

// The program with the test's settings folders, without a display.
class Program : public ruxtest::Program {
public:
    Program(const std::string &config, const std::string &runtime, const std::vector<std::string> &args,
            const std::string &cwd = "")
        : ruxtest::Program(RUXRT_PATH, config, runtime, args, ruxtest::ProgramOptions{cwd, {}, false}) {}
};

const char kReady[] = "Rux Runtime 5.0.8";

std::string read_file(const std::string &name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class Ruxrt : public ::testing::Test {
protected:
    TempFolder config, runtime;
    std::string prefs() const { return config.path() + "/Orvane/Rux 5 Preferences Files/ruxpreferences.ruxpref"; }
    void expect_handed_over(const std::string &second_runtime, const std::string &leaf);
};

TEST_F(Ruxrt, RunsUntilSignalledThenWritesThePreferencesAndExitsZero) {
    for (int sig : {SIGTERM, SIGINT}) {
        TempFolder own_config;
        Program p(own_config.path(), runtime.path(), {});
        ASSERT_TRUE(p.wait_for(kReady)) << p.output();
        // Still running a little later: it no longer ends by itself.
        usleep(300 * 1000);
        ASSERT_TRUE(p.running()) << p.output();
        EXPECT_EQ(p.stop(sig), 0) << "signal " << sig << "\n" << p.output();
        const std::string text =
            read_file(own_config.path() + "/Orvane/Rux 5 Preferences Files/ruxpreferences.ruxpref");
        EXPECT_EQ(text.rfind("{\r\n\t\"preferences\" : ", 0), 0u) << text;
        EXPECT_NE(text.find("\"default_fontname\" : \"Arial\""), std::string::npos) << text;
        EXPECT_EQ(text.find("setsleep"), std::string::npos) << "a preference without \"save\"";
    }
}

TEST_F(Ruxrt, OpensTheFileNamedOnItsCommandLineMadeAbsolute) {
    TempFolder work;
    ASSERT_EQ(system(("mkdir -p '" + work.path() + "/my patches' && echo '{}' > '" + work.path() +
                      "/my patches/a.ruxpat'").c_str()),
              0);
    Program p(config.path(), runtime.path(), {"my patches/a.ruxpat"}, work.path());
    // The loader reached the file: it read it and found no patcher in it.
    EXPECT_TRUE(p.wait_for("patcher file a.ruxpat missing patcher!")) << p.output();
    EXPECT_TRUE(p.wait_for(kReady)) << p.output();
    EXPECT_EQ(p.stop(SIGTERM), 0);
}

TEST_F(Ruxrt, OpensTheSamplePatcherAndRunsUntilSignalled) {
    Program p(config.path(), runtime.path(), {RUX_EXAMPLES_DIR "/hello.ruxpat"});
    ASSERT_TRUE(p.wait_for(kReady)) << p.output();
    // loadbang -> int 5 -> + 3 -> print, once the load has ended, after the banner.
    EXPECT_TRUE(p.wait_for("print: 8")) << p.output();
    EXPECT_LT(p.output().find(kReady), p.output().find("print: 8")) << p.output();
    EXPECT_EQ(p.output().find("No such object"), std::string::npos) << p.output();
    usleep(300 * 1000);
    ASSERT_TRUE(p.running()) << p.output();
    EXPECT_EQ(p.stop(SIGTERM), 0);
}

// A first start opens the installed font files and keeps what their faces said in the cache
// folder; a later start lists the faces from those descriptions. Either way the document opens,
// its boxes measured, and runs.
TEST_F(Ruxrt, StartsAlikeWithAndWithoutTheFaceDescriptionsKept) {
    TempFolder cache;
    for (const char *start : {"descriptions not kept yet", "descriptions kept"}) {
        SCOPED_TRACE(start);
        TempFolder own_config;
        ruxtest::Program p(RUXRT_PATH, own_config.path(), runtime.path(), {RUX_EXAMPLES_DIR "/hello.ruxpat"},
                           ruxtest::ProgramOptions{"", {{"XDG_CACHE_HOME", cache.path()}}, false});
        EXPECT_TRUE(p.wait_for("print: 8")) << p.output();
        EXPECT_EQ(p.stop(SIGTERM), 0) << p.output();
        struct stat kept {};
        EXPECT_EQ(::stat((cache.path() + "/ruxrt/font-faces").c_str(), &kept), 0) << "the descriptions are kept";
    }
}

// The same patcher written as the older text: its lines make the boxes and cords, and its
// loadbang runs once "#P pop" has closed it.
TEST_F(Ruxrt, OpensTheSamplePatcherWrittenAsOlderText) {
    Program p(config.path(), runtime.path(), {RUX_EXAMPLES_DIR "/hello.pat"});
    ASSERT_TRUE(p.wait_for(kReady)) << p.output();
    EXPECT_TRUE(p.wait_for("print: 8")) << p.output();
    EXPECT_EQ(p.output().find("No such object"), std::string::npos) << p.output();
    EXPECT_EQ(p.stop(SIGTERM), 0);
}

// Lists, routing and expressions in a patcher: a number box's list unpacked into an expr box,
// whose result an if sends on through route, swap and sel, and a grab reaching a "+ 1" box.
TEST_F(Ruxrt, RunsTheListsAndExpressionsExample) {
    Program p(config.path(), runtime.path(), {RUX_EXAMPLES_DIR "/lists_and_expressions.ruxpat"});
    ASSERT_TRUE(p.wait_for(kReady)) << p.output();
    for (const char *line : {"result: 34", "swapped: 34", "matched: bang", "mixed: 32", "grabbed: 6"})
        EXPECT_TRUE(p.wait_for(line)) << line << "\n" << p.output();
    EXPECT_EQ(p.output().find("No such object"), std::string::npos) << p.output();
    EXPECT_EQ(p.output().find("not available yet"), std::string::npos) << p.output();
    EXPECT_EQ(p.stop(SIGTERM), 0);
}

TEST_F(Ruxrt, AFileThatCannotBeFoundIsNamedOnTheConsole) {
    Program p(config.path(), runtime.path(), {"/no/such/folder/b.ruxpat"});
    EXPECT_TRUE(p.wait_for("/no/such/folder/b.ruxpat: no such file")) << p.output();
    EXPECT_EQ(p.stop(SIGTERM), 0);
}

TEST_F(Ruxrt, NoArgumentOpensNothing) {
    Program p(config.path(), runtime.path(), {});
    ASSERT_TRUE(p.wait_for(kReady)) << p.output();
    EXPECT_EQ(p.stop(SIGTERM), 0);
    EXPECT_EQ(p.output().find("no such file"), std::string::npos) << p.output();
    EXPECT_EQ(p.output().find("cannot be read"), std::string::npos) << p.output();
}

// A second start under `second_runtime` hands the document `leaf` to the running first start
// and ends without running itself.
void Ruxrt::expect_handed_over(const std::string &second_runtime, const std::string &leaf) {
    TempFolder work;
    ASSERT_EQ(system(("echo '{}' > '" + work.path() + "/" + leaf + "'").c_str()), 0);
    Program first(config.path(), runtime.path(), {});
    ASSERT_TRUE(first.wait_for(kReady)) << first.output();
    Program second(config.path(), second_runtime, {leaf}, work.path());
    EXPECT_EQ(second.finish(), 0);
    EXPECT_EQ(second.output().find(kReady), std::string::npos) << "the second start ran: " << second.output();
    EXPECT_TRUE(first.wait_for("patcher file " + leaf + " missing patcher!")) << first.output();
    EXPECT_EQ(first.stop(SIGTERM), 0);
}

TEST_F(Ruxrt, ASecondStartHandsItsFileToTheRunningInstance) { expect_handed_over(runtime.path(), "c.ruxpat"); }

// Two starts that share a settings folder are one instance even under different runtime folders:
// two instances would both write the same settings at quit.
TEST_F(Ruxrt, ASecondStartWithTheSameSettingsUnderAnotherRuntimeFolderHandsItsFileOver) {
    TempFolder other_runtime;
    expect_handed_over(other_runtime.path(), "d.ruxpat");
}

// A quit signal is kept from the program's first moments, not only once it is ready: the program
// ends as it would later, with its settings written.
TEST_F(Ruxrt, AQuitSignalDuringStartUpEndsTheProgramWithItsSettingsWritten) {
    Program p(config.path(), runtime.path(), {});
    // The settings folder is made early in the start-up, long before the program is ready.
    const std::string folder = config.path() + "/Orvane/Rux 5 Preferences Files";
    struct stat st;
    for (int i = 0; i < 60000 && ::stat(folder.c_str(), &st) != 0 && p.running(); ++i) usleep(1000);
    ASSERT_EQ(::stat(folder.c_str(), &st), 0) << p.output();
    EXPECT_EQ(p.stop(SIGTERM), 0) << p.output();
    EXPECT_FALSE(read_file(prefs()).empty());
}

// A long load checks for a quit request between boxes: it stops, nothing of it runs, and the
// program quits at once with its settings written.
TEST_F(Ruxrt, AQuitSignalDuringALongLoadStopsTheLoad) {
    TempFolder work;
    const int n = 20000;
    std::string text = "{\"patcher\":{\"fileversion\":1,\"boxes\":[{\"box\":{\"ruxclass\":\"nosuchclass\",\"id\":\"first\","
                       "\"patching_rect\":[0,0,60,20]}}";
    for (int i = 0; i < n; ++i)
        text += ",{\"box\":{\"ruxclass\":\"newobj\",\"text\":\"+ 1\",\"id\":\"obj-" + std::to_string(i) +
                "\",\"patching_rect\":[" + std::to_string(i % 100 * 70) + "," + std::to_string(i / 100 * 30) + ",40,20]}}";
    text += ",{\"box\":{\"ruxclass\":\"newobj\",\"text\":\"loadbang\",\"id\":\"lb\",\"patching_rect\":[0,0,60,20]}}"
            ",{\"box\":{\"ruxclass\":\"newobj\",\"text\":\"print loaded\",\"id\":\"pr\",\"patching_rect\":[0,40,60,20]}}]"
            ",\"lines\":[{\"patchline\":{\"source\":[\"lb\",0],\"destination\":[\"pr\",0]}}]}}";
    std::ofstream(work.path() + "/long.ruxpat") << text;
    Program p(config.path(), runtime.path(), {work.path() + "/long.ruxpat"});
    // The placeholder made first tells that the load is under way.
    ASSERT_TRUE(p.wait_for("no such object")) << p.output();
    EXPECT_EQ(p.stop(SIGTERM), 0) << p.output();
    EXPECT_NE(p.output().find("long.ruxpat: loading stopped: the program is quitting"), std::string::npos) << p.output();
    EXPECT_EQ(p.output().find("loaded: bang"), std::string::npos) << "the stopped load ran its loadbang";
    EXPECT_FALSE(read_file(prefs()).empty());
}

// A JSON box of the class and text at the place.
std::string box_json(const std::string &id, const std::string &ruxclass, const std::string &text, int x, int y) {
    return "{\"box\":{\"ruxclass\":\"" + ruxclass + "\",\"text\":\"" + text + "\",\"id\":\"" + id +
           "\",\"patching_rect\":[" + std::to_string(x) + "," + std::to_string(y) + ",60,20]}}";
}

std::string line_json(const std::string &from, int outlet, const std::string &to) {
    return "{\"patchline\":{\"source\":[\"" + from + "\"," + std::to_string(outlet) + "],\"destination\":[\"" + to +
           "\",0]}}";
}

// The program writes its console to a pipe that the test reads: a test that stops reading once
// the program has written more than the pipe holds knows the program waits there, before what
// its document does next, and a signal sent then arrives before that for certain.
constexpr int kPipeFill = 200;  // lines of about 1,000 characters: more than a pipe holds

// Walking a search path over a large tree (every file's kind is learnt, some by its contents)
// stops between files once the program is asked to quit: the walk is cut short, and the program
// quits with its settings written.
TEST_F(Ruxrt, AQuitSignalDuringASearchPathWalkStopsTheWalk) {
    TempFolder work;
    const std::string tree = work.path() + "/tree";
    const int folders = 300;
    for (int i = 0; i < folders; ++i) {
        const std::string folder = tree + "/f" + std::to_string(i);
        ASSERT_EQ(::mkdir(tree.c_str(), 0700) == 0 || errno == EEXIST, true);
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        for (int j = 0; j < 3; ++j) std::ofstream(folder + "/file" + std::to_string(j)) << "some text";
    }
    // loadbang -> t b b b: the console filled, the search path set, then the search list posted
    // ("send rux" has a pack send its contents to the control object).
    std::string boxes = box_json("lb", "newobj", "loadbang", 10, 10) + "," + box_json("t", "newobj", "t b b b", 10, 40) +
                        "," + box_json("fill", "newobj", "if 1 then " + std::string(1000, 'x'), 10, 70) + "," +
                        box_json("send1", "newobj", "pack send rux", 100, 70) + "," +
                        box_json("walk", "newobj", "pack setsearchpath 0 " + tree, 100, 100) + "," +
                        box_json("send2", "newobj", "pack send rux", 200, 70) + "," +
                        box_json("list", "newobj", "pack paths", 200, 100);
    std::string lines = line_json("lb", 0, "t") + "," + line_json("t", 2, "fill") + "," + line_json("t", 1, "send1") +
                        "," + line_json("send1", 0, "walk") + "," + line_json("t", 0, "send2") + "," +
                        line_json("send2", 0, "list");
    for (int i = 0; i < kPipeFill; ++i) {
        boxes += "," + box_json("p" + std::to_string(i), "newobj", "print fill", 10, 100);
        lines += "," + line_json("fill", 0, "p" + std::to_string(i));
    }
    std::ofstream(work.path() + "/walk.ruxpat") << "{\"patcher\":{\"fileversion\":1,\"boxes\":[" + boxes +
                                                      "],\"lines\":[" + lines + "]}}";
    Program p(config.path(), runtime.path(), {work.path() + "/walk.ruxpat"});
    ASSERT_TRUE(p.wait_for("fill: ")) << p.output();
    ::kill(p.pid(), SIGTERM);
    // Read as it goes: it writes the rest of its console before it ends.
    ASSERT_TRUE(p.wait_exit(300)) << p.output();
    EXPECT_EQ(p.finish(), 0) << p.output();
    ASSERT_NE(p.output().find("-- search paths:"), std::string::npos) << p.output();
    int listed = 0;
    for (size_t at = 0; (at = p.output().find(tree + "/f", at)) != std::string::npos; ++at) ++listed;
    EXPECT_LT(listed, folders) << "the walk went on after the quit signal";
    EXPECT_FALSE(read_file(prefs()).empty());
}

// Whether the process holds a file or folder below `folder` open.
bool holds_open_below(pid_t pid, const std::string &folder) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    std::vector<std::string> names;
    if (DIR *d = ::opendir(fds.c_str())) {
        while (const dirent *e = ::readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        ::closedir(d);
    }
    for (const std::string &name : names) {
        char target[4096];
        const ssize_t n = ::readlink((fds + "/" + name).c_str(), target, sizeof(target) - 1);
        if (n > 0 && std::string(target, static_cast<size_t>(n)).rfind(folder + "/", 0) == 0) return true;
    }
    return false;
}

// Whether the process is stopped by a signal.
bool held_still(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t end = text.rfind(')');
    return end != std::string::npos && end + 2 < text.size() && (text[end + 2] == 'T' || text[end + 2] == 't');
}

// A quit signal that arrives while a document walks a large search path, or while the put-off
// start of the MIDI drivers walks it looking for them, ends the program soon, and the walks do
// not go on meanwhile: the signal read, the drivers' start (still to come in the first case)
// is given up rather than walking the whole search path again.
TEST_F(Ruxrt, AQuitSignalDuringAWalkOfTheSearchPathOrTheDriversStartEndsTheProgramSoon) {
    TempFolder work;
    const std::string tree = work.path() + "/tree";
    ASSERT_EQ(::mkdir(tree.c_str(), 0700), 0);
    // Folders of files whose kind is learnt from their contents: each is opened as it is cached.
    for (int i = 0; i < 1000; ++i) {
        const std::string group = tree + "/g" + std::to_string(i / 50);
        const std::string folder = group + "/f" + std::to_string(i);
        ASSERT_TRUE(::mkdir(group.c_str(), 0700) == 0 || errno == EEXIST);
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        for (int j = 0; j < 8; ++j) std::ofstream(folder + "/file" + std::to_string(j) + ".dat") << "some text";
    }
    // loadbang -> t b b: the search path set to the tree, then "walked" posted.
    const std::string boxes = box_json("lb", "newobj", "loadbang", 10, 10) + "," +
                              box_json("t", "newobj", "t b b", 10, 40) + "," +
                              box_json("send", "newobj", "pack send rux", 100, 70) + "," +
                              box_json("walk", "newobj", "pack setsearchpath 0 " + tree, 100, 100) + "," +
                              box_json("done", "newobj", "print walked", 10, 70);
    const std::string lines = line_json("lb", 0, "t") + "," + line_json("t", 1, "send") + "," +
                              line_json("send", 0, "walk") + "," + line_json("t", 0, "done");
    std::ofstream(work.path() + "/walk.ruxpat") << "{\"patcher\":{\"fileversion\":1,\"boxes\":[" + boxes +
                                                      "],\"lines\":[" + lines + "]}}";
    // "walked" is posted as soon as the document's walk ends, and the drivers' put-off start can
    // only come after it: a program stopped while it holds a file of the tree open and has not
    // posted it yet is in the document's walk. A busy machine may run the whole of that walk
    // between two looks of this test; such a run is started again.
    const std::string walked = "walked: bang";
    struct Case {
        const char *what;
        const char *after;   // the signal goes once this is posted and a file of the tree is open
        bool in_documents_walk;  // and before "walked" is: the drivers' start is still to come
    };
    const Case cases[] = {
        {"during the document's walk", kReady, true},
        {"during the drivers' start", "walked: bang", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        bool signalled = false;
        for (int attempt = 0; attempt < 20 && !signalled; ++attempt) {
            TempFolder own_config;
            Program p(own_config.path(), runtime.path(), {work.path() + "/walk.ruxpat"});
            ASSERT_TRUE(p.wait_for(c.after)) << p.output();
            bool walking = false;
            for (int i = 0; i < 60000 && !walking && p.running(); ++i) {
                walking = holds_open_below(p.pid(), tree);
                if (!walking) usleep(1000);
            }
            // Whether the document's walk went on is told from a program held still.
            ::kill(p.pid(), SIGSTOP);
            while (p.running() && !held_still(p.pid())) usleep(1000);
            for (size_t had = std::string::npos; had != p.output().size();) {
                had = p.output().size();
                p.read_some(20);
            }
            const bool in_time = walking && holds_open_below(p.pid(), tree) &&
                                 (p.output().find(walked) == std::string::npos) == c.in_documents_walk;
            ::kill(p.pid(), SIGTERM);
            ::kill(p.pid(), SIGCONT);
            // Within a second as a user sees it; the bound leaves room for the sanitizers' exit.
            ASSERT_TRUE(p.wait_exit(30)) << "still running: " << p.output();
            EXPECT_EQ(p.finish(), 0) << p.output();
            if (!in_time) continue;
            signalled = true;
            const std::string settings = own_config.path() + "/Orvane/Rux 5 Preferences Files/";
            EXPECT_FALSE(read_file(settings + "ruxpreferences.ruxpref").empty());
            // The drivers' settings are written at quit when they loaded, and only then.
            if (c.in_documents_walk) {
                EXPECT_EQ(read_file(settings + "midi@midi_mme.txt"), "") << "the drivers started";
            }
        }
        EXPECT_TRUE(signalled) << "the walk was never caught";
    }
}

// An older text's long load checks for a quit request between boxes too: the boxes after the
// signal are not made, and the program quits at once.
TEST_F(Ruxrt, AQuitSignalDuringALongOlderTextLoadStopsTheLoadBetweenBoxes) {
    TempFolder work;
    // Every box tells that its class is missing: the console fills up as the load goes on.
    std::string text = "#N vpatcher 10 10 800 600;\n";
    const int n = 20000;
    for (int i = 0; i < n; ++i)
        text += "#P newex 10 " + std::to_string(i % 500) + " 60 196617 nosuchclass" + std::to_string(i) + " " +
                std::string(40, 'x') + ";\n";
    text += "#P newex 10 10 60 196617 lastclass;\n#P pop;\n";
    std::ofstream(work.path() + "/long.pat") << text;
    Program p(config.path(), runtime.path(), {work.path() + "/long.pat"});
    ASSERT_TRUE(p.wait_for("nosuchclass0")) << p.output();
    ::kill(p.pid(), SIGTERM);
    ASSERT_TRUE(p.wait_exit(300)) << p.output();
    EXPECT_EQ(p.finish(), 0) << p.output();
    EXPECT_NE(p.output().find("long.pat: loading stopped: the program is quitting"), std::string::npos) << p.output();
    EXPECT_EQ(p.output().find("nosuchclass" + std::to_string(n - 1)), std::string::npos) << "the load went on";
    EXPECT_EQ(p.output().find("lastclass"), std::string::npos) << "the load went on";
    EXPECT_FALSE(read_file(prefs()).empty());
}

// An older text whose one line holds millions of words: a quit signal while the file is read,
// while its words are read, while the line is evaluated and while the line's box is made ends
// the program soon. The reading of the words, the line's message, its text and the box's atoms
// each took seconds in which no quit was asked after, and a file read that the signal cut
// short was told as a damaged file ("can't load, error 4").
TEST_F(Ruxrt, AQuitSignalAtAnyPointOfTheLoadOfALineOfMillionsOfWordsEndsTheProgramSoon) {
    TempFolder work;
    // "beforeline" names no object: the evaluation tells so just before it reaches the long
    // line, whose box tells that its class is missing once its words are read.
    std::string text = "#N vpatcher 10 10 800 600;\nbeforeline;\n#P newex 10 40 60 196617 longclass";
    const long words = 8L << 20;
    text.reserve(text.size() + 2 * words + 200);
    for (long i = 0; i < words; ++i) text += " a";
    text += ";\n#P newex 10 70 60 196617 loadbang;\n#P newex 10 100 60 196617 print loaded;\n#P connect 1 0 0 0;\n"
            "#P pop;\n";
    const std::string file = work.path() + "/words.pat";
    std::ofstream(file) << text;
    // On the disk first: the settings written at the quit do not wait for it.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ::fsync(fd);
    ::close(fd);
    struct Case {
        const char *what;
        const char *after;  // the signal goes once this is posted,
        bool read;          // and the file has been read,
        int later_ms;       // and this long after
    } cases[] = {
        {"reading the file", kReady, false, 0},
        {"reading its words", kReady, true, 0},
        {"evaluating the long line", "beforeline: no such object", false, 0},
        {"evaluating the long line, a second on", "beforeline: no such object", false, 1000},
        {"making the line's box", "longclass: No such object", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder own_config;
        Program p(own_config.path(), runtime.path(), {file});
        ASSERT_TRUE(p.wait_for(c.after, 300)) << p.output();
        if (c.read) {
            bool opened = false;
            for (int i = 0; i < 60000 && p.running(); ++i) {
                const bool held = holds_open_below(p.pid(), work.path());
                if (opened && !held) break;
                opened = opened || held;
                usleep(500);
            }
        }
        usleep(c.later_ms * 1000);
        ::kill(p.pid(), SIGTERM);
        // Within a second as a user sees it; the bound leaves room for the sanitizers' exit.
        ASSERT_TRUE(p.wait_exit(3)) << "still running: " << p.output();
        EXPECT_EQ(p.finish(), 0) << p.output();
        EXPECT_NE(p.output().find("words.pat: loading stopped: the program is quitting"), std::string::npos) << p.output();
        EXPECT_EQ(p.output().find("can't load"), std::string::npos) << p.output();
        const std::string settings = own_config.path() + "/Orvane/Rux 5 Preferences Files/";
        EXPECT_FALSE(read_file(settings + "ruxpreferences.ruxpref").empty());
    }
}

// A document a user may be given that the program must not hang or crash on: each is told on
// the console by name, and the program runs on until it is asked to quit.
TEST_F(Ruxrt, DamagedDocumentsAreToldAndTheProgramRunsOn) {
    TempFolder work;
    const std::string pipe = work.path() + "/pipe.ruxpat";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::ofstream(work.path() + "/cord.ruxpat")
        << "{\"patcher\":{\"boxes\":[{\"box\":{\"ruxclass\":\"newobj\",\"text\":\"+ 1\",\"id\":\"a\"}}],"
           "\"lines\":[{\"patchline\":{\"source\":[\"a\",0],\"destination\":[[],0]}}]}}";
    std::ofstream(work.path() + "/cut.txt") << "#N vpatcher 10 20 300 400;\n#P connect 0 0 0 0;\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"pipe.ruxpat", pipe + ": can't open: it is not a regular file"},
        {"cord.ruxpat", "cord.ruxpat: patch cord not made: its destination is not a box id"},
        {"cut.txt", "patcher file cut.txt: missing pop"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        TempFolder own_config;
        Program p(own_config.path(), runtime.path(), {work.path() + "/" + c.first});
        ASSERT_TRUE(p.wait_for(kReady)) << p.output();
        EXPECT_TRUE(p.wait_for(c.second, 5)) << p.output();
        usleep(200 * 1000);
        ASSERT_TRUE(p.running()) << p.output();
        EXPECT_EQ(p.stop(SIGTERM), 0) << p.output();
    }
}

// A box deleted by what its own output set off while it still has outlets to send from: loadbang
// into "t b b" (or "route a a"), whose first output runs "script delete" of that very box
// through thispatcher. The load runs on; the box's later outlet sends nowhere, its cords having
// gone with it.
std::string box_json(const std::string &id, const std::string &text, const std::string &extra = "") {
    return "{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"" + id + "\",\"text\":\"" + text + "\"" + extra +
           ",\"patching_rect\":[10,10,80,20]}}";
}

std::string cord_json(const std::string &from, int outlet, const std::string &to) {
    return "{\"patchline\":{\"source\":[\"" + from + "\"," + std::to_string(outlet) + "],\"destination\":[\"" + to +
           "\",0]}}";
}

TEST_F(Ruxrt, ABoxDeletedByItsOwnOutputWhileSendingIsKeptUntilItsMethodReturns) {
    TempFolder work;
    // "first" is the outlet that fires first, "later" the one that still has to send.
    struct Case {
        const char *file;
        const char *sender;
        const char *feed;  // between loadbang and the sender
        int first, later;
    } cases[] = {
        {"trigger.ruxpat", "t b b", nullptr, 1, 0},
        {"route.ruxpat", "route a a", "if 1 then a 1", 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        std::string boxes = box_json("lb", "loadbang") + "," + box_json("x", c.sender, ",\"varname\":\"tr\"") + "," +
                            box_json("t2", "t b b") + "," + box_json("del", "if 1 then script delete tr") + "," +
                            box_json("tp", "thispatcher") + "," + box_json("done", "print deleted") + "," +
                            box_json("kept", "print kept");
        std::string lines;
        if (c.feed) {
            boxes += "," + box_json("feed", c.feed);
            lines = cord_json("lb", 0, "feed") + "," + cord_json("feed", 0, "x");
        } else {
            lines = cord_json("lb", 0, "x");
        }
        lines += "," + cord_json("x", c.first, "t2") + "," + cord_json("t2", 1, "del") + "," + cord_json("del", 0, "tp") +
                 "," + cord_json("t2", 0, "done") + "," + cord_json("x", c.later, "kept");
        std::ofstream(work.path() + "/" + c.file) << "{\"patcher\":{\"fileversion\":1,\"boxes\":[" << boxes
                                                  << "],\"lines\":[" << lines << "]}}";
        TempFolder own_config;
        // With its errors, so that a sanitizer's report shows.
        ruxtest::Program p(RUXRT_PATH, own_config.path(), runtime.path(), {work.path() + "/" + c.file},
                           ruxtest::ProgramOptions{"", {}, true});
        ASSERT_TRUE(p.wait_for(kReady)) << p.output();
        EXPECT_TRUE(p.wait_for("deleted: bang", 10)) << p.output();
        usleep(300 * 1000);
        ASSERT_TRUE(p.running()) << p.output();
        EXPECT_EQ(p.stop(SIGTERM), 0) << p.output();
        EXPECT_EQ(p.output().find("kept:"), std::string::npos) << p.output();
        EXPECT_EQ(p.output().find("Sanitizer"), std::string::npos) << p.output();
    }
}

// A subpatcher deleted while a box inside it still sends: its trigger's first output leaves
// through its outlet, where the parent deletes it and then, still inside that send, makes twenty
// six-outlet triggers, joins every outlet to one print and bangs them. The subpatcher is freed
// once, after its boxes have returned: nothing is freed twice ("bad object"), every cord of the
// new boxes is made and every bang arrives, and the load runs on to its last loadbang.
TEST_F(Ruxrt, ASubpatcherDeletedWhileItSendsIsFreedOnceItsBoxesHaveReturned) {
    TempFolder work;
    const std::string inner = "{\"boxes\":[" + box_json("r", "r GO4") + "," + box_json("t", "t b b") +
                              ",{\"box\":{\"ruxclass\":\"outlet\",\"id\":\"o\",\"patching_rect\":[10,90,25,25]}}," +
                              box_json("pl", "print inner_left") + "],\"lines\":[" + cord_json("r", 0, "t") + "," +
                              cord_json("t", 1, "o") + "," + cord_json("t", 0, "pl") + "]}";
    std::string boxes = box_json("lb", "loadbang") + "," + box_json("s", "s GO4") + "," +
                        box_json("sub", "p sub", ",\"varname\":\"sub\",\"patcher\":" + inner) + "," +
                        box_json("tt", "t b b") + "," + box_json("del", "if 1 then script delete sub") + "," +
                        box_json("tp", "thispatcher") + "," + box_json("lb2", "loadbang") + "," + box_json("end", "print END");
    std::string lines = cord_json("lb", 0, "s") + "," + cord_json("sub", 0, "tt") + "," + cord_json("tt", 1, "del") + "," +
                        cord_json("tt", 0, "make") + "," + cord_json("del", 0, "tp") + "," + cord_json("lb2", 0, "end");
    // "make" sends the script's steps, one "if" box a step, from its rightmost outlet on.
    const std::vector<std::string> steps = ruxtest::twenty_triggers_script();
    std::string make = "t";
    for (size_t j = 0; j < steps.size(); ++j) make += " b";
    boxes += "," + box_json("make", make);
    for (size_t j = 0; j < steps.size(); ++j) {
        const std::string step = "step" + std::to_string(j);
        boxes += "," + box_json(step, "if 1 then " + steps[j]);
        lines += ",{\"patchline\":{\"source\":[\"make\"," + std::to_string(steps.size() - 1 - j) +
                 "],\"destination\":[\"" + step + "\",0]}}," + cord_json(step, 0, "tp");
    }
    std::ofstream(work.path() + "/sub.ruxpat") << "{\"patcher\":{\"fileversion\":1,\"boxes\":[" << boxes
                                               << "],\"lines\":[" << lines << "]}}";
    // With its errors, so that a sanitizer's report shows.
    ruxtest::Program p(RUXRT_PATH, config.path(), runtime.path(), {work.path() + "/sub.ruxpat"},
                       ruxtest::ProgramOptions{"", {}, true});
    ASSERT_TRUE(p.wait_for(kReady)) << p.output();
    EXPECT_TRUE(p.wait_for("END: bang", 20)) << p.output();
    usleep(300 * 1000);
    ASSERT_TRUE(p.running()) << p.output();
    EXPECT_EQ(p.stop(SIGTERM), 0) << p.output();
    const std::string out = p.output();
    size_t bangs = 0;
    for (size_t at = out.find("pr: bang"); at != std::string::npos; at = out.find("pr: bang", at + 1)) ++bangs;
    EXPECT_EQ(bangs, 120u) << out;
    // What the subpatcher's trigger sends after the delete runs on inside it.
    EXPECT_NE(out.find("inner_left: bang"), std::string::npos) << out;
    EXPECT_EQ(out.find("bad object"), std::string::npos) << out;
    EXPECT_EQ(out.find("can't make connection"), std::string::npos) << out;
    EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << out;
}

// Plug-ins that carry no run path of their own find the libraries of "support" beside the
// program through the program's run path, which is therefore the older kind that serves them
// too; pxmlib is there.
TEST(RuxrtRunPath, ItsRunPathLeadsPlugInsToItsSupportFolder) {
    FILE *pipe = popen(("readelf -d '" + std::string(RUXRT_PATH) + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string dynamic;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) dynamic += line;
    pclose(pipe);
    EXPECT_NE(dynamic.find("(RPATH)"), std::string::npos) << dynamic;
    EXPECT_EQ(dynamic.find("(RUNPATH)"), std::string::npos) << dynamic;
    EXPECT_NE(dynamic.find("$ORIGIN/support"), std::string::npos) << dynamic;
    const std::string program(RUXRT_PATH);
    const std::string support = program.substr(0, program.find_last_of('/')) + "/support/libpxmlib.so";
    EXPECT_TRUE(std::ifstream(support).good()) << support;
}

}  // namespace
