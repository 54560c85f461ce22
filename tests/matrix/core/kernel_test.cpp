// The settings object: its bindings, the settings its messages write, the messages it sends
// to the control object, the pointer, the spigot cache, opening URLs, and the bridge methods the
// runtime fetches.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pxm_test_util.h"
#include "common/test_atoms.h"

#include "pxm_kernel.h"
#include "pxm_object.h"
#include "kernel/objects/pixmo_bridge.h"
#include "matrix/core/objects/pxm_kernel_object.h"
#include "matrix/core/parallel/pxm_parallel_internal.h"
#include "matrix/core/pxm_settings.h"
#include "matrix/movie/cache/pxm_qt_spigotcache.h"
#include "matrix/platform/pxm_plat_cursor.h"
#include "matrix/platform/pxm_plat_shell.h"
#include "platform/plat_file.h"
#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_mess.h"
#include "rux_symbol.h"

namespace {

using pxmtest::posts_of;

void send(const char *selector, std::vector<t_atom> args) {
    // Goes through typedmess, so the selector lookup and argument handling are tested along with
    // the method itself.
    typedmess(pxm::kernel_object(), gensym(selector), static_cast<long>(args.size()), args.empty() ? nullptr : args.data());
}

t_atom num(long v) { return ruxtest::L(static_cast<t_atom_long>(v)); }
using ruxtest::S;

// An object that stands in for the control object and records the messages it receives.
struct t_recorder {
    // Kept first so that a pointer to the recorder is also a valid object pointer, as the binding
    // and object_free need.
    t_object ob;
};

// Global because recorders carry no pointer to a test. Bound empties it when constructed, so a
// second guard would discard what the first had heard.
std::vector<std::string> g_heard;

// Writes the selector and its arguments as one line, so setpollthrottle with 7 becomes
// "setpollthrottle 7".
void *recorder_any(t_recorder *, t_symbol *s, long ac, t_atom *av) {
    std::string line = s->name;
    for (long i = 0; i < ac; ++i) line += std::string(" ") + atom_string(av + i);
    g_heard.push_back(line);
    return nullptr;
}

t_object *recorder() {
    // The class is made on the first call; each call then returns a new object, which the caller
    // has to free.
    static t_class *c = [] {
        t_class *k = class_new("pxmtest_recorder", nullptr, nullptr, sizeof(t_recorder), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(recorder_any), "anything", A_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return static_cast<t_object *>(object_alloc(c));
}

// Binds a recorder to a name for the life of the guard.
class Bound {
public:
    explicit Bound(const char *name) : name_(gensym(name)), saved_(name_->thing), recorder_(recorder()) {
        // Messages to the name now reach the recorder; whatever was bound before is kept in
        // saved_, null included.
        name_->thing = recorder_;
        g_heard.clear();
    }
    ~Bound() {
        // The old binding returns before the recorder is freed, so the symbol at no point refers
        // to a dead object.
        name_->thing = saved_;
        object_free(recorder_);
    }

private:
    // Declared before saved_ on purpose: members are initialised in declaration order, and saved_
    // reads this symbol's binding.
    t_symbol *name_;
    void *saved_;
    t_object *recorder_;
};

class Kernel : public pxmtest::Library {};

TEST_F(Kernel, TheSettingsObjectIsBoundToPxmAndPixmoOnly) {
    t_object *kernel = pxm::kernel_object();
    ASSERT_NE(kernel, nullptr);
    EXPECT_EQ(gensym("pxm")->thing, kernel);
    EXPECT_EQ(gensym("pixmo")->thing, kernel);
    // This name must stay unbound, so messages sent to it can't reach the settings object.
    EXPECT_EQ(gensym("pixmoCFM")->thing, nullptr);
    EXPECT_EQ(object_classname(kernel), gensym("pxm_kernel"));
    EXPECT_NE(gensym("matrixprobe_show")->thing, nullptr);
}

TEST_F(Kernel, MessagesStoreTheirSettingsWithinRange) {
    pxm::Settings &s = pxm::settings();
    // Each row sends a message and names the field it should change with the value expected there.
    // Thread counts are held to 0..8 (20 becomes 8, -3 becomes 0) and the threshold to at least 1,
    // while memdebug and glattribpush keep 2 and 3 as given. paralleldebug turns -2 into 1, but
    // texture_verbose turns -1 into 0.
    const struct {
        const char *message;
        long value;
        // A pointer to the atomic lets one loop check fields of the shared settings that have
        // nothing else in common.
        std::atomic<int32_t> *setting;
        int32_t stored;
    } cases[] = {
        {"parallelthreads", 20, &s.parallelthreads, 8}, {"parallelthreads", -3, &s.parallelthreads, 0},
        {"parallelthreads", 5, &s.parallelthreads, 5},  {"parallelthreshold", 0, &s.parallelthreshold, 1},
        {"parallelthreshold", -9, &s.parallelthreshold, 1}, {"parallelthreshold", 250, &s.parallelthreshold, 250},
        {"parallel", 7, &s.parallel, 1},                {"parallel", 0, &s.parallel, 0},
        {"paralleldebug", -2, &s.paralleldebug, 1},     {"texture_verbose", 5, &s.texture_verbose, 1},
        {"texture_verbose", -1, &s.texture_verbose, 0}, {"memdebug", 2, &s.memdebug, 2},
        {"glerrorcheck", 0, &s.glerrorcheck, 0},        {"glattribpush", 3, &s.glattribpush, 3},
        {"glmatrixdebug", 1, &s.glmatrixdebug, 1},
    };
    for (const auto &c : cases) {
        send(c.message, {num(c.value)});
        EXPECT_EQ(c.setting->load(), c.stored) << c.message << " " << c.value;
    }
    // The loop leaves 2, 0 and 250 in these settings, which last beyond it, so they are given
    // ordinary values again.
    send("memdebug", {num(0)});
    send("glerrorcheck", {num(1)});
    send("parallelthreshold", {num(10000)});

    send("qtoptimise", {num(3)});
    EXPECT_EQ(_pxm_qt_optimize, 3);
    // Both spellings write the same variable; sending 1 after 3 shows that the second one arrives
    // as well.
    send("qtoptimize", {num(1)});
    EXPECT_EQ(_pxm_qt_optimize, 1);
    // Read before the first glreadback message of this test, so it checks the value the setting
    // starts with.
    EXPECT_EQ(s.glreadback.load(), gensym("ctt"));
    send("glreadback", {S("fbo")});
    EXPECT_EQ(s.glreadback.load(), gensym("fbo"));
    send("glreadback", {S("ctt")});
}

TEST_F(Kernel, ThrottlesGoToTheControlObjectAtLeastOne) {
    // The settings object finds its control object through the symbol "rux", so binding a recorder
    // there catches what it sends.
    Bound control("rux");
    send("queuethrottle", {num(0)});
    send("pollthrottle", {num(7)});
    send("pollthrottle", {num(-4)});
    // Each message is passed on with "set" before its name, and 0 and -4 are both raised to 1.
    EXPECT_EQ(g_heard, (std::vector<std::string>{"setqueuethrottle 1", "setpollthrottle 7", "setpollthrottle 1"}));
}

std::vector<bool> g_cursor_calls;
// The backend is a plain function with no context argument, so its calls have to be collected in a
// global.
void count_cursor(bool show) { g_cursor_calls.push_back(show); }

// The platform's show count moves by one at most: only a change of state reaches it.
TEST_F(Kernel, TheCursorIsHiddenOnceAndShownOnce) {
    pxm::plat::cursor_set_backend(count_cursor);
    g_cursor_calls.clear();
    // Starting from a shown cursor, 1 changes nothing, the first 0 hides it, the second 0 changes
    // nothing, 5 shows it and the last 1 changes nothing: two calls for five messages.
    for (long n : {1L, 0L, 0L, 5L, 1L}) {
        send("cursor", {num(n)});
        // Run after each message so that a deferred change is carried out before the next request
        // is sent.
        pxmtest::run_queue();
    }
    // Removes the counting backend before the checks, so it does not stay installed for later
    // tests.
    pxm::plat::cursor_set_backend(nullptr);
    EXPECT_EQ(g_cursor_calls, (std::vector<bool>{false, true}));
    EXPECT_EQ(pxm::settings().cursor_shown.load(), 1);
}

TEST_F(Kernel, ThePostedVersionLineWaitsForTheIdleTick) {
    const auto lines = posts_of([] {
        send("postversion", {});
        // Checked between the message and the queue run: a line posted directly by the message
        // would already be pending here.
        EXPECT_TRUE(rux::console_pending().empty());
        pxmtest::run_queue();
    });
    EXPECT_EQ(lines, std::vector<std::string>{"Pixmo version 1.7.0"});
}

TEST_F(Kernel, SpigotCacheSizeBelowZeroStoresMinusOneAndPurgesNothing) {
    send("spigot_cache", {num(0)});  // beside the movies: no cache folder
    // The purge count carries on from earlier tests, so the checks compare with this starting
    // point and not with 0.
    const long purges = pxm::pxm_qt_spigotcache_purgecount();
    send("spigot_cachesize", {num(-5)});
    EXPECT_EQ(pxm::settings().spigot_cachesize.load(), -1);
    // With a size of -1 even an explicit purge must leave the count alone.
    send("spigot_purgecache", {});
    EXPECT_EQ(pxm::pxm_qt_spigotcache_purgecount(), purges);
    send("spigot_cachesize", {num(64)});
    EXPECT_EQ(pxm::settings().spigot_cachesize.load(), 64);
    // Setting a size of 64 purges once by itself, without a purge message.
    EXPECT_EQ(pxm::pxm_qt_spigotcache_purgecount(), purges + 1);
    {
        Bound reply("pxmtest_reply");
        // The argument names the object that gets the answer, so the recorder bound to that name
        // hears "int 64".
        send("spigot_getcachesize", {S("pxmtest_reply")});
        send("spigot_getcache", {S("pxmtest_reply")});
        EXPECT_EQ(g_heard, (std::vector<std::string>{"int 64", "moviepath"}));
    }
    // Back to -1, the size at which purging does nothing, so that later tests start without a
    // limit.
    send("spigot_cachesize", {num(-1)});
}

TEST_F(Kernel, SpigotCacheTakesAModeOrAWritableFolder) {
    // Modes are held to 0..3, so 7 is stored as 3 and -2 as 0. A mode is kept as a long and a
    // folder as a symbol, which is why the atom's type is checked.
    send("spigot_cache", {num(7)});
    t_atom stored = pxm::spigot_cache_get();
    EXPECT_EQ(stored.a_type, A_LONG);
    EXPECT_EQ(stored.a_w.w_long, 3);
    send("spigot_cache", {num(-2)});
    EXPECT_EQ(pxm::spigot_cache_get().a_w.w_long, 0);

    // A fresh private folder exists and can be written to, which is what the setting asks of a
    // path.
    const std::string folder = plat::private_temp_folder("pxm-spigot");
    ASSERT_FALSE(folder.empty());
    send("spigot_cache", {S(folder.c_str())});
    EXPECT_EQ(pxm::spigot_cache_get().a_w.w_sym, gensym(folder.c_str()));

    // A file is no folder to write into; a name that is nothing is no path; either keeps the
    // setting as it was.
    const std::string file = folder + "/plain";
    // The temporary stream closes at the end of this statement, so the file is on disk before the
    // message names it.
    std::ofstream(file) << "x";
    auto lines = posts_of([&] { send("spigot_cache", {S(file.c_str())}); });
    EXPECT_EQ(lines, std::vector<std::string>{"spigot_cache: specified directory is write-protected and can't be used"});
    lines = posts_of([&] { send("spigot_cache", {S("/nonexistent/pxm/spigot")}); });
    EXPECT_EQ(lines, std::vector<std::string>{"spigot_cache: bad path name as spigot_cache"});
    EXPECT_EQ(pxm::spigot_cache_get().a_w.w_sym, gensym(folder.c_str()));
    // The mode replaces the folder before the folder is deleted, so the setting doesn't go on
    // naming a directory that is gone.
    send("spigot_cache", {num(0)});
    plat::folder_remove_all(folder);
}

TEST_F(Kernel, LocatingACacheBesideTheMoviesSaysSo) {
    send("spigot_cache", {num(0)});
    const auto lines = posts_of([] { send("spigot_locatecache", {}); });
    EXPECT_EQ(lines, std::vector<std::string>{
                         "spigot~ is caching audio files at the location of the source movie; nothing to locate."});
}

TEST_F(Kernel, AReferencePageIsShownThroughTheControlObjectOrReportedMissing) {
    {
        // The guard ends with this block, so the missing page below is looked up with the usual
        // binding of "rux" in place.
        Bound control("rux");
        send("html_ref", {S("pxmtest")});
        // Has to be an ASSERT, since the next lines index the first message.
        ASSERT_EQ(g_heard.size(), 1u);
        EXPECT_EQ(g_heard[0].rfind("showdoc ", 0), 0u) << g_heard[0];
        // The folder in front of the file name differs between machines, so the checks look for
        // the prefix and the file name and not for one exact line.
        EXPECT_NE(g_heard[0].find("pxmtest.ruxref.xml"), std::string::npos) << g_heard[0];
    }
    const auto lines = posts_of([] { send("html_ref", {S("pxmtest_nowhere")}); });
    EXPECT_EQ(lines, (std::vector<std::string>{"Pixmo could not locate pxmtest_nowhere.ruxref.xml",
                                               "Please make sure that the xml object ",
                                               "reference is in the Rux search path."}));
}

// The URL opener in the test's place writes its arguments, one a line, to a file.
class Browser : public Kernel {
protected:
    void SetUp() override {
        folder_ = plat::private_temp_folder("pxm-browser");
        ASSERT_FALSE(folder_.empty());
        out_ = folder_ + "/args";
        script_ = folder_ + "/opener";
        // The script writes its argument count first and then one argument a line, which tells one
        // argument with a space from two. Its exit code comes from the environment, so a test can
        // make it fail without another script.
        std::ofstream(script_) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << out_ << "'\nexit ${PXMTEST_OPENER_EXIT:-0}\n";
        // A newly written file has no execute permission, and the opener could not be started
        // without it.
        chmod(script_.c_str(), 0700);
        pxm::plat::shell_set_opener(script_.c_str());
    }
    void TearDown() override {
        // Null drops the test's opener; together with the unset variable this keeps one test's
        // script and exit code out of the next.
        pxm::plat::shell_set_opener(nullptr);
        unsetenv("PXMTEST_OPENER_EXIT");
        plat::folder_remove_all(folder_);
    }
    // The opener's arguments once it has run, or empty after two seconds.
    std::string opened() {
        // 200 tries 10 ms apart make the two seconds. Polling is needed because the opener runs as
        // a process of its own.
        for (int i = 0; i < 200; ++i) {
            std::ifstream in(out_);
            std::stringstream text;
            text << in.rdbuf();
            // The shell creates the file before printf fills it, so an empty file means "not yet"
            // and not "no arguments".
            if (!text.str().empty()) return text.str();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }
    std::string folder_, out_, script_;
};

TEST_F(Browser, WebAndFileUrlsReachTheOpenerAsOneArgumentUnread) {
    // A shell reading this text would split it at the space, end the command at the semicolon and
    // run the touch; it has to arrive character for character instead.
    const std::string url = "https://example.org/a b;$(touch /tmp/pxmtest-pwned)&x='1'";
    const auto lines = posts_of([&] { send("launch_browser", {S(url.c_str())}); });
    EXPECT_TRUE(lines.empty()) << ::testing::PrintToString(lines);
    // The leading 1 is the argument count, so the URL came through whole.
    EXPECT_EQ(opened(), "1\n" + url + "\n");
    EXPECT_NE(access("/tmp/pxmtest-pwned", F_OK), 0);
}

TEST_F(Browser, OtherTextsAreRefused) {
    for (const char *text : {"ftp://example.org/f", "/etc/passwd", "javascript:alert(1)", "-h", ""}) {
        // A refusal is posted while the message is being handled, so unlike a failing opener it
        // needs no waiting.
        const auto lines = posts_of([&] { send("launch_browser", {S(text)}); });
        EXPECT_EQ(lines, std::vector<std::string>{"Pixmo could not launch URL. err = 22"}) << text;
    }
    EXPECT_EQ(access(out_.c_str(), F_OK), -1) << "the opener ran";
}

TEST_F(Browser, AnOpenerThatFailsIsReported) {
    // The opener inherits the environment, so its script will exit with 4.
    setenv("PXMTEST_OPENER_EXIT", "4", 1);
    // Old console lines are cleared first, so the search below can't match a line from an earlier
    // test.
    rux::console_pending_clear();
    // The capital scheme also shows that "file" is recognised whatever its case.
    send("launch_browser", {S("FILE:///tmp/none.html")});
    EXPECT_FALSE(opened().empty());
    bool reported = false;
    // The script writes its file before it exits, so the failure may be posted some time after
    // opened() returns; this waits up to two more seconds.
    for (int i = 0; i < 200 && !reported; ++i) {
        for (const rux::PendingPost &p : rux::console_pending())
            reported = reported || p.text == "Pixmo could not launch URL. err = 4";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(reported);
}

// A calculation that holds the global task keeps it while "parallelthreads" replaces it.
TEST_F(Kernel, ChangingTheWorkerCountLeavesATaskInUseAlone) {
    send("parallelthreads", {num(2)});
    pxm::ParallelTaskRef running = pxm::parallel_global_acquire();
    ASSERT_EQ(running->workercount, 2);
    const long alive = pxm::parallel_tasks_alive();
    // Sent from another thread and joined while this one still holds the task: if the message
    // waited for the holder, the join would not return.
    std::thread([] { send("parallelthreads", {num(3)}); }).join();
    EXPECT_EQ(running->workercount, 2);
    // The count hasn't moved: the held task is still alive, and its successor is not made until
    // the next acquire.
    EXPECT_EQ(pxm::parallel_tasks_alive(), alive);
    pxm::ParallelTaskRef next = pxm::parallel_global_acquire();
    EXPECT_NE(next.get(), running.get());
    EXPECT_EQ(next->workercount, 3);
    // Dropping the last reference frees the old task, so with the new one alive the count is back
    // where it started.
    running.reset();
    EXPECT_EQ(pxm::parallel_tasks_alive(), alive);  // the old one went, the new one came
    // 0 asks for one worker per processor up to 8: a machine with 4 gets 4, one with 12 gets 8.
    send("parallelthreads", {num(0)});
    next.reset();
    EXPECT_EQ(pxm::parallel_global_acquire()->workercount, std::min(pxm::parallel_processorcount(), 8));
}

TEST_F(Kernel, UndocumentedMessagesAreMarked) {
    t_class *c = object_class(pxm::kernel_object());
    for (const char *name : {"memdebug", "glreadback", "javainit", "endprobe", "nosplash", "paralleldebug"}) {
        // Fetches the object that describes the method, since the mark is an attribute of the
        // method and not of the class.
        t_object *method = class_getmethod_object(c, gensym(name));
        ASSERT_NE(method, nullptr) << name;
        EXPECT_EQ(object_attr_getlong(method, gensym("undocumented")), 1) << name;
    }
    for (const char *name : {"parallel", "about", "spigot_cache"}) {
        t_object *method = class_getmethod_object(c, gensym(name));
        ASSERT_NE(method, nullptr) << name;
        // Documented messages lack the attribute altogether, so the lookup gives null and not a
        // stored 0.
        EXPECT_EQ(object_attr_get(method, gensym("undocumented")), nullptr) << name;
    }
}

TEST_F(Kernel, TheBridgeMethodsAreTheLibrarysFunctions) {
    // Fills in the bridge's function pointers and has to succeed before they are compared below.
    ASSERT_EQ(pixmo_bridge_resolve(), 1);
    const rux::PixmoBridge &b = rux::pixmo_bridge();
    // Compares addresses, so a wrapper that behaved the same would fail: callers through the
    // bridge must reach the library's own function.
    EXPECT_EQ(b.object_method, reinterpret_cast<t_method>(pxm_object_method));
    EXPECT_EQ(b.object_getmethod, reinterpret_cast<t_method>(pxm_object_getmethod));
    EXPECT_EQ(b.object_findregistered, reinterpret_cast<t_method>(pxm_object_findregistered));
    // Not callable by message.
    const auto lines = posts_of([] { send("exp_pxm_object_method", {}); });
    // Some complaint must appear, but its wording is left open.
    EXPECT_FALSE(lines.empty());
}

}  // namespace
