// Texts and lists read from JSON into dictionaries: every getter answers what it answers for a
// dictionary holding string and atom array objects, pointers handed out stay valid when the
// object is later asked for, documents read, changed and written come out byte for byte, and the
// kernel objects a read patcher makes grow by a small constant per box.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "rux.h"
#include "common/json_value_util.h"
#include "kernel/text/atom_internal.h"
#include "kernel/objects/object_internal.h"
#include "rux_atomarray.h"
#include "rux_dictionary.h"
#include "rux_json.h"
#include "rux_string.h"

namespace {

// Holds one case of each kind the getters treat differently: a long and a short text, a list
// mixing numbers and texts, an empty list, a nested dictionary with its own text and list, a
// number, and the texts ";" and "$1", which are read as special atoms.
const char *const kDocument =
    "{\"name\":\"a longer text than a short one\",\"short\":\"ab\",\"rect\":[1,2.5,\"x\",\"y z\"],"
    "\"empty\":[],\"nested\":{\"t\":\"inner\",\"list\":[\"q\",3]},\"num\":7,\"semi\":\";\",\"dollar\":\"$1\"}";

// The result belongs to the caller and outlives the reader, which is freed here.
t_dictionary *read_json(const std::string &text) {
    t_jsonreader *reader = jsonreader_new();
    t_atom out;
    // With a null object in place beforehand, a parse that stores nothing yields a null pointer
    // for the callers to catch.
    atom_setobj(&out, nullptr);
    const t_rux_err err = jsonreader_parse(reader, text.c_str(), static_cast<long>(text.size()), &out);
    object_free(reader);
    EXPECT_EQ(err, RUX_ERR_NONE) << text;
    return reinterpret_cast<t_dictionary *>(out.a_w.w_obj);
}

// The same entries made through the API, as objects from the start.
t_dictionary *built() {
    t_dictionary *d = dictionary_new();
    dictionary_appendstring(d, gensym("name"), "a longer text than a short one");
    dictionary_appendstring(d, gensym("short"), "ab");
    t_atom rect[4];
    atom_setlong(rect, 1);
    atom_setfloat(rect + 1, 2.5);
    // Texts inside a list are string objects here, the form the read list has to be
    // indistinguishable from.
    atom_setobj(rect + 2, string_new("x"));
    atom_setobj(rect + 3, string_new("y z"));
    t_atomarray *r = atomarray_new(4, rect);
    // An owning array frees the strings in it along with itself; without this, freeing the
    // dictionary would leave them alive.
    rux::atomarray_setowns(r, true);
    dictionary_appendatomarray(d, gensym("rect"), reinterpret_cast<t_object *>(r));
    t_atomarray *e = atomarray_new(0, nullptr);
    rux::atomarray_setowns(e, true);
    dictionary_appendatomarray(d, gensym("empty"), reinterpret_cast<t_object *>(e));
    t_dictionary *n = dictionary_new();
    dictionary_appendstring(n, gensym("t"), "inner");
    t_atom list[2];
    atom_setobj(list, string_new("q"));
    atom_setlong(list + 1, 3);
    t_atomarray *l = atomarray_new(2, list);
    rux::atomarray_setowns(l, true);
    dictionary_appendatomarray(n, gensym("list"), reinterpret_cast<t_object *>(l));
    // From here on the nested dictionary belongs to d, so callers free the outer one alone.
    dictionary_appenddictionary(d, gensym("nested"), reinterpret_cast<t_object *>(n));
    dictionary_appendlong(d, gensym("num"), 7);
    // The reader makes a semicolon atom of the text ";" and a dollar atom of "$1". Both are built
    // by hand to match, the second with the 1 as its number.
    t_atom semi;
    semi.a_type = A_SEMI;
    semi.a_w.w_long = 0;
    dictionary_appendatom(d, gensym("semi"), &semi);
    t_atom dollar;
    dollar.a_type = A_DOLLAR;
    dollar.a_w.w_long = 1;
    dictionary_appendatom(d, gensym("dollar"), &dollar);
    return d;
}

// Spells an atom by kind and content, never by address, so that values in two separate
// dictionaries can compare equal. The prefixes keep kinds apart: the long 1 gives "l1", the symbol
// "s:1", a string object "str:1". Arrays recurse, so rect becomes "[l1 f2.500000 str:x str:y z]",
// and other objects give their class name.
std::string atom_text(const t_atom &a) {
    switch (a.a_type) {
    case A_NOTHING: return "nothing";
    case A_LONG: return "l" + std::to_string(a.a_w.w_long);
    case A_FLOAT: return "f" + std::to_string(a.a_w.w_float);
    case A_SYM: return "s:" + std::string(a.a_w.w_sym->name);
    case A_SEMI: return ";";
    case A_DOLLAR: return "$" + std::to_string(a.a_w.w_long);
    case A_OBJ: {
        t_symbol *c = object_classname(a.a_w.w_obj);
        if (c == gensym("string")) return "str:" + std::string(string_getptr(reinterpret_cast<t_string *>(a.a_w.w_obj)));
        if (c == gensym("atomarray")) {
            auto *x = reinterpret_cast<t_atomarray *>(a.a_w.w_obj);
            std::string t = "[";
            for (long i = 0; i < x->ac; ++i) t += (i ? " " : "") + atom_text(x->av[i]);
            return t + "]";
        }
        return c ? c->name : "?";
    }
    default: return "type" + std::to_string(a.a_type);
    }
}

std::string written(t_dictionary *d) {
    t_jsonwriter *w = jsonwriter_new();
    EXPECT_EQ(jsonwriter_writedictionary(w, d), RUX_ERR_NONE);
    t_handle h = nullptr;
    object_method(w, gensym("getoutput"), &h);
    // The handle is a pointer to the text pointer, so both levels are checked; either being null
    // gives an empty string. The text is copied before the writer goes.
    std::string text = h && *h ? std::string(*h) : std::string();
    object_free(w);
    return text;
}

// One question asked of a dictionary, its answer as text.
struct Question {
    // Printed when a comparison fails, to tell which question it was.
    const char *name;
    // May change the dictionary it is given, so it has to be run on the read and the built one
    // alike.
    std::function<std::string(t_dictionary *)> ask;
};

// Puts the outcome into the text, so that a failed call and a successful one with the same value
// still compare as different.
std::string err_and(t_rux_err err, const std::string &t) { return (err == RUX_ERR_NONE ? "ok " : "err ") + t; }

// The atoms a getter of lists answers for a key, as text.
std::string atoms_of(t_rux_err (*get)(t_dictionary *, t_symbol *, long *, t_atom **), t_dictionary *d, const char *key) {
    // Zero and null beforehand mean that a getter which fails without writing them gives an empty
    // list instead of a stray read.
    long ac = 0;
    t_atom *av = nullptr;
    // The getter comes in as a function pointer, which lets dictionary_getatoms and
    // dictionary_lookupatoms go through the same check.
    const t_rux_err err = get(d, gensym(key), &ac, &av);
    std::string t;
    for (long i = 0; i < ac; ++i) t += atom_text(av[i]) + " ";
    return err_and(err, t);
}

const std::vector<Question> &questions() {
    // The order matters for the run in a row: later questions see what earlier ones converted, and
    // the two that delete or replace entries stand last so that the others still find the whole
    // document.
    static const std::vector<Question> q = {
        {"getstring name", [](t_dictionary *d) {
             const char *t = nullptr;
             const t_rux_err err = dictionary_getstring(d, gensym("name"), &t);
             // A std::string cannot be made from a null pointer, so a missing text is spelled out.
             return err_and(err, t ? t : "null");
         }},
        {"getstring rect", [](t_dictionary *d) {
             // rect is a list, so this compares what asking for the wrong kind gives, both the
             // error and the pointer.
             const char *t = nullptr;
             const t_rux_err err = dictionary_getstring(d, gensym("rect"), &t);
             return err_and(err, t ? t : "null");
         }},
        {"entryisstring", [](t_dictionary *d) {
             // One digit per key, joined into one text, so a single comparison covers a text, a
             // list and a number.
             return std::to_string(dictionary_entryisstring(d, gensym("name"))) +
                    std::to_string(dictionary_entryisstring(d, gensym("rect"))) +
                    std::to_string(dictionary_entryisstring(d, gensym("num")));
         }},
        {"entryisatomarray", [](t_dictionary *d) {
             return std::to_string(dictionary_entryisatomarray(d, gensym("rect"))) +
                    std::to_string(dictionary_entryisatomarray(d, gensym("empty"))) +
                    std::to_string(dictionary_entryisatomarray(d, gensym("name")));
         }},
        {"getatom short", [](t_dictionary *d) {
             t_atom a;
             const t_rux_err err = dictionary_getatom(d, gensym("short"), &a);
             return err_and(err, atom_text(a));
         }},
        {"getsym name", [](t_dictionary *d) {
             // In the row of questions this fetch leaves a symbol under name, and the questions
             // after it are answered from that.
             t_symbol *s = nullptr;
             const t_rux_err err = dictionary_getsym(d, gensym("name"), &s);
             return err_and(err, s ? s->name : "null");
         }},
        {"getsym rect", [](t_dictionary *d) {
             t_symbol *s = nullptr;
             const t_rux_err err = dictionary_getsym(d, gensym("rect"), &s);
             return err_and(err, s ? s->name : "null");
         }},
        {"lookupatoms rect", [](t_dictionary *d) { return atoms_of(dictionary_lookupatoms, d, "rect"); }},
        {"getatoms rect", [](t_dictionary *d) { return atoms_of(dictionary_getatoms, d, "rect"); }},
        {"getatoms empty", [](t_dictionary *d) {
             // Starting at -1 separates a count of 0 that was written from one left untouched.
             long ac = -1;
             t_atom *av = nullptr;
             const t_rux_err err = dictionary_getatoms(d, gensym("empty"), &ac, &av);
             return err_and(err, std::to_string(ac));
         }},
        {"getatoms name", [](t_dictionary *d) {
             long ac = 0;
             t_atom *av = nullptr;
             const t_rux_err err = dictionary_getatoms(d, gensym("name"), &ac, &av);
             // The first atom is looked at only when the count says there is one; av may still be
             // null otherwise.
             return err_and(err, std::to_string(ac) + " " + (ac ? atom_text(av[0]) : ""));
         }},
        {"lookupatoms short", [](t_dictionary *d) {
             long ac = 0;
             t_atom *av = nullptr;
             const t_rux_err err = dictionary_lookupatoms(d, gensym("short"), &ac, &av);
             return err_and(err, std::to_string(ac) + " " + (ac ? atom_text(av[0]) : ""));
         }},
        {"getatomarray rect", [](t_dictionary *d) {
             t_object *o = nullptr;
             const t_rux_err err = dictionary_getatomarray(d, gensym("rect"), &o);
             // Wrapped in an atom so that atom_text compares the elements; the addresses of the
             // two arrays necessarily differ.
             t_atom a;
             atom_setobj(&a, o);
             return err_and(err, atom_text(a));
         }},
        {"getatomarray name", [](t_dictionary *d) {
             t_object *o = nullptr;
             const t_rux_err err = dictionary_getatomarray(d, gensym("name"), &o);
             return err_and(err, o ? "obj" : "null");
         }},
        {"getobject name", [](t_dictionary *d) {
             t_object *o = nullptr;
             const t_rux_err err = dictionary_getobject(d, gensym("name"), &o);
             t_atom a;
             atom_setobj(&a, o);
             return err_and(err, atom_text(a));
         }},
        {"nested list", [](t_dictionary *d) {
             t_object *n = nullptr;
             // The question goes one level down, because lists inside a nested dictionary have to
             // answer like those at the top.
             dictionary_getdictionary(d, gensym("nested"), &n);
             return atoms_of(dictionary_getatoms, reinterpret_cast<t_dictionary *>(n), "list");
         }},
        {"funall", [](t_dictionary *d) {
             std::string t;
             // Visits the entries in dictionary order, so key order is compared together with the
             // values.
             dictionary_funall(d, reinterpret_cast<t_method>(+[](t_dictionary_entry *e, std::string *out) {
                                   t_atom v;
                                   dictionary_entry_getvalue(e, &v);
                                   *out += std::string(dictionary_entry_getkey(e)->name) + "=" + atom_text(v) + " ";
                               }),
                               &t);
             return t;
         }},
        {"hasentry", [](t_dictionary *d) {
             return std::to_string(dictionary_hasentry(d, gensym("rect"))) + std::to_string(dictionary_hasentry(d, gensym("name")));
         }},
        {"written", [](t_dictionary *d) { return written(d); }},
        {"clone written", [](t_dictionary *d) {
             // The clone is written after the original may have been partly converted, so it must
             // copy both forms faithfully.
             t_dictionary *c = dictionary_clone(d);
             std::string t = written(c);
             object_free(c);
             return t;
         }},
        {"deleteentry", [](t_dictionary *d) {
             // Removes one list and one text; of the eight entries six remain.
             dictionary_deleteentry(d, gensym("rect"));
             dictionary_deleteentry(d, gensym("name"));
             return std::to_string(dictionary_getentrycount(d));
         }},
        {"restore", [](t_dictionary *d) {
             // Stores a new text over an existing key, then reads it back and writes the whole
             // dictionary.
             dictionary_appendstring(d, gensym("short"), "cd");
             const char *t = nullptr;
             dictionary_getstring(d, gensym("short"), &t);
             const std::string got = t;  // writing turns the string into a symbol
             return got + written(d);
         }},
    };
    return q;
}

// Every order of questions would be too many; each question alone, and all of them in a row
// (each later one sees what the earlier ones turned into symbols and objects), answer alike.
TEST(DictionaryReadValues, EveryGetterAnswersAsForObjectValues) {
    for (const Question &q : questions()) {
        // A fresh pair for each question keeps the conversions and deletions of one from reaching
        // the next.
        t_dictionary *read = read_json(kDocument);
        t_dictionary *made = built();
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(q.ask(read), q.ask(made)) << q.name;
        object_free(read);
        object_free(made);
    }
    t_dictionary *read = read_json(kDocument);
    t_dictionary *made = built();
    // One pair serves the whole list here, so both dictionaries go through the same changes in the
    // same order.
    for (const Question &q : questions()) EXPECT_EQ(q.ask(read), q.ask(made)) << "in a row: " << q.name;
    object_free(read);
    object_free(made);
}

TEST(DictionaryReadValues, PointersHandedOutStayWhenTheObjectIsAskedFor) {
    t_dictionary *d = read_json(kDocument);
    const char *text = nullptr;
    // text and av are borrowed from d. They are taken first, before any object for these entries
    // has been asked for, which is the order this test is about.
    ASSERT_EQ(dictionary_getstring(d, gensym("name"), &text), RUX_ERR_NONE);
    long ac = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, gensym("rect"), &ac, &av), RUX_ERR_NONE);
    ASSERT_EQ(ac, 4);
    // The string object as an entry hands it out (a fetch would turn it into a symbol).
    t_object *s = nullptr;
    dictionary_funall(d, reinterpret_cast<t_method>(+[](t_dictionary_entry *e, t_object **out) {
                          t_atom v;
                          dictionary_entry_getvalue(e, &v);
                          // s stays null if name no longer holds an object, and the ASSERT after
                          // the walk catches that.
                          if (dictionary_entry_getkey(e) == gensym("name") && v.a_type == A_OBJ) *out = v.a_w.w_obj;
                      }),
                      &s);
    ASSERT_NE(s, nullptr);
    // The string object must use the very characters handed out earlier. A copy would leave text
    // pointing at storage that could go away on its own.
    EXPECT_EQ(string_getptr(reinterpret_cast<t_string *>(s)), text);
    t_object *array = nullptr;
    ASSERT_EQ(dictionary_getatomarray(d, gensym("rect"), &array), RUX_ERR_NONE);
    // The same for the list: the array object has to take over the atoms at their address.
    EXPECT_EQ(reinterpret_cast<t_atomarray *>(array)->av, av);
    // Asked again: the same objects.
    t_object *again = nullptr;
    dictionary_getatomarray(d, gensym("rect"), &again);
    EXPECT_EQ(again, array);
    const char *now = nullptr;
    dictionary_getstring(d, gensym("name"), &now);
    EXPECT_EQ(now, text);
    // Releases everything fetched above; none of those pointers is freed separately.
    object_free(d);
}

TEST(DictionaryReadValues, ReadChangedAndWrittenComesOutByteForByte) {
    t_dictionary *d = read_json(kDocument);
    // The first output is the reference, not kDocument, because the writer has its own spacing.
    // Reading that output and writing it again must change nothing.
    const std::string unchanged = written(d);
    t_dictionary *again = read_json(unchanged);
    EXPECT_EQ(written(again), unchanged);
    object_free(again);

    // Change a fetched array and string in place, replace a value, and write.
    t_object *array = nullptr;
    ASSERT_EQ(dictionary_getatomarray(d, gensym("rect"), &array), RUX_ERR_NONE);
    t_atom more;
    atom_setlong(&more, 9);
    // The array is changed through the fetched pointer and not stored again, so the writer has to
    // use the object and not the list as it was read.
    atomarray_appendatom(reinterpret_cast<t_atomarray *>(array), &more);
    dictionary_appendstring(d, gensym("short"), "changed");
    t_object *nested = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, gensym("nested"), &nested), RUX_ERR_NONE);
    dictionary_deleteentry(reinterpret_cast<t_dictionary *>(nested), gensym("list"));

    // The same edits are made to the dictionary built through the API, which gives the expected
    // text.
    t_dictionary *m = built();
    t_object *marray = nullptr;
    dictionary_getatomarray(m, gensym("rect"), &marray);
    // The same atom can go into both arrays, since it holds a plain long and no object.
    atomarray_appendatom(reinterpret_cast<t_atomarray *>(marray), &more);
    dictionary_appendstring(m, gensym("short"), "changed");
    t_object *mnested = nullptr;
    dictionary_getdictionary(m, gensym("nested"), &mnested);
    dictionary_deleteentry(reinterpret_cast<t_dictionary *>(mnested), gensym("list"));

    EXPECT_EQ(written(d), written(m));
    // Equality alone would also hold if both outputs were empty or both lacked the edit.
    EXPECT_NE(written(d).find("\"short\" : \"changed\""), std::string::npos);
    object_free(d);
    object_free(m);
}

// Read documents of n boxes in chains, as patchers are saved: the kernel objects they hold.
std::string chain_document(long n) {
    std::string t = "{\"patcher\":{\"rect\":[0,0,800,600],\"boxes\":[";
    // Boxes are laid out 40 to a row, 20 apart across and 30 down: i = 41 gives x = 20 and y = 30.
    // The ids start at 1.
    for (long i = 0; i < n; ++i)
        t += std::string(i ? "," : "") + "{\"box\":{\"maxclass\":\"newobj\",\"text\":\"+ 1\",\"id\":\"obj-" +
             std::to_string(i + 1) + "\",\"numinlets\":2,\"numoutlets\":1,\"outlettype\":[\"int\"],\"patching_rect\":[" +
             std::to_string(i % 40 * 20) + "," + std::to_string(i / 40 * 30) + ",40,22]}}";
    t += "],\"lines\":[";
    // Each cord joins a box to the next, so n boxes have n - 1 cords.
    for (long i = 0; i + 1 < n; ++i)
        t += std::string(i ? "," : "") + "{\"patchline\":{\"source\":[\"obj-" + std::to_string(i + 1) +
             "\",0],\"destination\":[\"obj-" + std::to_string(i + 2) + "\",0]}}";
    return t + "]}}";
}

// The text is built before the first count and read_json frees its reader, so the difference is
// what the dictionary itself holds.
long objects_for(long n) {
    const std::string text = chain_document(n);
    const long before = rux::objects_live_count();
    t_dictionary *d = read_json(text);
    const long after = rux::objects_live_count();
    object_free(d);
    // Freeing the dictionary must bring the count back exactly; a list or text left alive would
    // show here.
    EXPECT_EQ(rux::objects_live_count(), before);
    return after - before;
}

TEST(DictionaryReadValues, ObjectsOfAReadPatcherGrowByASmallConstantPerBox) {
    const long small = objects_for(100);
    // Subtracting the two sizes cancels the objects a document has regardless of its length and
    // leaves the cost of 900 more boxes and cords.
    const long large = objects_for(1000);
    // A box: its dictionary and the one holding it; a cord: its two dictionaries. Texts and lists
    // that are values of keys, and the texts in those lists, make no object.
    EXPECT_LE(large - small, 4 * 900) << small << " " << large;
    // 1000 boxes and 999 cords account for 3998, which leaves 12 for the outer dictionaries and
    // the arrays of boxes and lines.
    EXPECT_LE(large, 4 * 1000 + 10);
}

}  // namespace
