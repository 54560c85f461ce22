// Externals as the program loads them: a patcher's object boxes name classes that live in
// ".vqe" libraries beside it. Only the exported interface is used, as a plug-in host would.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "rux.h"
#include "rux_loader.h"
#include "rux_main.h"
#include "common/patcher_probe.h"
#include "common/shared_runtime_main.h"
#include "common/stdout_capture.h"

namespace {

// A private folder holding links to the test externals and the patchers of one test.
class Folder {
public:
    Folder() {
        char name[] = "/tmp/rux-externals-XXXXXX";
        if (mkdtemp(name)) root_ = name;
        for (const char *f : {"multi.vqe", "abc.vqe", "nomain.vqe", "broken.vqe", "docwatch.vqe"})
            if (symlink((std::string(RUX_TEST_EXTERNALS) + "/" + f).c_str(), (root_ + "/" + f).c_str()) != 0)
                ADD_FAILURE() << "cannot link " << f;
    }
    ~Folder() {
        if (!root_.empty() && std::system(("rm -rf '" + root_ + "'").c_str()) != 0) ADD_FAILURE();
    }
    // Writes a patcher of object boxes with the given texts and loads it; the patcher or null.
    void *load(const std::string &file, const std::vector<std::string> &texts) {
        std::string boxes;
        for (size_t i = 0; i < texts.size(); ++i)
            boxes += std::string(i ? "," : "") + ruxtest::newobj_json("obj-" + std::to_string(i + 1), texts[i]);
        return load_text(file, ruxtest::patcher_json(boxes));
    }
    // Writes the text as the file; its full name.
    std::string write(const std::string &file, const std::string &text) {
        std::ofstream(root_ + "/" + file) << text;
        return root_ + "/" + file;
    }
    void *load_text(const std::string &file, const std::string &text) {
        short path = 0;
        char name[MAX_FILENAME_CHARS];
        if (path_frompathname(write(file, text).c_str(), &path, name) != 0) return nullptr;
        return fileload(name, path);
    }

private:
    std::string root_;
};

long count_of(const std::string &text, const std::string &line) {
    long n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
}

void objectfile(const char *object, const char *file) {
    t_atom av[2];
    atom_setsym(av, gensym(object));
    atom_setsym(av + 1, gensym(file));
    typedmess(static_cast<t_object *>(gensym("rux")->thing), gensym("objectfile"), 2, av);
}

TEST(Externals, OneLibraryOfSeveralClassesIsLoadedOnceThroughTheNameTable) {
    Folder folder;
    objectfile("a", "multi");
    objectfile("b", "multi");
    void *first = nullptr, *second = nullptr;
    const std::string out = ruxtest::stdout_of([&] {
        first = folder.load("first.ruxpat", {"b"});
        second = folder.load("second.ruxpat", {"a"});
    });
    EXPECT_EQ(count_of(out, "multi loaded"), 1) << out;
    EXPECT_EQ(count_of(out, "No such object"), 0) << out;
    EXPECT_EQ(count_of(out, "no such object"), 0) << out;
    EXPECT_EQ(auxtable_checksym(gensym("a")), gensym("a"));
    EXPECT_EQ(auxtable_checksym(gensym("b")), gensym("b"));
    if (first) freeobject(first);
    if (second) freeobject(second);
}

TEST(Externals, AFileNamedOtherwiseThanItsClassBecomesAnotherNameOfIt) {
    Folder folder;
    void *p = nullptr;
    const std::string out = ruxtest::stdout_of([&] { p = folder.load("abc.ruxpat", {"abc", "abc"}); });
    EXPECT_EQ(count_of(out, "abc loaded"), 1) << out;
    EXPECT_EQ(auxtable_checksym(gensym("xyz")), gensym("xyz"));
    t_class *other = class_findbyname(gensym("box"), gensym("abc"));
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(other->flags & CLASS_FLAG_ALIAS) << "abc names the class xyz";
    if (p) freeobject(p);
}

TEST(Externals, ABrokenLibraryIsReportedOncePerEventAndTriedAgainLater) {
    Folder folder;
    const std::vector<std::string> twenty(20, "broken");
    void *p = nullptr, *q = nullptr;
    std::string out = ruxtest::stdout_of([&] { p = folder.load("twenty.ruxpat", twenty); });
    EXPECT_EQ(count_of(out, "Error 8 loading external broken"), 1) << out;
    // The failure is forgotten when the main thread's queue next runs.
    milf_idle();
    out = ruxtest::stdout_of([&] { q = folder.load("again.ruxpat", twenty); });
    EXPECT_EQ(count_of(out, "Error 8 loading external broken"), 1) << out;
    if (p) freeobject(p);
    if (q) freeobject(q);
}

TEST(Externals, ALibraryWithoutMainIsReportedAndNotTriedAgainInTheSameEvent) {
    Folder folder;
    void *p = nullptr;
    const std::string out = ruxtest::stdout_of([&] { p = folder.load("nomain.ruxpat", {"nomain", "nomain"}); });
    EXPECT_EQ(count_of(out, "invalid external nomain, undefined main"), 1) << out;
    if (p) freeobject(p);
}

void send_control(const char *message, const std::vector<t_atom> &args) {
    typedmess(static_cast<t_object *>(gensym("rux")->thing), gensym(message), static_cast<long>(args.size()),
              const_cast<t_atom *>(args.data()));
}

t_atom sym_atom(const std::string &s) {
    t_atom a;
    atom_setsym(&a, gensym(s.c_str()));
    return a;
}

// Sends the message to the objects that receive the name, as "; name message" does.
void send_to(const std::string &name, const char *message, const std::vector<t_atom> &args = {}) {
    if (auto *thing = static_cast<t_object *>(gensym(name.c_str())->thing))
        typedmess(thing, gensym(message), static_cast<long>(args.size()), const_cast<t_atom *>(args.data()));
}

// Runs the main loop's ticks until the condition holds (30 s at most: a hang, not slowness).
bool tick_until(const std::function<bool()> &done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        milf_idle();
    }
    return true;
}

// Plug-ins that watch a document opened by "openfile" as plug-ins do (each registers the patcher
// under a unique name of its own, then attaches to it) leave the name alone: the name still
// closes the document, and however the document goes, the name is let go with it, its
// [freebang] fires once and each plug-in hears "free" once, then; nothing while it lives. Each
// registration under a plug-in's name told the patcher's clients "free" and let the name go while
// the document lived on: "closefile" said that nothing was bound and the document kept running
// under no name.
TEST(Externals, APluginWatchingADocumentOpenedUnderANameHearsItsEndOnceAndLeavesTheNameBound) {
    Folder folder;
    // [r DOCWATCH] -> [docwatch a] and [docwatch b]: the one that watches first hears the other
    // take the patcher under a name of its own.
    void *host = folder.load_text(
        "host.ruxpat",
        ruxtest::patcher_json(ruxtest::newobj_json("r", "r DOCWATCH") + "," + ruxtest::newobj_json("a", "docwatch a", 10, 40) +
                                  "," + ruxtest::newobj_json("b", "docwatch b", 100, 40),
                              ruxtest::line_json("r", 0, "b", 0) + "," + ruxtest::line_json("r", 0, "a", 0)));
    ASSERT_NE(host, nullptr);
    struct Way {
        const char *what;
        std::function<void(const std::string &tag, void *patcher)> go;
    };
    const Way ways[] = {
        {"closefile", [](const std::string &tag, void *) { send_control("closefile", {sym_atom(tag)}); }},
        {"[thispatcher] dispose", [](const std::string &tag, void *) { send_to(tag + "_dispose", "dispose"); }},
        // As its window's close, or a quit, frees it.
        {"freed by its owner", [](const std::string &, void *patcher) { object_free(patcher); }},
    };
    int k = 0;
    for (const Way &way : ways) {
        SCOPED_TRACE(way.what);
        const std::string tag = "extdoc" + std::to_string(++k);
        using ruxtest::line_json;
        using ruxtest::newobj_json;
        const std::string doc = folder.write(
            tag + ".ruxpat",
            ruxtest::patcher_json(newobj_json("ping", "r " + tag + "_ping") + "," + newobj_json("pinged", "print " + tag + "_pinged", 10, 40) +
                                      "," + newobj_json("fb", "freebang", 100) + "," +
                                      newobj_json("freed", "print " + tag + "_freed", 100, 40) + "," +
                                      newobj_json("go", "r " + tag + "_dispose", 200) + "," +
                                      newobj_json("this", "thispatcher", 200, 40),
                                  line_json("ping", 0, "pinged", 0) + "," + line_json("fb", 0, "freed", 0) + "," +
                                      line_json("go", 0, "this", 0)));
        t_symbol *name = gensym(tag.c_str());
        void *patcher = nullptr;
        std::string out = ruxtest::stdout_of([&] {
            send_control("openfile", {sym_atom(tag), sym_atom(doc)});
            patcher = name->thing;
            send_to("DOCWATCH", "watch", {sym_atom(tag)});
            send_to(tag + "_ping", "bang");
        });
        ASSERT_NE(patcher, nullptr) << out;
        EXPECT_EQ(name->thing, patcher) << "the name stays bound";
        EXPECT_EQ(count_of(out, tag + "_pinged: bang"), 1) << out;
        EXPECT_EQ(count_of(out, ": free"), 0) << "the document lives\n" << out;

        bool gone = false;
        out = ruxtest::stdout_of([&] {
            way.go(tag, patcher);
            gone = tick_until([&] { return !rux_object_isalive(patcher); });
        });
        EXPECT_TRUE(gone) << "the document goes\n" << out;
        EXPECT_EQ(count_of(out, "no patcher associated"), 0) << out;
        EXPECT_EQ(count_of(out, tag + "_freed: bang"), 1) << out;
        EXPECT_EQ(count_of(out, "docwatch a: free"), 1) << out;
        EXPECT_EQ(count_of(out, "docwatch b: free"), 1) << out;
        EXPECT_EQ(name->thing, nullptr);

        out = ruxtest::stdout_of([&] {
            send_to(tag + "_ping", "bang");
            send_control("openfile", {sym_atom(tag), sym_atom(doc)});
        });
        EXPECT_EQ(count_of(out, tag + "_pinged: bang"), 0) << "nothing of the document runs\n" << out;
        EXPECT_EQ(count_of(out, "symbol in use"), 0) << out;
        ASSERT_NE(name->thing, nullptr) << "the name opens the file again";
        send_control("closefile", {sym_atom(tag)});
        EXPECT_EQ(name->thing, nullptr);
    }
    freeobject(host);
}

}  // namespace

int main(int argc, char **argv) { return ruxtest::run_on_shared_runtime(argc, argv); }
