// Text preference files: written as messages to the control object into the preferences
// folder, replaced whole, and read back by evaluating them.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

#include <string>
#include <vector>

#include "kernel/kernel_test_util.h"
#include "tests/system/prefs_test_util.h"
#include "rux.h"
#include "rux_textprefs.h"
#include "system/dialogs/dialog.h"
#include "system/preferences/textprefs.h"

namespace {

using ruxtest::ConfigFolder;
using ruxtest::read_all;

// Lowers the largest file this process may write, ignoring the signal that a longer write
// raises, until the object goes.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // The old limits are read first, both to put them back later and to keep the hard limit in
        // the copy that is changed.
        getrlimit(RLIMIT_FSIZE, &saved_);
        // By default this signal ends the process. Once it is ignored, a write past the limit
        // fails with an error that the code under test can handle.
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = saved_;
        // Only the soft limit is lowered. A process without privileges may raise it again up to
        // the hard limit but could not raise a lowered hard limit.
        lower.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit() {
        // The limit goes up before the old handler returns, so a write can't meet the low limit
        // while the signal is deadly again.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, old_handler_);
    }

private:
    rlimit saved_{};
    void (*old_handler_)(int) = nullptr;
};

// Stands in for the control object while a test runs: every message sent to "rux" is kept.
class Recorder {
public:
    // The atoms are copied so that they can be examined after the evaluation, and the reading flag
    // is noted at the time of the call because it is off again later.
    struct Message {
        t_symbol *selector;
        std::vector<t_atom> atoms;
        bool reading;
    };
    Recorder() {
        // The class is registered once for the whole run, when the first Recorder is made; later
        // ones use the same class.
        static t_class *c = [] {
            t_class *k = class_new("prefs_test_recorder", reinterpret_cast<t_method>(make), nullptr,
                                   sizeof(t_object), nullptr, 0);
            // One method under "anything" takes messages of whatever name, so the tests can invent
            // their own selectors.
            class_addmethod(k, reinterpret_cast<t_method>(anything), "anything", A_GIMME, 0);
            class_register(gensym("nobox"), k);
            return k;
        }();
        self_ = static_cast<t_object *>(object_new(gensym("nobox"), gensym("prefs_test_recorder")));
        saved_ = gensym("rux")->thing;
        // Evaluated text finds its receiver through this pointer, so from here until the
        // destructor the real control object gets no messages.
        gensym("rux")->thing = self_;
        // The list is static and may still hold messages from an earlier test.
        messages().clear();
        (void)c;
    }
    ~Recorder() {
        // The symbol is pointed back before the recorder is freed, so it doesn't refer to a dead
        // object in between.
        gensym("rux")->thing = saved_;
        object_free(self_);
    }
    static std::vector<Message> &messages() {
        static std::vector<Message> m;
        return m;
    }

private:
    // The class is looked up by name because the variable in the constructor can't be seen from
    // here.
    static void *make() { return object_alloc(class_findbyname(gensym("nobox"), gensym("prefs_test_recorder"))); }
    static void *anything(t_object *, t_symbol *s, long ac, t_atom *av) {
        messages().push_back({s, std::vector<t_atom>(av, av + ac), rux::textpreferences_reading()});
        return nullptr;
    }
    t_object *self_ = nullptr;
    void *saved_ = nullptr;
};

TEST(TextPreferences, WritesMessagesToTheControlObjectAsText) {
    // The private folder has to be in place before prefs_id, which makes the preferences folder
    // inside it.
    ConfigFolder config;
    short folder = config.prefs_id();
    t_binbuf *b = textpreferences_open();
    ASSERT_NE(b, nullptr);
    // The letters describe the values that follow: "s" a symbol and "l" a long. The receiver's
    // name "rux" is put in front of them.
    textpreferences_add(b, "sl", gensym("boxcolor"), 3L);
    // An option gets the extra word setoption, so the file reads "rux setoption overdrive 1".
    textpreferences_addoption(b, "sl", gensym("overdrive"), 1L);
    textpreferences_addrect(b, "myrect", 10, 20, 300, -400);
    // The raw form adds no receiver. Of the two values after the name only 1.5 is written; the 7
    // that goes with "x" leaves no trace in the text.
    textpreferences_addraw(b, "sfx", gensym("other"), 1.5, 7L);
    ASSERT_EQ(textpreferences_close(b, "test.txt", folder), 0);
    EXPECT_EQ(read_all(config.prefs() + "/test.txt"),
              "rux boxcolor 3;\r\nrux setoption overdrive 1;\r\nrux myrect 10 20 300 -400;\r\nother 1.5;\r\n");
}

TEST(TextPreferences, ReadSendsEachMessageToTheControlObject) {
    ConfigFolder config;
    short folder = config.prefs_id();
    t_binbuf *b = textpreferences_open();
    textpreferences_addrect(b, "myrect", 10, 20, 300, 400);
    ASSERT_EQ(textpreferences_close(b, "rect.txt", folder), 0);
    short before = path_getdefault();
    // The recorder must exist before the file is read, since reading sends the messages straight
    // away.
    Recorder rec;
    EXPECT_EQ(textpreferences_read("rect.txt", 0, 0), 0);
    ASSERT_EQ(Recorder::messages().size(), 1u);
    EXPECT_EQ(Recorder::messages()[0].selector, gensym("myrect"));
    const std::vector<t_atom> &m = Recorder::messages()[0].atoms;
    ASSERT_EQ(m.size(), 4u);
    const t_atom_long expected[] = {10, 20, 300, 400};
    for (size_t i = 0; i < 4; ++i) {
        // The numbers went through text and must come back as longs, not as floats or symbols.
        EXPECT_EQ(m[i].a_type, A_LONG);
        EXPECT_EQ(atom_getlong(&m[i]), expected[i]);
    }
    EXPECT_TRUE(Recorder::messages()[0].reading) << "the reading flag is set while the file is evaluated";
    EXPECT_FALSE(rux::textpreferences_reading());
    if (before < 0) {
        EXPECT_EQ(path_getdefault(), before) << "the default path is put back";
    }
}

TEST(TextPreferences, BinaryFilesAreReadToo) {
    ConfigFolder config;
    short folder = config.prefs_id();
    t_binbuf *b = binbuf_new();
    // The same helper fills an ordinary binbuf, not just one from textpreferences_open.
    textpreferences_addrect(b, "binrect", 1, 2, 3, 4);
    ASSERT_EQ(binbuf_write(b, "settings.bin", folder, 1), 0);
    // binbuf_write leaves the binbuf with the caller, so it is freed here; after
    // textpreferences_close the tests don't touch theirs again.
    freeobject(b);
    Recorder rec;
    // The call is the same as for a text file: the caller doesn't say which form the file has.
    EXPECT_EQ(textpreferences_read("settings.bin", 0, 0), 0);
    ASSERT_EQ(Recorder::messages().size(), 1u);
    EXPECT_EQ(Recorder::messages()[0].selector, gensym("binrect"));
    EXPECT_EQ(Recorder::messages()[0].atoms.size(), 4u);
}

TEST(TextPreferences, ReadsOnlyFromThePreferencesFolder) {
    ConfigFolder config;
    ruxtest::ConsoleCapture console;
    EXPECT_EQ(textpreferences_read("anything.txt", 5, 0), 0) << "another path reads nothing";
    EXPECT_EQ(textpreferences_read("missing.txt", 0, 0), -1);
    // The last argument decides about the message: with 0 a missing file is told by the return
    // value alone, with 1 it is also posted.
    EXPECT_TRUE(console.lines().empty());
    EXPECT_EQ(textpreferences_read("missing.txt", 0, 1), -1);
    EXPECT_TRUE(console.contains("textprefernces_default: not longer supported"));
    // Otherwise the line posted by the read above would satisfy the next check as well.
    console.clear();
    EXPECT_EQ(textpreferences_default(), -1);
    EXPECT_TRUE(console.contains("textprefernces_default: not longer supported"));
}

TEST(TextPreferences, AFailedWriteIsReportedAndKeepsTheOldFile) {
    ConfigFolder config;
    short folder = config.prefs_id();
    t_binbuf *b = textpreferences_open();
    textpreferences_add(b, "s", gensym("first"));
    ASSERT_EQ(textpreferences_close(b, "keep.txt", folder), 0);
    b = textpreferences_open();
    // Each entry becomes "rux a_rather_long_setting_name;" and a line end, 33 bytes, so a hundred
    // of them come to about 3300, far beyond the limit of 64.
    for (int i = 0; i < 100; ++i) textpreferences_add(b, "s", gensym("a_rather_long_setting_name"));
    ruxtest::ConsoleCapture console;
    {
        // Writes beyond 64 bytes fail, whoever runs the test.
        FileSizeLimit limit(64);
        EXPECT_NE(textpreferences_close(b, "keep.txt", folder), 0);
    }
    // The limit has ended with its block. The text of the first write is intact, so the new text
    // did not go directly into the old file.
    EXPECT_EQ(read_all(config.prefs() + "/keep.txt"), "rux first;\r\n");
    ASSERT_EQ(console.lines().size(), 1u);
    // Searching backwards from position 0 can only match at the start, so this tests the beginning
    // of the line and leaves the error number open.
    EXPECT_EQ(console.lines()[0].rfind("textpreferences_close: error ", 0), 0u) << console.lines()[0];
    std::vector<std::string> names;
    ASSERT_TRUE(plat::folder_list(config.prefs(), names));
    EXPECT_EQ(names, std::vector<std::string>{"keep.txt"}) << "the unfinished file is removed";
}

TEST(TextPreferences, AReplacedFileIsWrittenWholeWithNothingLeftBeside) {
    ConfigFolder config;
    short folder = config.prefs_id();
    // The longer word comes first on purpose. Its file has 27 bytes and the second 12, so writing
    // over the old text in place would leave 15 old bytes at the end.
    for (const char *word : {"longer_first_version", "short"}) {
        t_binbuf *b = textpreferences_open();
        textpreferences_add(b, "s", gensym(word));
        ASSERT_EQ(textpreferences_close(b, "r.txt", folder), 0);
    }
    EXPECT_EQ(read_all(config.prefs() + "/r.txt"), "rux short;\r\n");
    std::vector<std::string> names;
    ASSERT_TRUE(plat::folder_list(config.prefs(), names));
    EXPECT_EQ(names, std::vector<std::string>{"r.txt"}) << "no temporary file is left";
}

TEST(PreferencesSubpath, FindsOrMakesASubFolder) {
    ConfigFolder config;
    short folder = config.prefs_id();
    short sub = 0;
    // The folder doesn't exist yet and the flag is 0, so the call fails; with 1 it makes the
    // folder, and after that 0 is enough to find it.
    EXPECT_EQ(preferences_subpath("sub", folder, 0, &sub), -1);
    EXPECT_EQ(preferences_subpath("sub", folder, 1, &sub), 0);
    short again = 0;
    EXPECT_EQ(preferences_subpath("sub", folder, 0, &again), 0);
    // The same folder gives the same path id.
    EXPECT_EQ(again, sub);
}

TEST(PreferencesPath, FoldersInTheApplicationDataFolder) {
    ConfigFolder config;
    short path = 0;
    EXPECT_EQ(preferences_path("", 0, &path), -1) << "not made without the create flag";
    EXPECT_TRUE(plat::file_stat(config.tree().at("Orvane")).folder) << "the maker folder is made whatever";
    EXPECT_EQ(preferences_path("", 1, &path), 0);
    char full[MAX_PATH_CHARS];
    ASSERT_EQ(path_topathname(path, "", full), 0);
    // Only the beginning is compared, so an ending such as a trailing separator doesn't matter.
    EXPECT_EQ(std::string(full).rfind(config.prefs(), 0), 0u) << full;
    // A name of its own gets " Files" added to form the folder name, while the empty name above
    // stands for the program's own folder.
    EXPECT_EQ(preferences_path("Other", 1, &path), 0);
    EXPECT_TRUE(plat::file_stat(config.tree().at("Orvane/Other Files")).folder);
}

}  // namespace
