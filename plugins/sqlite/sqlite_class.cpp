// The database class and its result objects.
#include <sqlite3.h>

#include <string>
#include <vector>

#include "rux.h"
#include "docdb.h"
#include "sqlite_class.h"

namespace ruxsqlite {

namespace {

// One statement's result, read forward through next. The pointers lead into the strings of rows,
// so rows must not change once they are built.
struct Records {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::vector<char *>> pointers;  // per row, its columns' texts
    size_t next = 0;
};

struct t_sqlresult {
    t_object ob;
    Records *records;
};

struct t_sqlite {
    t_object ob;
    sqlite3 *db;
    t_symbol *name;
};

t_class *g_class = nullptr;
t_class *g_resultclass = nullptr;
std::string g_docs;
std::string g_file;

const char kDocsName[] = "__rux5db__";

// A folder given to setsource() wins; otherwise "docs" is looked up in the search path. Empty when
// that fails.
std::string docs_folder() {
    if (!g_docs.empty()) return g_docs;
    short path = 0;
    char full[MAX_PATH_CHARS] = "";
    if (path_sysnameinpath("docs", &path) != 0 || path_topathname(path, "", full) != 0) return {};
    return full;
}

// ---- results ----

void sqlresult_free(t_sqlresult *x) {
    delete x->records;
    x->records = nullptr;
}

long sqlresult_numrecords(t_sqlresult *x) { return x->records ? static_cast<long>(x->records->rows.size()) : 0; }

// The next record as an array of its columns' texts, or null after the last.
char **sqlresult_nextrecord(t_sqlresult *x) {
    Records *r = x->records;
    if (!r || r->next >= r->rows.size()) return nullptr;
    // The array and its texts belong to the result object and go with it; the caller must not free
    // them.
    return r->pointers[r->next++].data();
}

// Takes ownership of records, also when the allocation fails, so the caller must not delete them
// afterwards.
t_sqlresult *sqlresult_new(Records *records) {
    auto *x = static_cast<t_sqlresult *>(object_alloc(g_resultclass));
    if (!x) {
        delete records;
        return nullptr;
    }
    x->records = records;
    for (auto &row : records->rows) {
        std::vector<char *> p;
        // For an empty cell &cell[0] is its terminating null, so a column's pointer is never null
        // and the null pushed below marks the end of the row.
        for (auto &cell : row) p.push_back(&cell[0]);
        p.push_back(nullptr);
        records->pointers.push_back(std::move(p));
    }
    return x;
}

// ---- the database ----

bool bind(sqlite3_stmt *s, long ac, t_atom *av) {
    for (long i = 0; i < ac; ++i) {
        // SQLite counts parameters from 1. More values than the statement has parameters makes a
        // bind fail; parameters left without a value are NULL.
        const int at = static_cast<int>(i + 1);
        int err = SQLITE_OK;
        switch (atom_gettype(av + i)) {
            case A_LONG: err = sqlite3_bind_int64(s, at, atom_getlong(av + i)); break;
            case A_FLOAT: err = sqlite3_bind_double(s, at, atom_getfloat(av + i)); break;
            // SQLITE_STATIC means SQLite makes no copy: the symbol's name must stay in place until
            // the statement is finalized, which happens before execstring_safe returns.
            case A_SYM: err = sqlite3_bind_text(s, at, atom_getsym(av + i)->name, -1, SQLITE_STATIC); break;
            default: err = sqlite3_bind_null(s, at); break;
        }
        if (err != SQLITE_OK) return false;
    }
    return true;
}

// "execstring_safe" (statement, result out, count, values): runs one statement with the values
// bound to ?1, ?2, ... (never put into its text). 0 with a new result object (the caller frees
// it), else an error code and a null result.
long sqlite_execstring_safe(t_sqlite *x, const char *sql, t_object **result, long ac, t_atom *av) {
    if (result) *result = nullptr;
    if (!x->db || !sql) return -1;
    sqlite3_stmt *s = nullptr;
    // Text holding only blanks or a comment prepares without an error but yields no statement,
    // hence the second test.
    if (sqlite3_prepare_v2(x->db, sql, -1, &s, nullptr) != SQLITE_OK || !s) {
        object_error(&x->ob, "%s", sqlite3_errmsg(x->db));
        sqlite3_finalize(s);
        return -1;
    }
    if (!bind(s, av ? ac : 0, av)) {
        object_error(&x->ob, "%s", sqlite3_errmsg(x->db));
        sqlite3_finalize(s);
        return -1;
    }
    auto *records = new Records;
    const int columns = sqlite3_column_count(s);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        std::vector<std::string> row;
        row.reserve(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(s, c));
            // A NULL column becomes an empty string. The byte count is asked for after the text,
            // because fetching the text may convert the value and change its size.
            row.emplace_back(text ? text : "", text ? static_cast<size_t>(sqlite3_column_bytes(s, c)) : 0);
        }
        records->rows.push_back(std::move(row));
    }
    sqlite3_finalize(s);
    // The loop ends on anything but a row, and only SQLITE_DONE is success. After an error the
    // rows already read are dropped, so a caller never gets a partial result.
    if (rc != SQLITE_DONE) {
        object_error(&x->ob, "%s", sqlite3_errmsg(x->db));
        delete records;
        return -1;
    }
    t_sqlresult *r = sqlresult_new(records);
    if (!r) return -1;
    if (result)
        *result = &r->ob;
    else
        object_free(r);
    return 0;
}

void sqlite_open(t_sqlite *x, t_symbol *name) {
    std::string file, why;
    // Symbols are unique per name, so comparing pointers is enough. Only this database is made on
    // demand; others must already exist in the cache folder.
    if (name == gensym(kDocsName)) {
        file = g_file.empty() ? docdb::cache_file(kDocsName) : g_file;
        const std::string docs = docs_folder();
        if (file.empty() || docs.empty()) {
            object_error(&x->ob, "no documentation folder or cache folder for %s", name->name);
            return;
        }
        if (!docdb::ensure(docs, file, why)) {
            object_error(&x->ob, "could not make %s: %s", name->name, why.c_str());
            return;
        }
    } else {
        file = docdb::cache_file(name->name);
    }
    // An empty path stops before the open, leaving db null. A failed open can still hand back a
    // handle that needs closing, and sqlite3_close accepts null. Read-only mode also keeps SQLite
    // from creating a missing file.
    if (file.empty() || sqlite3_open_v2(file.c_str(), &x->db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        object_error(&x->ob, "could not open database %s", name->name);
        sqlite3_close(x->db);
        x->db = nullptr;
    }
}

void *sqlite_new(t_symbol *, long ac, t_atom *av) {
    auto *x = static_cast<t_sqlite *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->db = nullptr;
    x->name = nullptr;
    // Looks at neighbouring pairs, so "@db" as the last argument is ignored and the last valid
    // pair wins.
    for (long i = 0; i + 1 < ac; ++i)
        if (atom_gettype(av + i) == A_SYM && atom_getsym(av + i) == gensym("@db") && atom_gettype(av + i + 1) == A_SYM)
            x->name = atom_getsym(av + i + 1);
    if (x->name && x->name->name[0]) sqlite_open(x, x->name);
    // An object exists only with an open database: without a name, or after a failed open, the
    // caller gets null.
    if (!x->db) {
        object_free(x);
        return nullptr;
    }
    return x;
}

void sqlite_free(t_sqlite *x) {
    if (x->db) sqlite3_close(x->db);
    x->db = nullptr;
}

}  // namespace

void initclasses() {
    // g_class is set last, so a second call returns here, and g_resultclass is ready before an
    // "sqlite" object can run a statement.
    if (g_class) return;
    t_class *r = class_new("sqlresult", nullptr, reinterpret_cast<t_method>(sqlresult_free), sizeof(t_sqlresult),
                           nullptr, 0);
    class_addmethod(r, reinterpret_cast<t_method>(sqlresult_numrecords), "numrecords", A_CANT, 0);
    class_addmethod(r, reinterpret_cast<t_method>(sqlresult_nextrecord), "nextrecord", A_CANT, 0);
    class_register(gensym("nobox"), r);
    g_resultclass = r;
    t_class *c = class_new("sqlite", reinterpret_cast<t_method>(sqlite_new), reinterpret_cast<t_method>(sqlite_free),
                           sizeof(t_sqlite), nullptr, A_GIMME, 0);
    class_addmethod(c, reinterpret_cast<t_method>(sqlite_execstring_safe), "execstring_safe", A_CANT, 0);
    class_register(gensym("nobox"), c);
    g_class = c;
}

// Only stores the names; sqlite_open reads them, so databases already open keep their file.
void setsource(const std::string &docs, const std::string &file) {
    g_docs = docs;
    g_file = file;
}

}  // namespace ruxsqlite
