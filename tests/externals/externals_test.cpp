// Externals as the program loads them: a patcher's object boxes name classes that live in
// ".vqe" libraries beside it. Only the exported interface is used, as a plug-in host would.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "rux.h"
#include "rux_loader.h"
#include "rux_main.h"
#include "common/shared_runtime_main.h"
#include "common/stdout_capture.h"

namespace {

// A private folder holding links to the test externals and the patchers of one test.
class Folder {
public:
    Folder() {
        char name[] = "/tmp/rux-externals-XXXXXX";
        if (mkdtemp(name)) root_ = name;
        for (const char *f : {"multi.vqe", "abc.vqe", "nomain.vqe", "broken.vqe"})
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
            boxes += std::string(i ? "," : "") + "{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"obj-" + std::to_string(i + 1) +
                     "\",\"text\":\"" + texts[i] + "\",\"patching_rect\":[10,10,60,20]}}";
        std::ofstream(root_ + "/" + file) << "{\"patcher\":{\"fileversion\":1,\"boxes\":[" << boxes << "]}}";
        short path = 0;
        char name[MAX_FILENAME_CHARS];
        if (path_frompathname((root_ + "/" + file).c_str(), &path, name) != 0) return nullptr;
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

}  // namespace

int main(int argc, char **argv) { return ruxtest::run_on_shared_runtime(argc, argv); }
