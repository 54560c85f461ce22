// The documentation search: the four queries, the results page and its support files.
#include "tools/docwindow/docsearch.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "rux_atom.h"
#include "rux_locatefile.h"
#include "rux_object.h"
#include "rux_path.h"
#include "rux_post.h"

namespace fs = std::filesystem;

namespace rux {

namespace {

// Numbers the results pages of one run, so successive searches get their own file names. It moves
// on only after all four queries have succeeded, and the value 1 also triggers the copy of the
// support files.
long g_count = 0;

// The search text is bound as ?1, never put into the statement.
std::string page_query(const char *role) {
    // The role goes straight into the statement, so it must be a literal from this code, never
    // user text. The column order name, filename, doc_content is what run_query reads by position.
    return std::string("SELECT DISTINCT name, filename, doc_content FROM docs \t\t\t JOIN objects on docs.object_id_ext = "
                       "objects.object_id \t\t\t JOIN files on objects.file_id_ext = files.file_id \t\t\t WHERE "
                       "doc_content LIKE ?1 AND role_id_ext IN \t\t\t (SELECT role_id FROM roles WHERE rolename = '") +
           role + "') AND VALIDITY = 1";
}

// Selects no doc_content, because the help patcher entries on the page carry no excerpt.
const char kHelpQuery[] =
    "SELECT DISTINCT name, filename FROM docs \t\t\t JOIN objects on docs.object_id_ext = objects.object_id \t\t\t "
    "JOIN files on objects.file_id_ext = files.file_id \t\t\t WHERE doc_content LIKE ?1 AND role_id_ext IN \t\t\t "
    "(SELECT role_id FROM roles WHERE rolename = 'helpfile') AND VALIDITY = 1";

struct Record {
    std::string name, filename, content;
};

// Owns the database and result objects of one search.
struct Objects {
    // Freed from last to first: the database is pushed first, so the results made from it go
    // before it on each way out of docsearch_run.
    std::vector<t_object *> list;
    ~Objects() {
        for (auto it = list.rbegin(); it != list.rend(); ++it) object_free(*it);
    }
};

// Appends the query's rows to out and hands any result object to owned. False means the query
// failed; no matches is a success that leaves out as it was.
bool run_query(t_object *db, const std::string &query, t_symbol *pattern, Objects &owned, std::vector<Record> &out) {
    t_object *result = nullptr;
    t_atom value;
    atom_setsym(&value, pattern);
    const auto err = reinterpret_cast<intptr_t>(
        object_method(db, gensym("execstring_safe"), query.c_str(), &result, reinterpret_cast<void *>(1L), &value));
    // Taken over before the error check, so a result delivered along with an error is freed too.
    if (result) owned.list.push_back(result);
    if (err || !result) return false;
    const auto n = reinterpret_cast<intptr_t>(object_method(result, gensym("numrecords")));
    for (intptr_t i = 0; i < n; ++i) {
        auto **row = static_cast<char **>(object_method(result, gensym("nextrecord")));
        if (!row) break;
        Record r;
        // A row counts as ended at its first null column: with a null name, the filename and
        // content stay empty as well, and later columns are not looked at.
        r.name = row[0] ? row[0] : "";
        r.filename = row[0] && row[1] ? row[1] : "";
        r.content = row[0] && row[1] && row[2] ? row[2] : "";
        out.push_back(std::move(r));
    }
    return true;
}

// The full name of a file found by name on the search path, or empty.
std::string locate(const std::string &filename) {
    // A name too long for the buffer is refused here, since snprintf would cut it and the lookup
    // could then find a different file.
    if (filename.empty() || filename.size() >= MAX_PATH_CHARS) return {};
    char name[MAX_PATH_CHARS];
    std::snprintf(name, sizeof(name), "%s", filename.c_str());
    short path = 0;
    t_fourcc type = 0;
    char full[MAX_PATH_CHARS];
    if (locatefile_extended(name, &path, &type, nullptr, 0) != 0 || path_topathname(path, name, full) != 0) return {};
    return full;
}

std::string file_url(const std::string &full) { return "file://" + docsearch_percent(full); }

// "1 result", "2 results".
std::string counted(size_t n, const char *word) { return std::to_string(n) + " " + word + (n == 1 ? "" : "s"); }

void header(std::string &page, const char *title, size_t count) {
    page += "\t<div class='header2'>" + std::string(title) + " (" + counted(count, "result") + ")</div>\n";
}

// Writes nothing for an empty list, so the page shows no heading without records. The text is
// needed to centre and highlight each excerpt.
void section(std::string &page, const char *title, const std::vector<Record> &records, const std::string &text) {
    if (records.empty()) return;
    header(page, title, records.size());
    page += "\t<ul>\n";
    for (const Record &r : records) {
        const std::string full = locate(r.filename);
        // The link needs a full path, so a record whose file is not on the search path gets no
        // entry.
        if (full.empty()) continue;
        page += "\t\t<li><a href=\"" + docsearch_escape(file_url(full)) + "\">" + docsearch_escape(r.name) + "</a>\n";
        page += "\t\t<p>" + docsearch_excerpt(r.content, text) + "</p></li>\n";
    }
    page += "\t</ul>\n";
}

// The sections come in the order of the queries in docsearch_run: vignettes, tutorials, reference
// pages, help patchers. The style sheet link climbs three folders, from
// rux/docwindow/search/results to rux, where copy_support puts the common style sheet; moving the
// page means changing both.
std::string make_page(const std::vector<Record> sections[4], const std::string &text) {
    const size_t total = sections[0].size() + sections[1].size() + sections[2].size() + sections[3].size();
    std::string page =
        "<!DOCTYPE html PUBLIC '-//W3C//DTD XHTML 1.0 Transitional//EN' "
        "'http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd'>\n"
        "\t\t\t\t\t\t\t<html xmlns='http://www.w3.org/1999/xhtml'>\n"
        "\t\t\t\t\t\t\t<head>\n"
        "\t\t\t\t\t\t\t\t<meta http-equiv='Content-Type' content='text/html; charset=UTF-8' />\n"
        "\t\t\t\t\t\t\t\t<title>Search Results</title>\n"
        "\t\t\t\t\t\t\t\t<link rel='stylesheet' href='../../../_kq4_common.css' type='text/css' />\n"
        "\t\t\t\t\t\t\t\t</head>\n"
        "\t\t\t\t\t\t\t<body>\n";
    page += "<div class='basestyle'>\n<div class='searchresults'>\n\t<div class='bodytext'>\n";
    page += "\t\t " + counted(total, "total search result") + "\n";
    page += "\t</div>\n";
    section(page, "Vignettes", sections[0], text);
    section(page, "Tutorials", sections[1], text);
    section(page, "Reference Pages", sections[2], text);
    if (!sections[3].empty()) {
        header(page, "Help Patchers", sections[3].size());
        page += "\t<ul>\n";
        for (const Record &r : sections[3]) {
            const std::string file = docsearch_escape(docsearch_percent(r.filename));
            // Help patchers are linked by file name through a rux: address instead of a located
            // file, with the encoded name given twice. Percent-encoding comes first, then XHTML
            // escaping for the attribute.
            page += "\t\t<li><a href=\"rux:openfilefront/" + file + "/" + file + "\">" + docsearch_escape(r.name) +
                    "</a></li>\n";
        }
        page += "\t</ul>\n";
    }
    page += "</div></div></body></html>\n";
    return page;
}

// Writes the whole page beside its place and renames it there.
bool write_page(const fs::path &file, const std::string &page) {
    // The same folder means the same file system, which rename needs. A browser therefore sees
    // either no page or a whole one, and each failure after opening removes the partial file.
    const std::string temp = file.string() + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            std::fprintf(stderr, "docwindow: %s - error %d creating temp file\n", file.filename().c_str(), errno);
            return false;
        }
        out.write(page.data(), static_cast<std::streamsize>(page.size()));
        // Output is buffered, so a full disk may show only at the flush; testing the stream before
        // it could miss the error.
        out.flush();
        if (!out) {
            std::fprintf(stderr, "docwindow: error writing search results (%d)\n", errno);
            out.close();
            std::remove(temp.c_str());
            return false;
        }
    }
    if (std::rename(temp.c_str(), file.c_str()) != 0) {
        std::fprintf(stderr, "docwindow: %s - error %d creating eof\n", file.filename().c_str(), errno);
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

// The support files the page's style sheets need, copied once per run.
void copy_support(const fs::path &rux) {
    const struct {
        const char *source;
        const char *folder;
    } files[] = {{"KQ4:/docs/_kq4_common.css", ""},
                 {"KQ4:/docs/_kq4_common.xml", "docwindow"},
                 {"KQ4:/docs/_kq4_common.xsl", "docwindow"},
                 {"KQ4:/docs/_kq4_platform.xsl", "docwindow"},
                 {"KQ4:/docs/vignettes/_kq4_vig_common.xsl", "docwindow/search"},
                 {"KQ4:/docs/vignettes/core/_kq4_vig.xsl", "docwindow/search/results"}};
    for (const auto &f : files) {
        short path = 0;
        char name[MAX_PATH_CHARS] = "";
        char full[MAX_PATH_CHARS] = "";
        if (path_frompathname(f.source, &path, name) != 0 || path_topathname(path, name, full) != 0) continue;
        std::error_code ec;
        fs::copy_file(full, rux / f.folder / name, fs::copy_options::overwrite_existing, ec);
    }
}

}  // namespace

long docsearch_count() { return g_count; }

// Queries first, files second: a failing query returns before a number is used or a folder made.
// The url is set only on success and otherwise keeps the caller's value.
bool docsearch_run(t_symbol *text, std::string &url) {
    if (!text || !text->name[0]) return false;
    Objects owned;
    t_atom args[2];
    atom_setsym(args, gensym("@db"));
    atom_setsym(args + 1, gensym("__rux5db__"));
    auto *db = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("sqlite"), 2, args));
    if (!db) return false;
    owned.list.push_back(db);
    const std::string search = text->name;
    // The percent signs are LIKE wildcards, so "delay" becomes "%delay%" and matches anywhere in
    // the content.
    t_symbol *pattern = gensym(("%" + search + "%").c_str());
    std::vector<Record> sections[4];
    // The index ties each query to its section in make_page, so both orders must change together.
    const std::string queries[4] = {page_query("vignette"), page_query("tutorial"), page_query("reffile"), kHelpQuery};
    for (int i = 0; i < 4; ++i)
        if (!run_query(db, queries[i], pattern, owned, sections[i])) return false;

    const long number = ++g_count;
    char temp[MAX_PATH_CHARS] = "";
    const short tempfolder = path_gettempfolder();
    if (!tempfolder || path_topathname(tempfolder, "", temp) != 0) return false;
    const fs::path rux = fs::path(temp) / "rux";
    const fs::path results = rux / "docwindow" / "search" / "results";
    std::error_code ec;
    // The error code is not looked at, because a folder that could not be made shows up when
    // write_page fails to open its file.
    fs::create_directories(results, ec);
    const fs::path file = results / ("searchresults" + std::to_string(number) + ".html");
    if (!write_page(file, make_page(sections, search))) return false;
    if (number == 1) copy_support(rux);
    url = file_url(file.string());
    return true;
}

}  // namespace rux
