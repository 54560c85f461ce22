// The documentation search: the database made from a documentation folder, the four queries
// with the text bound, the results page and its excerpts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "rux.h"
#include "docs_folder.h"
#include "docdb.h"
#include "platform/plat_file.h"
#include "sqlite_class.h"
#include "system/paths/path.h"
#include "tools/docwindow/docsearch.h"

namespace fs = std::filesystem;

namespace {

std::string read(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

using docstest::write;

// Both arguments go into the XML as they are, so callers must escape them: "&lt;tempo&gt;" ends up
// as text in the page, while a plain "<b>" is markup. The name also stands inside a quoted
// attribute.
std::string refpage(const std::string &name, const std::string &body) {
    return "<?xml version='1.0'?>\n<kq4object name=\"" + name + "\" category=\"x\">\n<description>" + body +
           "</description>\n</kq4object>\n";
}

// A documentation folder of the test's own on the search path, with its database.
class DocSearch : public ::testing::Test {
protected:
    // Order matters here: the files are written before the folder joins the search path, because
    // files made later are not noticed without a rescan. The source folder and the database file
    // are named before any search can run.
    void SetUp() override {
        root = plat::private_temp_folder("rux-docsearch");
        // An empty root would make docs the relative path "docs", and the pages would be written
        // into the working directory.
        ASSERT_FALSE(root.empty());
        docs = fs::path(root) / "docs";
        // The expected totals rest on these six files. "tempo" is found in two reference pages,
        // one vignette and two help patchers, and not in the tutorial, which makes 5.
        write(docs / "refpages/rux-ref/metro.ruxref.xml",
              refpage("metro", "Outputs a bang at a regular interval. The &lt;tempo&gt; sets the speed."));
        write(docs / "refpages/rux-ref/quote.ruxref.xml", refpage("quote", "Say \"hello\" to the tempo <b>keeper</b>."));
        write(docs / "vignettes/core/timing.ruxvig.xml",
              "<vignette name=\"Timing &amp; Tempo\"><p>Timing is everything: tempo rules.</p></vignette>");
        write(docs / "tutorials/rux-tut/ruxtut01.ruxtut.xml",
              "<chapter name=\"Tutorial 1: Hello\"><p>No matching word here.</p></chapter>");
        write(docs / "help/metro.ruxhelp",
              "{\"patcher\":{\"boxes\":[{\"box\":{\"ruxclass\":\"newobj\",\"text\":\"metro 500 @tempo 1\"}}]}}");
        write(docs / "help/gone.ruxhelp", "{\"patcher\":{\"boxes\":[{\"box\":{\"text\":\"tempo gone\"}}]}}");
        ruxsqlite::setsource(docs.string(), (fs::path(root) / "docs.db").string());
        ruxsqlite::initclasses();
        ASSERT_TRUE(docstest::add_to_searchpath(docs, &docspath));
    }
    // The search path entry goes first, so that it never points to a folder that has already been
    // deleted.
    void TearDown() override {
        path_removepath(docspath);
        ruxsqlite::setsource("", "");
        plat::folder_remove_all(root);
    }

    // The search path learns of files made after it was built.
    void rescan() {
        path_removepath(docspath);
        path_addpath(docspath, 1, -1);
    }
    // Returns the HTML of the results page and leaves its location in page for tests that look at
    // the file itself. When there is no page the answer is "<no page>", which holds none of the
    // texts the tests look for.
    std::string search(const char *text) {
        std::string url;
        if (!rux::docsearch_run(gensym(text), url)) return "<no page>";
        EXPECT_EQ(url.rfind("file://", 0), 0u);
        page = fs::path(url.substr(7));
        return read(page);
    }

    std::string root;
    fs::path docs, page;
    short docspath = 0;
};

size_t count(const std::string &text, const std::string &part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST_F(DocSearch, EachSearchWritesTheNextPageAndTheSupportFilesOnce) {
    // Other tests in the same process may have searched already, so the numbers are taken relative
    // to this count: three searches give before + 1 to before + 3. A text that differs only in
    // case still gets a page of its own.
    const long before = rux::docsearch_count();
    search("tempo");
    const fs::path first = page;
    search("Tempo");
    search("bang");
    EXPECT_EQ(rux::docsearch_count(), before + 3);
    EXPECT_EQ(page.filename().string(), "searchresults" + std::to_string(before + 3) + ".html");
    EXPECT_EQ(first.filename().string(), "searchresults" + std::to_string(before + 1) + ".html");
    EXPECT_EQ(page.parent_path().filename(), "results");
    EXPECT_TRUE(fs::exists(first));
}

// A run of its own: the first results page of a run brings the files its style sheets need from
// the support folder, later pages do not.
class DocSearchIsolated : public DocSearch {};

TEST_F(DocSearchIsolated, TheFirstPageOfARunCopiesTheSupportFilesOnce) {
    // The copying happens only for the first page of a process, so the test has no meaning if
    // anything has searched before it.
    ASSERT_EQ(rux::docsearch_count(), 0);
    const fs::path support = fs::path(root) / "support";
    // source is the place below the support folder, folder the place of the copy below "rux". Each
    // file contains its own source path, so reading a copy shows not only that it is there but
    // which file it came from.
    const struct {
        const char *source, *folder, *name;
    } files[] = {{"docs/_kq4_common.css", "", "_kq4_common.css"},
                 {"docs/_kq4_common.xml", "docwindow", "_kq4_common.xml"},
                 {"docs/_kq4_common.xsl", "docwindow", "_kq4_common.xsl"},
                 {"docs/_kq4_platform.xsl", "docwindow", "_kq4_platform.xsl"},
                 {"docs/vignettes/_kq4_vig_common.xsl", "docwindow/search", "_kq4_vig_common.xsl"},
                 {"docs/vignettes/core/_kq4_vig.xsl", "docwindow/search/results", "_kq4_vig.xsl"}};
    for (const auto &f : files) write(support / f.source, f.source);
    short id = 0;
    char leaf[MAX_FILENAME_CHARS] = "";
    ASSERT_EQ(path_frompathname(support.string().c_str(), &id, leaf), 0);
    // The support path is shared by the whole process, so it is put back at the end.
    const short saved = path_getsupportpath();
    rux::path_setsupportpath(id);
    search("tempo");
    // results -> search -> docwindow -> rux
    const fs::path top = page.parent_path().parent_path().parent_path().parent_path();
    EXPECT_EQ(top.filename(), "rux");
    for (const auto &f : files) EXPECT_EQ(read(top / f.folder / f.name), f.source) << f.name;
    // One copy is removed on purpose. If the second search copied the files again, it would
    // reappear.
    fs::remove(top / "_kq4_common.css");
    search("tempo");
    EXPECT_FALSE(fs::exists(top / "_kq4_common.css")) << "copied after the first page only";
    rux::path_setsupportpath(saved);
}

TEST_F(DocSearch, EmptySectionsHaveNoHeaderAndTheTotalCountsAllFour) {
    const std::string html = search("tempo");
    // The total adds up the four sections: 1 vignette, 2 reference pages, 0 tutorials and 2 help
    // patchers. The tutorials, having none, must not even show a heading, and a section with a
    // single hit says "result" in the singular.
    EXPECT_NE(html.find("\t\t 5 total search results\n"), std::string::npos) << html;
    EXPECT_NE(html.find("<div class='header2'>Vignettes (1 result)</div>"), std::string::npos);
    EXPECT_NE(html.find("<div class='header2'>Reference Pages (2 results)</div>"), std::string::npos);
    EXPECT_NE(html.find("<div class='header2'>Help Patchers (2 results)</div>"), std::string::npos);
    EXPECT_EQ(html.find("Tutorials ("), std::string::npos);
    EXPECT_NE(html.find("Timing &amp; Tempo</a>"), std::string::npos);
    EXPECT_NE(html.find("<a href=\"rux:openfilefront/metro.ruxhelp/metro.ruxhelp\">metro</a>"), std::string::npos);
    // The closing text is 27 characters long, so finding it at size - 27 means that nothing
    // follows it.
    EXPECT_EQ(html.rfind("</div></div></body></html>\n"), html.size() - 27);
}

TEST_F(DocSearch, AHelpRecordOfAMissingFileIsListedAPageRecordNot) {
    search("nothing at all");  // makes the database while every file is there
    // Both files already have records in the database, and removing them does not cause it to be
    // made again. The page must therefore deal with records whose files are gone.
    fs::remove(docs / "help/gone.ruxhelp");
    fs::remove(docs / "refpages/rux-ref/quote.ruxref.xml");
    const std::string html = search("tempo");
    EXPECT_NE(html.find("rux:openfilefront/gone.ruxhelp/gone.ruxhelp"), std::string::npos);
    // A help record is linked by its file name alone and is still listed. A reference page whose
    // file is missing is left out of the list, yet the heading keeps the count of the database.
    EXPECT_EQ(html.find("quote.ruxref.xml"), std::string::npos);
    EXPECT_NE(html.find("Reference Pages (2 results)"), std::string::npos) << "counted, not listed";
}

TEST_F(DocSearch, TextsAreBoundNotPutIntoTheStatement) {
    // The quotes are part of what is searched for: the quote page has the word in quotes, while
    // the tutorial's "Hello" has none, so only one result is left.
    EXPECT_NE(search("\"hello\"").find("\t\t 1 total search result\n"), std::string::npos);
    // The text begins with a quote and a bracket that would end a string in SQL. As a bound value
    // it is merely a text that occurs nowhere, and the search after it shows that the tables still
    // exist.
    const std::string html = search("'); DROP TABLE docs; --");
    EXPECT_NE(html.find("\t\t 0 total search results\n"), std::string::npos);
    EXPECT_NE(search("tempo").find("5 total search results"), std::string::npos) << "the tables are all there";
    // '%' and '_' stay wildcards of LIKE.
    EXPECT_NE(search("t_mpo").find("5 total search results"), std::string::npos);
}

TEST_F(DocSearch, AMarkupTextIsShownAsTextNeverAsMarkup) {
    write(docs / "refpages/rux-ref/evil.ruxref.xml",
          refpage("&lt;script&gt;alert(1)&lt;/script&gt;", "Uses &lt;script&gt;alert(1)&lt;/script&gt; as a name."));
    // This page was written after the folder joined the search path. Without the rescan it could
    // be counted but not listed, and there would be no title or excerpt to check.
    rescan();
    const std::string html = search("<script>");
    // The searched text must not appear raw anywhere in the page, neither in the title nor in the
    // excerpt. The highlighting is put round the escaped form of the text.
    EXPECT_EQ(html.find("<script>"), std::string::npos) << html;
    EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;</a>"), std::string::npos);
    EXPECT_NE(html.find("<strong>&lt;script&gt;</strong>"), std::string::npos);
}

TEST_F(DocSearch, TheDatabaseIsMadeAgainWhenAPageIsNewer) {
    search("tempo");
    const fs::path db = fs::path(root) / "docs.db";
    ASSERT_TRUE(fs::exists(db));
    write(docs / "refpages/rux-ref/late.ruxref.xml", refpage("late", "A late tempo page."));
    // The time is moved 5 seconds past the database's, because a page written right after it could
    // carry the same time and not count as newer. The new page brings the total from 5 to 6.
    fs::last_write_time(docs / "refpages/rux-ref/late.ruxref.xml", fs::last_write_time(db) + std::chrono::seconds(5));
    EXPECT_NE(search("tempo").find("6 total search results"), std::string::npos);
    for (const auto &entry : fs::directory_iterator(root))
        EXPECT_EQ(entry.path().string().find("docs.db."), std::string::npos) << "no half-made file is left";
}

TEST_F(DocSearch, APageEditedInPlaceIsSeenAndNothingElseMakesTheDatabaseAgain) {
    search("tempo");
    const fs::path db = fs::path(root) / "docs.db";
    // The write time shows whether the database was made again: a second search without any change
    // must leave it as it is.
    const auto made = fs::last_write_time(db);
    search("tempo");
    EXPECT_EQ(fs::last_write_time(db), made) << "nothing changed: the same database";
    // The page the database was just found fresh against is written over where it is.
    const fs::path metro = docs / "refpages/rux-ref/metro.ruxref.xml";
    write(metro, refpage("metro", "Now counting zebras."));
    // The later time marks the page as changed although no file was added. "zebras" occurs only in
    // the new text, so it can be found only in a database made after the edit.
    fs::last_write_time(metro, made + std::chrono::seconds(5));
    EXPECT_NE(search("zebras").find("\t\t 1 total search result\n"), std::string::npos);
}

TEST(DocSearchText, Excerpts) {
    const std::string long_text = "lower words " + std::string(200, 'x') + " end";
    const struct {
        std::string content, text, expected;
    } cases[] = {
        // No occurrence in the same case: from the start.
        {"abc Tempo def", "tempo", "abc Tempo def"},
        // Back to the capital before the text, within 50 characters.
        {"skip this. The tempo is set", "tempo", "The <strong>tempo</strong> is set"},
        {"one tempo and another tempo", "tempo", "<strong>tempo</strong> and another <strong>tempo</strong>"},
        // Without a capital the excerpt starts at the text.
        // A text inside the tag word ends, each occurrence wrapped once.
        {"A strong strong wind", "strong", "A <strong>strong</strong> <strong>strong</strong> wind"},
        {"X tron y", "tron", "X <strong>tron</strong> y"},
        // Tabs and line ends are blanks; typographic marks, single bytes or UTF-8, are plain.
        {"A\tb\nc \xD2q\xD3 \xD1 \xD4s\xD5", "b", "A <strong>b</strong> c &quot;q&quot; - &#39;s&#39;"},
        {"Q\xE2\x80\x9Cq\xE2\x80\x9D \xE2\x80\x94\xC2\xA0\xE2\x80\x98s\xE2\x80\x99", "q", "Q&quot;<strong>q</strong>&quot; - &#39;s&#39;"},
        // UTF-8 whose lead bytes are those marks' bytes stays as it is.
        {"Z\xCA\x8A \xD1\x84 \xD2\x90", "\xD1\x84", "Z\xCA\x8A <strong>\xD1\x84</strong> \xD2\x90"},
        {"If a < b && c", "b", "If a &lt; <strong>b</strong> &amp;&amp; c"},
    };
    // Each case is a content, a searched text and the whole expected excerpt. In the second one
    // the excerpt goes back from "tempo" to the capital of "The" and drops "skip this."; in the
    // third there is no capital to go back to, so it starts at the text itself.
    for (const auto &c : cases) EXPECT_EQ(rux::docsearch_excerpt(c.content, c.text), c.expected) << c.content;
    // Longer than 150 characters: cut at the blank after 150 characters from the text, with " ...".
    const std::string cut = rux::docsearch_excerpt(long_text, "lower");
    // The 150th character falls inside the run of 200 x's, so the cut moves on to the next blank.
    // The whole run is kept and only "end" is dropped.
    EXPECT_EQ(cut, "<strong>lower</strong> words " + std::string(200, 'x') + " ...");
    // A cut never splits a character.
    std::string wide;
    // Each round adds a letter of two bytes and a blank, which makes the text far longer than the
    // limit and puts two-byte letters all along the place where it is cut.
    for (int i = 0; i < 100; ++i) wide += "\xC3\xA9 ";
    const std::string e = rux::docsearch_excerpt("Start " + wide, "Start");
    EXPECT_EQ(e.substr(e.size() - 4), " ...");
    // A letter cut in half would leave its first byte, \xC3, directly before the blank of " ...".
    EXPECT_EQ(e.find("\xC3 "), std::string::npos);
}

TEST(DocSearchText, PercentAndEscape) {
    // Slashes stay as they are, since the result is still a path; the blank, the quote and the
    // angle brackets become %20, %22, %3C and %3E.
    EXPECT_EQ(rux::docsearch_percent("/a b/c\"d<e>.ruxhelp"), "/a%20b/c%22d%3Ce%3E.ruxhelp");
    // Each character is escaped once: the "&" of an entity that was just written is not escaped
    // again.
    EXPECT_EQ(rux::docsearch_escape("<a href='x'>&\"</a>"), "&lt;a href=&#39;x&#39;&gt;&amp;&quot;&lt;/a&gt;");
}

TEST(DocDatabaseText, PagesTitlesAndPatchers) {
    // A run of tags becomes a single blank between words, and the tag at the start leaves none.
    // Entities are decoded to text, so "&lt;x&gt;" stays as "<x>" and is not taken for a tag;
    // &#65; and &#x42; are A and B.
    EXPECT_EQ(docdb::page_text("<a>one<b>two</b></a>&lt;x&gt; &amp;&#65;&#x42;"), "one two <x> &AB");
    // The element name has to match as a whole: "chapter2" begins with "chapter" but its name must
    // not be taken. An element without a name attribute gives an empty title.
    EXPECT_EQ(docdb::page_title("<chapter2 name=\"no\"/><chapter name=\"Lesson &quot;2&quot;\">", "chapter"),
              "Lesson \"2\"");
    EXPECT_EQ(docdb::page_title("<chapter>", "chapter"), "");
    // The values of "text" are joined by a line end, and blanks round the colon do not matter. The
    // first value ends in an escaped line end of its own, which is why two stand before the c.
    EXPECT_EQ(docdb::patcher_texts("{\"boxes\":[{\"box\":{\"text\" : \"a \\\"b\\\"\\n\"}},{\"box\":{\"text\":\"c\"}}]}"),
              "a \"b\"\n\nc");
}

}  // namespace
