// Making the documentation database: every page and help patcher of the documentation folder
// becomes one record, written into a new file beside the old one that then replaces it, so that
// a reader never sees half a database.
#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "docdb.h"
#include "docwatch.h"

namespace fs = std::filesystem;

namespace docdb {

namespace {

struct Kind {
    const char *suffix;
    const char *role;
    const char *titleelement;  // null: no title of its own
};

// The order counts: role_id turns a position here into the number that kSchema gives the role, so
// a new kind goes at the end, with its own row in roles.
const Kind kKinds[] = {{".ruxvig.xml", "vignette", "vignette"},
                       {".ruxtut.xml", "tutorial", "chapter"},
                       {".ruxref.xml", "reffile", "kq4object"},
                       {".ruxhelp", "helpfile", nullptr}};

const Kind *kind_of(const std::string &name) {
    for (const Kind &k : kKinds) {
        // The name must be longer than the suffix, so a file called just ".ruxhelp" is no page and
        // add_page always has a name left after cutting. For "cycle.ruxhelp" the last 8 of 13
        // characters are compared.
        const size_t n = std::strlen(k.suffix);
        if (name.size() > n && name.compare(name.size() - n, n, k.suffix) == 0) return &k;
    }
    return nullptr;
}

struct Page {
    fs::path path;
    const Kind *kind;
};

// The pages under the folder and the newest modification time among them.
std::vector<Page> find_pages(const std::string &docs, fs::file_time_type &newest) {
    std::vector<Page> pages;
    std::error_code ec;
    newest = fs::file_time_type::min();
    for (fs::recursive_directory_iterator it(docs, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        // An error about one entry only passes over that entry: increment sets ec anew before the
        // loop tests it.
        if (!it->is_regular_file(ec)) continue;
        const Kind *k = kind_of(it->path().filename().string());
        if (!k) continue;
        pages.push_back({it->path(), k});
        const fs::file_time_type t = it->last_write_time(ec);
        if (!ec && t > newest) newest = t;
    }
    return pages;
}

// Strict, so equal times are not later; ensure tests both directions to find out whether two times
// are the same.
bool later(const struct timespec &a, const struct timespec &b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// The newest modification time among the pages below the open folder (which it closes): one
// stat a name, relative to the folder, so that asking whether the database is still fresh
// costs no more than that. Folders deeper than 32 are not read.
void newest_page_in(int folder, struct timespec &newest, int depth) {
    // On success the stream owns the descriptor and closedir closes it; on failure it is still
    // ours to close.
    DIR *d = fdopendir(folder);
    if (!d) {
        close(folder);
        return;
    }
    while (const dirent *e = readdir(d)) {
        if (e->d_name[0] == '.' && (!e->d_name[1] || (e->d_name[1] == '.' && !e->d_name[2]))) continue;
        struct stat st;
        // Follows links, so a linked page counts with the time of the file it points to.
        if (fstatat(dirfd(d), e->d_name, &st, 0) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            // Folders behind links are not walked, as the pages are listed.
            struct stat own;
            if (depth >= 32 || fstatat(dirfd(d), e->d_name, &own, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(own.st_mode))
                continue;
            // O_NOFOLLOW keeps links out even if the name was replaced after the check above. The
            // call below takes over the descriptor.
            const int sub = openat(dirfd(d), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) newest_page_in(sub, newest, depth + 1);
        } else if (S_ISREG(st.st_mode) && kind_of(e->d_name) && later(st.st_mtim, newest)) {
            newest = st.st_mtim;
        }
    }
    closedir(d);
}

bool read_file(const fs::path &p, std::string &out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    // An empty file sets the fail bit on ss, but the answer is still true, with an empty text.
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

bool exec(sqlite3 *db, const char *sql, std::string &why) {
    char *message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    why = message ? message : "unknown error";
    // SQLite allocated the message, so it is copied into why before being freed; freeing null does
    // nothing.
    sqlite3_free(message);
    return false;
}

// A page has the same number in files, objects and docs, which is how a hit in docs leads to its
// name and file. The trigram tokenizer lets a search find any run of three or more characters,
// also inside words.
const char kSchema[] =
    "CREATE TABLE roles (role_id INTEGER PRIMARY KEY, rolename TEXT);"
    "CREATE TABLE files (file_id INTEGER PRIMARY KEY, filename TEXT);"
    "CREATE TABLE objects (object_id INTEGER PRIMARY KEY, file_id_ext INTEGER, name TEXT);"
    "CREATE VIRTUAL TABLE docs USING fts5(object_id_ext UNINDEXED, role_id_ext UNINDEXED, doc_content, "
    "VALIDITY UNINDEXED, tokenize = 'trigram');"
    "INSERT INTO roles VALUES (1, 'vignette'), (2, 'tutorial'), (3, 'reffile'), (4, 'helpfile');";

// The pointer must point into kKinds: its third entry has the distance 2 and so the role 3,
// 'reffile'.
long role_id(const Kind *k) { return static_cast<long>(k - kKinds) + 1; }

// One statement per table, bound for each page.
struct Inserts {
    sqlite3_stmt *file = nullptr, *object = nullptr, *doc = nullptr;
    // Finalizing null does nothing, so this also suits a prepare that failed halfway.
    ~Inserts() {
        sqlite3_finalize(file);
        sqlite3_finalize(object);
        sqlite3_finalize(doc);
    }
    bool prepare(sqlite3 *db) {
        return sqlite3_prepare_v2(db, "INSERT INTO files (file_id, filename) VALUES (?1, ?2)", -1, &file, nullptr) ==
                   SQLITE_OK &&
               sqlite3_prepare_v2(db, "INSERT INTO objects (object_id, file_id_ext, name) VALUES (?1, ?1, ?2)", -1,
                                  &object, nullptr) == SQLITE_OK &&
               sqlite3_prepare_v2(db,
                                  "INSERT INTO docs (object_id_ext, role_id_ext, doc_content, VALIDITY) "
                                  "VALUES (?1, ?2, ?3, 1)",
                                  -1, &doc, nullptr) == SQLITE_OK;
    }
};

bool step(sqlite3_stmt *s) {
    const bool ok = sqlite3_step(s) == SQLITE_DONE;
    // Without the reset the statement could not be bound again for the next page.
    sqlite3_reset(s);
    return ok;
}

bool add_page(Inserts &ins, long id, const Page &page) {
    std::string content;
    if (!read_file(page.path, content)) return true;  // unreadable: left out
    const std::string filename = page.path.filename().string();
    // Help patchers keep this name, "cycle" for "cycle.ruxhelp"; the other kinds use it only when
    // the page has no title.
    std::string name = filename.substr(0, filename.size() - std::strlen(page.kind->suffix));
    std::string text;
    if (page.kind->titleelement) {
        const std::string title = page_title(content, page.kind->titleelement);
        if (!title.empty()) name = title;
        text = page_text(content);
    } else {
        text = patcher_texts(content);
    }
    sqlite3_bind_int64(ins.file, 1, id);
    sqlite3_bind_text(ins.file, 2, filename.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(ins.object, 1, id);
    sqlite3_bind_text(ins.object, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(ins.doc, 1, id);
    sqlite3_bind_int64(ins.doc, 2, role_id(page.kind));
    // The length is passed, so a zero byte inside the text does not cut it short.
    sqlite3_bind_text(ins.doc, 3, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return step(ins.file) && step(ins.object) && step(ins.doc);
}

bool build(const std::string &file, const std::vector<Page> &pages, std::string &why) {
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        // A failed open usually still leaves a handle, which holds the message and must be closed,
        // in that order.
        why = db ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close(db);
        return false;
    }
    // Journal and syncing can be off because the file is a temporary one that ensure deletes when
    // anything fails. One transaction around all pages spares a commit for each.
    bool ok = exec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN;", why) && exec(db, kSchema, why);
    if (ok) {
        // Lives in this block so that its statements are finalized before sqlite3_close, which
        // refuses to close a database with open statements.
        Inserts ins;
        ok = ins.prepare(db);
        if (!ok) why = sqlite3_errmsg(db);
        long id = 0;
        for (size_t i = 0; ok && i < pages.size(); ++i) {
            ok = add_page(ins, ++id, pages[i]);
            if (!ok) why = sqlite3_errmsg(db);
        }
    }
    ok = ok && exec(db, "COMMIT;", why);
    if (sqlite3_close(db) != SQLITE_OK && ok) {
        why = "cannot close";
        ok = false;
    }
    return ok;
}

}  // namespace

// Answers an empty string when neither variable holds an absolute path or the folder cannot be
// made. With just HOME=/home/u the file lies in a folder under /home/u/.cache.
std::string cache_file(const std::string &name) {
    std::string base;
    if (const char *x = std::getenv("XDG_CACHE_HOME"); x && x[0] == '/')
        base = x;
    else if (const char *home = std::getenv("HOME"); home && home[0] == '/')
        base = std::string(home) + "/.cache";
    else
        return {};
    std::error_code ec;
    const fs::path folder = fs::path(base) / "Orvane";
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec)) return {};
    return (folder / name).string();
}

// Tries the cheapest proof of freshness first: the remembered file with an untouched watch, then a
// walk over the page times, and only then a rebuild. On false, why says what failed.
bool ensure(const std::string &docs, const std::string &file, std::string &why) {
    // The database last found fresh, and whether anything below the folder changed since.
    static FolderWatch watch;
    static std::string fresh_file;
    static struct timespec fresh_time = {0, 0};
    struct stat made;
    const bool exists = stat(file.c_str(), &made) == 0 && S_ISREG(made.st_mode);
    // The time must equal the remembered one, so a database replaced or touched by someone else
    // goes through the full check again.
    if (exists && file == fresh_file && !later(made.st_mtim, fresh_time) && !later(fresh_time, made.st_mtim) &&
        watch.unchanged(docs))
        return true;
    fresh_file.clear();
    // Watching starts before the pages are looked at: a change made meanwhile shows next time.
    const bool watching = watch.start(docs);
    const auto remember = [&](const struct timespec &t) {
        // Without a watch no later change would be noticed, so nothing is remembered and the next
        // call walks the pages again.
        if (!watching) return;
        fresh_file = file;
        fresh_time = t;
    };
    if (exists) {
        struct timespec newest = {0, 0};
        const int folder = open(docs.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) newest_page_in(folder, newest, 0);
        // Equal times count as fresh: a database made at 100 is kept for a newest page of 100 and
        // rebuilt for 101. If the folder cannot be opened, newest stays 0 and the database is
        // kept.
        if (!later(newest, made.st_mtim)) {
            remember(made.st_mtim);
            return true;
        }
    }
    fs::file_time_type newest;
    const std::vector<Page> pages = find_pages(docs, newest);
    std::error_code ec;
    // Beside the target, so that the rename stays within one file system and replaces the old file
    // in one step. mkstemp writes the real name into temp; its descriptor is closed because SQLite
    // opens the file by name.
    std::string temp = file + ".XXXXXX";
    const int fd = mkstemp(&temp[0]);
    if (fd < 0) {
        why = "cannot write beside " + file;
        return false;
    }
    close(fd);
    const bool ok = build(temp, pages, why) && std::rename(temp.c_str(), file.c_str()) == 0;
    if (!ok) {
        // Each failure in build fills why, so an empty one means the rename failed; this relies on
        // the caller passing it in empty.
        if (why.empty()) why = "cannot rename " + temp;
        fs::remove(temp, ec);
    } else if (stat(file.c_str(), &made) == 0) {
        remember(made.st_mtim);
    }
    return ok;
}

}  // namespace docdb
