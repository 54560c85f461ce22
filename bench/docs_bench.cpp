// The documentation window's costs: the four search queries over 5,000 generated pages (10 MB)
// for a five-letter text, on the trigram full-text table the database keeps beside the same rows
// in a plain table (SQLite scanning every text); the whole search with its results page; making
// the database; and the index of 2,000 tutorial pages the window builds at start.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "rux.h"
#include "docdb.h"
#include "platform/plat_file.h"
#include "sqlite_class.h"
#include "tools/docwindow/docindex.h"
#include "tools/docwindow/docsearch.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPages = 5000;
constexpr size_t kPageBytes = 2000;  // about 10 MB of text in all
const char kText[] = "zebra";        // in one page of a hundred

const char *const kRoles[] = {"vignette", "tutorial", "reffile", "helpfile"};

std::string page_query(const char *role, bool help) {
    return std::string("SELECT DISTINCT name, filename") + (help ? "" : ", doc_content") +
           " FROM docs \t\t\t JOIN objects on docs.object_id_ext = objects.object_id \t\t\t JOIN files on "
           "objects.file_id_ext = files.file_id \t\t\t WHERE doc_content LIKE ?1 AND role_id_ext IN \t\t\t "
           "(SELECT role_id FROM roles WHERE rolename = '" +
           role + "') AND VALIDITY = 1";
}

// A word of lowercase letters that is never the searched text.
std::string word(std::mt19937 &rng) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxy";  // no 'z'
    std::string w(3 + rng() % 6, 'a');
    for (char &c : w) c = letters[rng() % 25];
    return w;
}

void write(const fs::path &p, const std::string &text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// The generated documentation folder: pages of the four kinds in turn.
struct Docs {
    std::string root;
    fs::path docs, db, plain;
    short path = 0;

    Docs() {
        root = plat::private_temp_folder("rux-docs-bench");
        docs = fs::path(root) / "docs";
        db = fs::path(root) / "trigram.db";
        plain = fs::path(root) / "plain.db";
        std::mt19937 rng(7);
        for (int i = 0; i < kPages; ++i) {
            std::string body;
            while (body.size() < kPageBytes) body += word(rng) + (rng() % 12 ? " " : ". ");
            if (i % 100 == 3) body.insert(body.size() / 2, std::string(" ") + kText + " ");
            const std::string n = "page" + std::to_string(i);
            switch (i % 4) {
            case 0:
                write(docs / "vignettes/core" / (n + ".ruxvig.xml"),
                      "<vignette name=\"Vignette " + std::to_string(i) + "\"><p>" + body + "</p></vignette>");
                break;
            case 1:
                write(docs / "tutorials/rux-tut" / (n + ".ruxtut.xml"),
                      "<chapter name=\"Tutorial " + std::to_string(i) + ": x\"><p>" + body + "</p></chapter>");
                break;
            case 2:
                write(docs / "refpages/rux-ref" / (n + ".ruxref.xml"),
                      "<kq4object name=\"" + n + "\"><p>" + body + "</p></kq4object>");
                break;
            default:
                write(docs / "help" / (n + ".ruxhelp"),
                      "{\"patcher\":{\"boxes\":[{\"box\":{\"ruxclass\":\"comment\",\"text\":\"" + body + "\"}}]}}");
            }
        }
        std::string why;
        if (!docdb::ensure(docs.string(), db.string(), why)) std::fprintf(stderr, "docs_bench: %s\n", why.c_str());
        make_plain();
        char leaf[MAX_FILENAME_CHARS] = "";
        if (path_frompathname(docs.string().c_str(), &path, leaf) == 0) path_addpath(path, 1, -1);
        ruxsqlite::setsource(docs.string(), db.string());
        ruxsqlite::initclasses();
    }
    ~Docs() {
        if (path) path_removepath(path);
        ruxsqlite::setsource("", "");
        plat::folder_remove_all(root);
    }

    // The same rows with docs as an ordinary table.
    void make_plain() {
        sqlite3 *p = nullptr;
        sqlite3_open(plain.string().c_str(), &p);
        const std::string sql =
            "ATTACH DATABASE '" + db.string() +
            "' AS t; BEGIN; CREATE TABLE roles AS SELECT * FROM t.roles; CREATE TABLE files AS SELECT * FROM t.files; "
            "CREATE TABLE objects AS SELECT * FROM t.objects; CREATE TABLE docs (object_id_ext, role_id_ext, "
            "doc_content, VALIDITY); INSERT INTO docs SELECT object_id_ext, role_id_ext, doc_content, VALIDITY FROM "
            "t.docs; COMMIT; DETACH DATABASE t;";
        char *message = nullptr;
        if (sqlite3_exec(p, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK)
            std::fprintf(stderr, "docs_bench: %s\n", message ? message : "?");
        sqlite3_free(message);
        sqlite3_close(p);
    }
};

Docs &docs() {
    static Docs *d = new Docs;
    return *d;
}

// The four queries, every row read; the number of rows.
long run_queries(sqlite3 *db, const std::vector<sqlite3_stmt *> &statements) {
    long rows = 0;
    const std::string pattern = std::string("%") + kText + "%";
    for (sqlite3_stmt *s : statements) {
        sqlite3_bind_text(s, 1, pattern.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(s) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text(s, 0));
            ++rows;
        }
        sqlite3_reset(s);
    }
    (void)db;
    return rows;
}

void queries(benchmark::State &state, bool trigram) {
    const fs::path file = trigram ? docs().db : docs().plain;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::vector<sqlite3_stmt *> statements;
    for (int i = 0; i < 4; ++i) {
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, page_query(kRoles[i], i == 3).c_str(), -1, &s, nullptr);
        statements.push_back(s);
    }
    long rows = 0;
    for (auto _ : state) rows = run_queries(db, statements);
    state.counters["rows"] = static_cast<double>(rows);
    for (sqlite3_stmt *s : statements) sqlite3_finalize(s);
    sqlite3_close(db);
}

void BM_SearchQueriesTrigram(benchmark::State &state) { queries(state, true); }
BENCHMARK(BM_SearchQueriesTrigram)->Unit(benchmark::kMillisecond);

// SQLite on an ordinary table: LIKE reads every page's text.
void BM_SearchQueriesPlainTable(benchmark::State &state) { queries(state, false); }
BENCHMARK(BM_SearchQueriesPlainTable)->Unit(benchmark::kMillisecond);

// What the window runs for a search: the database object, the four queries, the page with its
// excerpts, written and renamed into place.
void BM_WholeSearchWithPage(benchmark::State &state) {
    docs();
    std::string url;
    for (auto _ : state) {
        url.clear();
        if (!rux::docsearch_run(gensym(kText), url)) state.SkipWithError("no page written");
    }
    state.counters["page_bytes"] = static_cast<double>(fs::file_size(url.substr(7)));
}
BENCHMARK(BM_WholeSearchWithPage)->Unit(benchmark::kMillisecond);

// What each search spends before its queries: the database object, which looks for a page
// newer than the database before it opens it.
void BM_OpenDatabaseObject(benchmark::State &state) {
    docs();
    t_atom args[2];
    atom_setsym(args, gensym("@db"));
    atom_setsym(args + 1, gensym("__rux5db__"));
    for (auto _ : state) {
        auto *db = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("sqlite"), 2, args));
        if (!db) state.SkipWithError("no database");
        object_free(db);
    }
}
BENCHMARK(BM_OpenDatabaseObject)->Unit(benchmark::kMillisecond);

// Making the database from the documentation folder, as after a page changed.
void BM_BuildDatabase(benchmark::State &state) {
    const fs::path file = fs::path(docs().root) / "build.db";
    for (auto _ : state) {
        std::error_code ec;
        fs::remove(file, ec);
        std::string why;
        if (!docdb::ensure(docs().docs.string(), file.string(), why)) state.SkipWithError(why.c_str());
    }
}
BENCHMARK(BM_BuildDatabase)->Unit(benchmark::kMillisecond)->Iterations(3);

// The index the window builds at start, over 2,000 tutorial pages with titles and patches.
void BM_DocumentationIndex(benchmark::State &state) {
    const std::string root = plat::private_temp_folder("rux-docindex-bench");
    const fs::path folder = fs::path(root) / "docs/tutorials/rux-tut";
    std::mt19937 rng(3);
    for (int i = 0; i < 2000; ++i) {
        std::string body;
        while (body.size() < 4000) body += word(rng) + " ";
        write(folder / ("lesson" + std::to_string(i) + ".ruxtut.xml"),
              "<?xml version=\"1.0\"?>\n<chapter name=\"Lesson " + std::to_string(2000 - i) + ": " + word(rng) +
                  "\">\n<openfile name=\"lesson" + std::to_string(i) + ".ruxpat\"/>\n<p>" + body + "</p></chapter>\n");
    }
    for (auto _ : state) rux::docindex_build((fs::path(root) / "docs").string());
    const rux::t_doclist *list = rux::docindex_find(gensym("tutorials|rux-tut"));
    state.counters["pages"] = list ? static_cast<double>(list->pages.size()) : 0;
    rux::docindex_build("");
    plat::folder_remove_all(root);
}
BENCHMARK(BM_DocumentationIndex)->Unit(benchmark::kMillisecond);

}  // namespace
