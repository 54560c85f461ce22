// The documentation window: the index of the documentation folders, reusing the window for the
// next page, the related pages, the page's patch and online version, the style rectangles, and
// the search field's text reaching the search.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rux.h"
#include "docs_folder.h"
#include "platform/plat_file.h"
#include "platform/plat_shell.h"
#include "searchentry_class.h"
#include "sqlite_class.h"
#include "system/preferences/preferences.h"
#include "tools/docwindow/docindex.h"
#include "tools/docwindow/docsearch.h"
#include "tools/docwindow/docwindow.h"
#include "view/web/web_engine.h"
#include "web/scripted_engine.h"

namespace fs = std::filesystem;

namespace {

using rux::t_docwindow;

using docstest::write;

// The patch name is the first three characters of the title plus "patch.ruxpat": "Lesson 2: a"
// names "Lespatch.ruxpat", which the table of addresses below expects. Both lessons therefore name
// the same patch. The extra text goes into the chapter tag as it stands, so it must bring its own
// leading space.
std::string chapter(const std::string &title, const std::string &extra = "") {
    return "<?xml version='1.0'?>\n<chapter name=\"" + title + "\"" + extra + ">\n<openfile name=\"" + title.substr(0, 3) +
           "patch.ruxpat\"/>\n<p>Text.</p></chapter>\n";
}

// Each argument is sent as a symbol, so this helper suits only messages whose arguments are names
// or addresses.
void control(const char *message, const std::vector<std::string> &args) {
    std::vector<t_atom> av(args.size());
    for (size_t i = 0; i < args.size(); ++i) atom_setsym(&av[i], gensym(args[i].c_str()));
    object_method_typed(rux::rux_control(), gensym(message), static_cast<long>(av.size()), av.data(), nullptr);
}

std::string url_of(t_docwindow *x) {
    t_symbol *url = x && x->web ? object_attr_getsym(x->web, gensym("url")) : nullptr;
    return url ? url->name : "<none>";
}

// Frees the patcher and leaves the window object to go with it, so x must not be used after this
// call.
void close(t_docwindow *x) {
    if (x && x->patcher) object_free(x->patcher);
}

// Each test gets its own documentation folder on disk, an index built from it and a search path
// entry leading to it. Tests then open windows by page name, through the control object or
// open_beside, and read the result from the window's web view.
class DocWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Pages load in an engine that only records what it is asked.
        rux::webengine_setmaker(webtest::make_scripted);
        // The class must be registered before open_beside can make a window by the class name.
        rux::docwindow_initclass();
        root = plat::private_temp_folder("rux-docwindow");
        // A fatal failure here ends SetUp and skips the test body, but TearDown still runs.
        ASSERT_FALSE(root.empty());
        docs = fs::path(root) / "docs";
        // Lesson 10 is written before lesson 2, and its file name also comes first alphabetically,
        // so a right order in the index can only come from comparing the numbers in the titles.
        write(docs / "tutorials/rux-tut/lesson10.ruxtut.xml", chapter("Lesson 10: b"));
        write(docs / "tutorials/rux-tut/lesson2.ruxtut.xml", chapter("Lesson 2: a"));
        write(docs / "tutorials/rux-tut/appendix.ruxtut.xml", chapter("Appendix"));
        // This page and the next differ in the attribute's value: "1" hides a page, while "0"
        // leaves it in the index, so the mere presence of the attribute must not decide.
        write(docs / "tutorials/rux-tut/secret.ruxtut.xml", chapter("Secret", " private=\"1\""));
        write(docs / "tutorials/rux-tut/open.ruxtut.xml", chapter("Open", " private=\"0\""));
        write(docs / "refpages/rux-ref/foo.ruxref.xml", "<kq4object name=\"foo\"><p>Foo.</p></kq4object>");
        // The title holds an escaped ampersand, to show that the index stores decoded text.
        write(docs / "refpages/rux-ref/bar.ruxref.xml", "<kq4object name=\"bar &amp; co\"><p>Bar.</p></kq4object>");
        write(docs / "vignettes/core/intro.ruxvig.xml", "<vignette name=\"Intro\"><p>Tempo.</p></vignette>");
        // The index reads the page files, so it is built after they have been written.
        rux::docindex_build(docs.string());
        // With the folder on the search path, "showdoc" finds a page by its bare file name. The
        // path number is kept so that TearDown can remove the entry again.
        ASSERT_TRUE(docstest::add_to_searchpath(docs, &docspath));
    }
    void TearDown() override {
        while (t_docwindow *x = rux::docwindow_current()) close(x);
        // Windows opened beside never become the current one, so the loop above does not reach
        // them. They go before the pages and the engine maker are taken away.
        for (t_docwindow *x : others) close(x);
        path_removepath(docspath);
        rux::docindex_build("");
        plat::folder_remove_all(root);
        rux::webengine_setmaker(nullptr);
    }
    // A window as "opendoc" makes it, kept to be closed at the end.
    t_docwindow *open_beside(const char *page, const char *style) {
        // The arguments are the page, the style and the number 1. TearDown closes the window
        // returned here, so a test must not close it itself, or it would be freed twice.
        t_atom av[3];
        atom_setsym(av, gensym(page));
        atom_setsym(av + 1, gensym(style));
        atom_setlong(av + 2, 1);
        auto *x = static_cast<t_docwindow *>(object_new_typed(gensym("nobox"), gensym("docwindow"), 3, av));
        // A failed creation is returned as null but not stored, which leaves the check to the
        // test.
        if (x) others.push_back(x);
        return x;
    }
    std::string fileurl(const char *relative) const { return "file://" + (docs / relative).string(); }

    std::string root;
    fs::path docs;
    short docspath = 0;
    // Windows made by open_beside, which nothing else in the fixture keeps track of.
    std::vector<t_docwindow *> others;
};

TEST_F(DocWindow, ShowdocReusesTheWindowAndOpendocOpensAnother) {
    control("showdoc", {"foo.ruxref.xml"});
    t_docwindow *first = rux::docwindow_current();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->patcher, nullptr);
    EXPECT_EQ(url_of(first), fileurl("refpages/rux-ref/foo.ruxref.xml"));
    t_symbol *title = object_attr_getsym(first->patcher, gensym("title"));
    EXPECT_STREQ(title ? title->name : "", "Documentation");

    control("showdoc", {"lesson2.ruxtut.xml"});
    // The same object must answer, with only its address changed: a second "showdoc" loads into
    // the open window instead of making another.
    EXPECT_EQ(rux::docwindow_current(), first);
    EXPECT_EQ(url_of(first), fileurl("tutorials/rux-tut/lesson2.ruxtut.xml"));

    t_docwindow *second = open_beside("intro.ruxvig.xml", "");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(rux::docwindow_current(), first) << "the window opened beside stays apart";
    EXPECT_EQ(url_of(second), fileurl("vignettes/core/intro.ruxvig.xml"));
    // Addresses are taken as they are; a page not found gives an empty address.
    control("showdoc", {"https://example.org/page.html"});
    EXPECT_EQ(url_of(first), "https://example.org/page.html");
    control("showdoc", {"missing.ruxvig.xml"});
    EXPECT_EQ(url_of(first), "");
}

TEST_F(DocWindow, IndexLeavesOutPrivatePagesAndSortsNumberedTitles) {
    // A list's key joins the last two folder names of its pages with a bar.
    const rux::t_doclist *tut = rux::docindex_find(gensym("tutorials|rux-tut"));
    ASSERT_NE(tut, nullptr);
    std::vector<std::string> titles;
    for (const rux::t_docpage &p : tut->pages) titles.emplace_back(p.title ? p.title->name : "<none>");
    // "Lesson 2" comes before "Lesson 10" because 2 is less than 10, though as plain text "1"
    // would sort before "2". "Secret" is left out and "Open" is kept.
    EXPECT_EQ(titles, (std::vector<std::string>{"Appendix", "Lesson 2: a", "Lesson 10: b", "Open"}));
    EXPECT_TRUE(tut->haspatch);
    const rux::t_doclist *ref = rux::docindex_find(gensym("refpages|rux-ref"));
    ASSERT_NE(ref, nullptr);
    EXPECT_TRUE(ref->reference);
    // This page was written after foo but sorts before it, and "&amp;" has become "&".
    EXPECT_STREQ(ref->pages[0].title->name, "bar & co");
    // "intro" is a page, not a folder; its list is stored under "vignettes|core".
    EXPECT_EQ(rux::docindex_find(gensym("vignettes|intro")), nullptr) << "a missing folder stores nothing";

    // The related-pages menu lists the same titles; choosing one shows its page.
    control("showdoc", {"lesson10.ruxtut.xml"});
    t_docwindow *x = rux::docwindow_current();
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(rux::docwindow_related(x), titles);
    // Entries are counted from 1: the second title is "Lesson 2: a". Counting from 0 would choose
    // "Lesson 10: b", the page already shown.
    rux::docwindow_related_choose(x, 2);
    EXPECT_EQ(url_of(x), fileurl("tutorials/rux-tut/lesson2.ruxtut.xml"));
    // The list has four entries, so 9 is out of range and the page stays as it was.
    rux::docwindow_related_choose(x, 9);
    EXPECT_EQ(url_of(x), fileurl("tutorials/rux-tut/lesson2.ruxtut.xml"));
}

// A page without a title sorts before a titled one. Numbers count as numbers when a space parts
// them from the same leading word; "x10" and "x2" have no space and compare as text, so "x10"
// comes first. The accented title begins with byte 0xC3, which sorts after "z".
TEST(DocIndex, PageOrder) {
    const struct {
        const char *a, *b;
        bool before;
    } cases[] = {
        {nullptr, "A", true},        {"A", nullptr, false},         {"Lesson 2: a", "Lesson 10: b", true},
        {"Lesson 10: b", "Lesson 2: a", false}, {"Appendix", "Lesson 2: a", true}, {"Part 10: x", "Lesson 2: a", false},
        {"Lesson 2: a", "Lesson 2: b", true},   {"\xc3\xa9t\xc3\xa9", "zoo", false}, {"x10: a", "x2: b", true},
    };
    for (const auto &c : cases) {
        // The names stay the same throughout the table, so the titles alone make the difference
        // between cases.
        const rux::t_docpage a{gensym("a"), c.a ? gensym(c.a) : nullptr, nullptr};
        const rux::t_docpage b{gensym("b"), c.b ? gensym(c.b) : nullptr, nullptr};
        EXPECT_EQ(rux::docindex_before(a, b), c.before) << (c.a ? c.a : "null") << " / " << (c.b ? c.b : "null");
    }
}

// The first ">" ends the search, so attributes after it do not count. A value whose closing quote
// is missing gives no title instead of a partial one, and a private value of "2" hides the page
// just as "1" does.
TEST(DocIndex, HeaderReadsTheTitleOnlyInsideTheFirstTag) {
    const struct {
        const char *text;
        const char *title;
        bool isprivate;
    } cases[] = {
        {"<chapter name=\"A &quot;B&quot; &lt;C&gt;\">", "A \"B\" <C>", false},
        {"<chapter id=\"1\"> name=\"Outside\"", nullptr, false},
        {"<chapter name=\"Cut", nullptr, false},
        {"<chapter name=", nullptr, false},
        {"<chapter", nullptr, false},
        {"<chapter private=\"2\" name=\"P\">", "P", true},
        {"<chapter name=\"P\"> private=\"1\"", "P", false},
        {"no element here", nullptr, false},
    };
    for (const auto &c : cases) {
        const rux::t_docheader h = rux::docindex_readheader(c.text, "chapter", "openfile");
        // Two null pointers compare equal here, but null and an empty string do not, so "no title"
        // must come back as null.
        EXPECT_STREQ(h.title ? h.title->name : nullptr, c.title) << c.text;
        EXPECT_EQ(h.isprivate, c.isprivate) << c.text;
    }
}

TEST_F(DocWindow, KeysPatchesAndOnlinePagesOfAddresses) {
    // The key needs two folders above an .xml file, so "rux-ref/foo.ruxref.xml" has none. A
    // reference page's patch is derived from its name, while a tutorial's comes from its page in
    // the index. That lookup goes by folder and file name: "/a/docs" is not the fixture's folder,
    // yet lesson2 is found.
    const struct {
        const char *url;
        const char *key;
        const char *patch;
    } cases[] = {
        {"file:///a/docs/refpages/rux-ref/foo.ruxref.xml", "refpages|rux-ref", "foo.ruxhelp"},
        {"file:///a/docs/refpages/rux-ref/foo.xml", "refpages|rux-ref", nullptr},
        {"file:///a/docs/tutorials/rux-tut/lesson2.ruxtut.xml", "tutorials|rux-tut", "Lespatch.ruxpat"},
        {"file:///a/docs/tutorials/rux-tut/nosuch.ruxtut.xml", "tutorials|rux-tut", nullptr},
        {"file:///a/docs/vignettes/core/intro.ruxvig.xml", "vignettes|core", nullptr},
        {"rux-ref/foo.ruxref.xml", nullptr, nullptr},
        {"/foo.ruxref.xml", nullptr, nullptr},
        {"foo.ruxref.xml", nullptr, nullptr},
        {"file:///a/docs/refpages/rux-ref/foo.html", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const auto &c : cases) {
        t_symbol *key = rux::docindex_key(c.url);
        EXPECT_STREQ(key ? key->name : nullptr, c.key) << c.url;
        t_symbol *patch = rux::docindex_patch(c.url);
        EXPECT_STREQ(patch ? patch->name : nullptr, c.patch) << c.url;
    }
    // The folder "mydocs" also ends in "docs" but must not be taken for the documentation folder.
    // What follows the real one is kept, and ".ruxref.xml" becomes ".html".
    EXPECT_EQ(rux::docindex_onlineurl("file:///home/mydocs/docs/refpages/rux-ref/foo.ruxref.xml"),
              "https://docs.orvane.example/rux/refpages/rux-ref/foo.html");
    // An address that is not a local file has no online counterpart, even with "/docs/" in it.
    EXPECT_EQ(rux::docindex_onlineurl("https://example.org/docs/a.xml"), "");

    // The window's commands: the patch of a reference page, the online page through the browser.
    std::vector<std::string> opened;
    // The launcher records addresses instead of starting a browser. It holds a reference to a
    // local vector, so it has to be reset before the test returns.
    plat::shell_setlauncher([&opened](const char *url, void (*)(int)) {
        opened.push_back(url);
        return 0;
    });
    control("showdoc", {"foo.ruxref.xml"});
    t_docwindow *x = rux::docwindow_current();
    ASSERT_NE(x, nullptr);
    t_symbol *patch = rux::docwindow_patch(x);
    EXPECT_STREQ(patch ? patch->name : "", "foo.ruxhelp");
    long result = 0;
    // A non-null return means that the command is available, and the long receives its state. Only
    // this call's state is checked; the two after it are judged by the return value.
    EXPECT_NE(object_method(x, gensym("updatecommand"), gensym("browser_web"), &result), nullptr);
    EXPECT_EQ(result, 1);
    EXPECT_NE(object_method(x, gensym("updatecommand"), gensym("browser_patch"), &result), nullptr);
    EXPECT_EQ(object_method(x, gensym("updatecommand"), gensym("browser_fwd"), &result), nullptr);
    t_atom rv;
    object_method_typed(x, gensym("browser_web"), 0, nullptr, &rv);
    plat::shell_setlauncher(nullptr);
    // Exactly one entry: showing the local page did not go through the launcher.
    EXPECT_EQ(opened, std::vector<std::string>{"https://docs.orvane.example/rux/refpages/rux-ref/foo.html"});
}

TEST_F(DocWindow, ClosingStoresTheViewRectangleAsTheStylesPreference) {
    t_docwindow *beside = open_beside("lesson2.ruxtut.xml", "tutorial");
    ASSERT_NE(beside, nullptr);
    EXPECT_EQ(rux::docwindow_current(), nullptr) << "a window opened beside is not reused";
    control("showdoc", {"lesson2.ruxtut.xml", "tutorial"});
    t_docwindow *x = rux::docwindow_current();
    ASSERT_NE(x, nullptr);
    for (t_docwindow *w : {beside, x}) {
        const double want[4] = {600, 100, 300, 500};
        for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(w->rect[i], want[i]);
    }
    const double want[4] = {600, 100, 300, 500};
    // The patcher is given the style's rectangle too, as its default one.
    double defrect[4] = {};
    ASSERT_EQ(object_attr_getdouble_array(x->patcher, gensym("defrect"), 4, defrect), 4);
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(defrect[i], want[i]);

    // Reused as a document window, then closed: the document rectangle is the view's.
    control("showdoc", {"foo.ruxref.xml"});
    // The last "showdoc" named no style, and the reused window turned from a tutorial into a
    // document window. Closing it therefore writes the document preference, not the tutorial one.
    ASSERT_NE(x->view, nullptr);
    const double moved[4] = {120, 130, 440, 330};
    object_attr_setdouble_array(x->view, gensym("rect"), 4, moved);
    double seen[4] = {};
    // The rectangle is read back because the view need not take exactly the one it was given; what
    // it reports is what must be stored.
    ASSERT_EQ(object_attr_getdouble_array(x->view, gensym("rect"), 4, seen), 4);
    close(x);
    EXPECT_EQ(rux::docwindow_current(), nullptr);
    long ac = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(preferences_getatoms("docwindow_docrect", &ac, &av), 0);
    ASSERT_EQ(ac, 4);
    // The values are stored in single precision, so the view's doubles are narrowed before they
    // are compared.
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(atom_getfloat(av + i), static_cast<float>(seen[i]));
    // The preference call allocates the atoms, and the caller frees them.
    sysmem_freeptr(av);
    // The style held in memory changes along with the stored preference.
    const rux::t_docstyle *doc = rux::docstyle_find(gensym("document"));
    ASSERT_NE(doc, nullptr);
    EXPECT_DOUBLE_EQ(doc->rect[2], static_cast<float>(seen[2]));
}

TEST_F(DocWindow, TheBoxesFollowTheViewAndTheSearchFieldRunsTheSearch) {
    ruxsearchentry::initclass();
    // The search database is put under the temporary root, so TearDown deletes it with the pages.
    ruxsqlite::setsource(docs.string(), (fs::path(root) / "docs.db").string());
    ruxsqlite::initclasses();
    control("showdoc", {"foo.ruxref.xml"});
    t_docwindow *x = rux::docwindow_current();
    ASSERT_NE(x, nullptr);
    ASSERT_NE(x->view, nullptr);
    ASSERT_NE(x->search, nullptr);
    t_symbol *hint = object_attr_getsym(x->search, gensym("emptytext"));
    EXPECT_STREQ(hint ? hint->name : "", "Search Documentation");

    const double r[4] = {50, 60, 640, 480};
    object_attr_setdouble_array(x->view, gensym("rect"), 4, r);
    double seen[4] = {}, web[4] = {}, search[4] = {};
    ASSERT_EQ(object_attr_getdouble_array(x->view, gensym("rect"), 4, seen), 4);
    ASSERT_EQ(object_attr_getdouble_array(x->web, gensym("patching_rect"), 4, web), 4);
    ASSERT_EQ(object_attr_getdouble_array(x->search, gensym("patching_rect"), 4, search), 4);
    // The search field takes a strip 24 high at the top and the web view the rest: a view 480 high
    // leaves 456 for the page. The sizes come from the rectangle read back, not from the one asked
    // for.
    const double want_web[4] = {0, 24, seen[2], seen[3] - 24}, want_search[4] = {0, 0, seen[2], 24};
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(web[i], want_web[i]) << i;
    // The one-line field keeps the height of its font's line.
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(search[i], want_search[i]) << i;
    EXPECT_GT(search[3], 0);
    EXPECT_LE(search[3], want_search[3]);

    // Return in the search field: the results page shows in the web view.
    const long before = rux::docsearch_count();
    object_method(x->search, gensym("searchtext"), gensym("Bar"));
    // The count runs on across searches in the process, so it is compared with its value before
    // this one.
    EXPECT_EQ(rux::docsearch_count(), before + 1);
    const std::string url = url_of(x);
    EXPECT_EQ(url.rfind("file://", 0), 0u) << url;
    // The results page carries the number of its search: with a count of 0 before, the file is
    // "searchresults1.html".
    EXPECT_NE(url.find("/searchresults" + std::to_string(before + 1) + ".html"), std::string::npos) << url;
    // Equal texts share one symbol, so comparing the pointers compares the addresses.
    EXPECT_EQ(x->url, gensym(url.c_str()));
    // An empty text searches nothing.
    object_method(x->search, gensym("searchtext"), gensym(""));
    EXPECT_EQ(rux::docsearch_count(), before + 1);
    // Lets go of the source before TearDown removes the folder it lies in.
    ruxsqlite::setsource("", "");
}

}  // namespace
