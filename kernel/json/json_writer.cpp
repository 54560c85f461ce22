// The JSON writer: dictionaries as indented text (tabs, " : ", CR LF), atom arrays on one line,
// and the text forms of atoms.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "rux_atom.h"
#include "rux_atomarray.h"
#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_json.h"
#include "rux_object.h"
#include "rux_post.h"
#include "rux_string.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/containers/dictionary.h"
#include "json.h"
#include "kernel/objects/object_internal.h"

using namespace rux;

struct t_jsonwriter {
    t_object ob;
    int32_t depth;
    t_handle output;
    int32_t used;
    int32_t entrywritten;
    int32_t detached;
    int32_t toodeep;  // the last value nested deeper than the reader takes
};

namespace rux {

namespace {

constexpr int kMaxIndent = 512;

t_class *g_writer_class = nullptr;
std::once_flag g_writer_once;

bool writer_valid(t_jsonwriter *x) { return x && g_writer_class && object_valid(x) && object_class_of(x) == g_writer_class; }

// Appends text, keeping the output zero-terminated; the handle grows to twice what it needs.
void put(t_jsonwriter *x, const char *text, size_t n) {
    if (!n) return;
    size_t need = static_cast<size_t>(x->used) + n + 1;
    if (sysmem_handlesize(x->output) < need) {
        if (need * 2 > UINT32_MAX / 2 || sysmem_resizehandle(x->output, static_cast<t_ptr_size>(need * 2)) != 0) return;
    }
    std::memcpy(*x->output + x->used, text, n);
    x->used += static_cast<int32_t>(n);
    (*x->output)[x->used] = 0;
}

void put(t_jsonwriter *x, const char *text) { put(x, text, std::strlen(text)); }
void put(t_jsonwriter *x, const std::string &text) { put(x, text.data(), text.size()); }

void indent(t_jsonwriter *x, int depth) {
    static const std::string tabs(kMaxIndent, '\t');
    if (depth > kMaxIndent) depth = kMaxIndent;
    if (depth > 0) put(x, tabs.data(), static_cast<size_t>(depth));
}

void put_quoted(t_jsonwriter *x, const char *text) {
    std::string out = "\"";
    for (const char *p = text; *p; ++p) {
        switch (*p) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        // The reader skips raw control bytes: they are written as escapes so they come back.
        case '\f': out += "\\f"; break;
        default:
            if (static_cast<unsigned char>(*p) < 0x20) {
                char esc[8];
                std::snprintf(esc, sizeof(esc), "\\u%.4x", static_cast<unsigned>(static_cast<unsigned char>(*p)));
                out += esc;
            } else {
                out += *p;
            }
            break;
        }
    }
    out += '"';
    put(x, out);
}

// A text that would read back as a separator or a dollar sign alone is written as an escape.
void put_text(t_jsonwriter *x, const char *text) {
    if ((text[0] == ';' || text[0] == ',' || text[0] == '$') && !text[1]) {
        char buf[16];
        std::snprintf(buf, sizeof(buf), "\"\\u%.4x\"", static_cast<unsigned>(static_cast<unsigned char>(text[0])));
        put(x, buf);
    } else {
        put_quoted(x, text);
    }
}

std::string float_text(double v) {
    if (!std::isfinite(v)) {
        object_warn(nullptr, "detected out-of-range float value (inf or nan) when writing JSON file, replacing with 0");
        return "0.";
    }
    char buf[512];
    std::snprintf(buf, sizeof(buf), "%f", v);
    std::string t = buf;
    size_t point = t.find('.');
    if (point != std::string::npos) {
        size_t end = t.size();
        while (end > point + 2 && t[end - 1] == '0') --end;
        t.resize(end);
    }
    return t;
}

// Writes a value. Dictionaries and atom arrays inside it are written from a list of open
// containers rather than by recursion, so that any depth fits in the stack of any thread. A
// container that holds itself (by reference) is written once: the inner occurrence is refused
// and written as null, as is an object that has no text, so the reader takes back all it wrote.
t_rux_err write_value(t_jsonwriter *x, const t_atom *a);

t_atom object_atom(void *o) {
    t_atom a;
    atom_setobj(&a, o);
    return a;
}

void *writer_writedictionary(t_jsonwriter *x, t_dictionary *d) {
    return reinterpret_cast<void *>(static_cast<intptr_t>(jsonwriter_writedictionary(x, d)));
}
void *writer_writeatomarray(t_jsonwriter *x, t_object *a) {
    if (!a || !object_valid(a) || object_classname(a) != gensym("atomarray")) return reinterpret_cast<void *>(-1);
    const t_atom value = object_atom(a);
    return reinterpret_cast<void *>(static_cast<intptr_t>(write_value(x, &value)));
}
void *writer_writeatom(t_jsonwriter *x, t_atom *a) {
    return reinterpret_cast<void *>(static_cast<intptr_t>(jsonwriter_writeatom(x, a)));
}
void *writer_getoutput(t_jsonwriter *x, t_handle *out) {
    if (!out) return reinterpret_cast<void *>(-1);
    sysmem_resizehandle(x->output, static_cast<t_ptr_size>(x->used) + 1);
    *out = x->output;
    return nullptr;
}
void *writer_detachoutput(t_jsonwriter *x, long flag) {
    x->detached = flag ? 1 : 0;
    return nullptr;
}
void writer_free(t_jsonwriter *x) {
    if (!x->detached && x->output) sysmem_freehandle(x->output);
    x->output = nullptr;
}

// An open dictionary or atom array: what it still has to write and what its end restores.
struct Open {
    t_object *container;
    bool dictionary;
    int depth;              // the writer's depth when it opened
    int32_t saved;          // a dictionary's saved entry-written flag
    std::vector<std::pair<t_symbol *, t_atom>> entries;  // a dictionary's keys and values as opened
    long count;             // an array's atoms
    t_atom *atoms;
    size_t next;
};

// Writes an atom that is no container; false for an object that cannot be written.
bool write_plain(t_jsonwriter *x, const t_atom *a) {
    char buf[64];
    switch (a->a_type) {
    case A_NOTHING: put(x, "null"); return true;
    case A_LONG:
        std::snprintf(buf, sizeof(buf), "%ld", static_cast<long>(a->a_w.w_long));
        put(x, buf);
        return true;
    case A_FLOAT: put(x, float_text(a->a_w.w_float)); return true;
    case A_SYM: {
        t_symbol *s = a->a_w.w_sym;
        if (!s || !s->name) put(x, "\"\"");
        else put_text(x, s->name);
        return true;
    }
    case A_OBJ: {
        t_object *o = a->a_w.w_obj;
        static t_symbol *const string_class = gensym("string");
        // Any other object has no text; null keeps the text readable where it stands.
        if (!o || !object_valid(o) || object_classname(o) != string_class) {
            put(x, "null");
            return false;
        }
        const char *text = string_getptr(reinterpret_cast<t_string *>(o));
        put_text(x, text ? text : "");
        return true;
    }
    case A_SEMI: put(x, "\";\""); return true;
    case A_COMMA: put(x, "\",\""); return true;
    case A_DOLLAR:
        std::snprintf(buf, sizeof(buf), "\"$%ld\"", static_cast<long>(a->a_w.w_long));
        put(x, buf);
        return true;
    case A_DOLLSYM: {
        std::string t = "$";
        t += a->a_w.w_sym && a->a_w.w_sym->name ? a->a_w.w_sym->name : "";
        if (!a->a_w.w_sym) t.clear();
        put_quoted(x, t.c_str());
        return true;
    }
    default:
        post("jsonwriter_writeatom: unsupported atom type: %d", static_cast<int>(a->a_type));
        put(x, "null");
        return true;
    }
}

// The container an atom holds, or null.
t_object *container_of(const t_atom *a, bool *dictionary) {
    if (a->a_type != A_OBJ) return nullptr;
    t_object *o = a->a_w.w_obj;
    if (!o || !object_valid(o)) return nullptr;
    static t_symbol *const dictionary_class = gensym("dictionary");
    static t_symbol *const atomarray_class = gensym("atomarray");
    t_symbol *cls = object_classname(o);
    if (cls != dictionary_class && cls != atomarray_class) return nullptr;
    *dictionary = cls == dictionary_class;
    return o;
}

// Writes the start of a container and makes it the innermost open one.
void open_container(t_jsonwriter *x, std::vector<Open> &open, t_object *o, bool dictionary) {
    Open c{o, dictionary, x->depth, 0, {}, 0, nullptr, 0};
    if (dictionary) {
        indent(x, x->depth);
        put(x, "{\r\n");
        c.saved = x->entrywritten;
        x->entrywritten = 0;
        x->depth = c.depth + 1;
        // Only the keys are wanted here (values are fetched as they are written): plain values
        // stay plain, and stand as nothing should their key be gone by then.
        rux::dictionary_visit_plain(reinterpret_cast<t_dictionary *>(o), [](const rux::DictSlot &e, void *arg) {
            t_atom v = e.value;
            if (rux::atom_is_plain(v)) {
                v.a_type = A_NOTHING;
                v.a_w.w_obj = nullptr;
            }
            static_cast<Open *>(arg)->entries.emplace_back(e.key, v);
        }, &c);
    } else {
        put(x, "[ ");
        ++x->depth;
        atomarray_getatoms(reinterpret_cast<t_atomarray *>(o), &c.count, &c.atoms);
    }
    open.push_back(std::move(c));
}

void close_container(t_jsonwriter *x, Open &c) {
    if (c.dictionary) {
        x->depth = c.depth;
        x->entrywritten = c.saved;
        put(x, "\r\n");
        indent(x, c.depth);
        put(x, "}\r\n");
    } else {
        --x->depth;
        put(x, " ]");
    }
}

t_rux_err write_value(t_jsonwriter *x, const t_atom *a) {
    t_rux_err result = 0;
    std::vector<Open> open;
    std::unordered_set<const t_object *> opened;
    // Writes one value: a container opens, anything else is written whole.
    x->toodeep = 0;
    auto value = [&](const t_atom *v) {
        bool dictionary = false;
        if (t_object *o = container_of(v, &dictionary)) {
            // Text nested deeper than the reader takes is written all the same; the writer
            // remembers it, so that a file of it is not kept (it could never be read again).
            if (open.size() >= static_cast<size_t>(kJsonMaxDepth)) x->toodeep = 1;
            if (opened.insert(o).second) {
                open_container(x, open, o, dictionary);
            } else {
                put(x, "null");
                result = -1;
            }
        } else if (!write_plain(x, v)) {
            result = -1;
        }
    };
    value(a);
    while (!open.empty()) {
        Open &c = open.back();
        if (c.dictionary ? c.next >= c.entries.size() : c.next >= static_cast<size_t>(c.count)) {
            close_container(x, c);
            opened.erase(c.container);
            open.pop_back();
            continue;
        }
        const size_t i = c.next++;
        if (c.dictionary) {
            t_symbol *key = c.entries[i].first;
            // Fetched as any reader fetches it: a string becomes its symbol.
            t_atom v;
            if (dictionary_getatom(reinterpret_cast<t_dictionary *>(c.container), key, &v) != 0) v = c.entries[i].second;
            if (x->entrywritten) put(x, ",\r\n");
            x->entrywritten = 1;
            indent(x, c.depth + 1);
            put_quoted(x, key && key->name ? key->name : "");
            put(x, " : ");
            value(&v);  // may open a container: `c` is not used after this
        } else {
            if (i) put(x, ", ");
            const t_atom v = c.atoms[i];
            value(&v);
        }
    }
    return result;
}

}  // namespace

void jsonwriter_initclass() {
    std::call_once(g_writer_once, [] {
        t_class *c = class_new("jsonwriter", reinterpret_cast<t_method>(jsonwriter_new), reinterpret_cast<t_method>(writer_free),
                               static_cast<long>(sizeof(t_jsonwriter)), nullptr, 0);
        if (!c) return;
        class_addmethod(c, reinterpret_cast<t_method>(writer_writedictionary), "writedictionary", A_CANT, 0);
        class_addmethod(c, reinterpret_cast<t_method>(writer_writeatomarray), "writeatomarray", A_CANT, 0);
        class_addmethod(c, reinterpret_cast<t_method>(writer_writeatom), "writeatom", A_CANT, 0);
        class_addmethod(c, reinterpret_cast<t_method>(writer_getoutput), "getoutput", A_CANT, 0);
        class_addmethod(c, reinterpret_cast<t_method>(writer_detachoutput), "detachoutput", A_CANT, 0);
        class_register(gensym("nobox"), c);
        g_writer_class = c;
    });
}

bool jsonwriter_lasttoodeep(t_jsonwriter *x) { return writer_valid(x) && x->toodeep; }

}  // namespace rux

extern "C" {

RUX_API t_jsonwriter *jsonwriter_new(void) {
    jsonwriter_initclass();
    if (!g_writer_class) return nullptr;
    auto *x = static_cast<t_jsonwriter *>(object_alloc(g_writer_class));
    if (!x) return nullptr;
    x->depth = 0;
    x->used = 0;
    x->entrywritten = 0;
    x->detached = 0;
    x->toodeep = 0;
    x->output = sysmem_newhandleclear(1);
    if (!x->output) {
        object_free(x);
        return nullptr;
    }
    return x;
}

RUX_API t_rux_err jsonwriter_writedictionary(t_jsonwriter *x, t_dictionary *d) {
    if (!writer_valid(x) || !d) return -1;
    const t_atom value = object_atom(d);
    return write_value(x, &value);
}

RUX_API t_rux_err jsonwriter_writeatom(t_jsonwriter *x, const t_atom *a) {
    if (!writer_valid(x) || !a) return -1;
    return write_value(x, a);
}

}  // extern "C"
