// The object box after its creation: retyping its text, saving its object's state, turning a
// legacy box line into a box dictionary, and completing class names.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "rux_atom.h"
#include "rux_atomarray.h"
#include "rux_atombuf.h"
#include "rux_attr.h"
#include "rux_binbuf.h"
#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_jpatcher.h"
#include "rux_mess.h"
#include "rux_patcher.h"
#include "rux_post.h"
#include "rux_string.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "patcher/boxes/attr_name_order.h"
#include "kernel/objects/object_internal.h"
#include "kernel/text/atom_internal.h"
#include "kernel/text/atombuf_internal.h"
#include "patcher/interface/classattr.h"
#include "patcher/document/jpatcher.h"
#include "patcher/files/jpatcher_readpass.h"
#include "newobj_internal.h"

namespace rux {

namespace {

// Only the first word counts, and it must match in full: "p voices" and "patcher" qualify,
// "patcherx" does not. Text that is empty or begins with a blank gives an empty word and so false.
bool subpatcher_text(const char *text) {
    std::string word;
    for (const char *p = text; *p && word.size() < 1023 && !std::strchr(" \t\r\n", *p); ++p) word += *p;
    return word == "p" || word == "patcher";
}

// The word ends at the first blank, tab or line break, or after 1023 characters. A leading blank
// is not skipped, so such text yields an empty string.
std::string first_word_of(const char *text) {
    std::string word;
    for (const char *p = text; *p && word.size() < 1023 && !std::strchr(" \t\r\n", *p); ++p) word += *p;
    return word;
}

// Rebuilds the text from the parsed atoms rather than from the text field, so it still gives the
// old text while the field already holds a newly typed one. A box without atoms, or a failed
// conversion, gives an empty string.
std::string box_text(t_jbox *b) {
    if (!b->textatoms) return std::string();
    t_handle h = sysmem_newhandle(0);
    long size = 0;
    std::string text;
    if (h && atombuf_totext(b->textatoms, h, &size) == RUX_ERR_NONE) text.assign(*h, static_cast<size_t>(size));
    if (h) sysmem_freehandle(h);
    return text;
}

// Copies one attribute under its own name: a single value goes in as a plain atom, several as an
// atom array. An attribute that cannot be read or holds no values leaves no entry.
void append_entry(t_dictionary *d, t_object *o, t_symbol *name) {
    long ac = 0;
    t_atom *av = nullptr;
    if (object_attr_getvalueof(o, name, &ac, &av) == RUX_ERR_NONE && ac > 0) {
        if (ac == 1) dictionary_appendatom(d, name, av);
        else dictionary_appendatomarray(d, name, reinterpret_cast<t_object *>(atomarray_new(ac, av)));
    }
    // The value block is released on every path, including the one where nothing was appended.
    sysmem_freeptr(av);
}

// The attributes of an attribute that are marked to be saved with it, or null when none is.
t_dictionary *saved_attribute_settings(t_object *attr) {
    long count = 0;
    t_symbol **names = nullptr;
    if (object_attr_getnames(attr, &count, &names) != RUX_ERR_NONE) return nullptr;
    // Sorting fixes the order of the entries, so it does not depend on the order in which the
    // attributes are listed.
    sort_attr_names(names, count);
    t_dictionary *own = nullptr;
    for (long i = 0; i < count; ++i) {
        t_object *meta = object_attr_get(attr, names[i]);
        if (!meta || !object_attr_getlong(meta, PATCHER_SYM("save"))) continue;
        // Created at the first marked attribute, so a null result tells the caller that there is
        // nothing to write. A dictionary that is returned belongs to the caller.
        if (!own) own = dictionary_new();
        append_entry(own, attr, names[i]);
    }
    sysmem_freeptr(names);
    return own;
}

// Made by the first completion query and then shared by the queries of all boxes.
t_object *g_database = nullptr;

// The box gives way to a box made from the text, which takes its place, font, name and cords.
void jnewobj_remake(t_jnewobj *x, const std::string &text);
// The box gives way to the box of the dictionary, which takes its id, place, cords and order.
void replace_with(t_jbox *b, t_dictionary *d);

}  // namespace

// Takes the text typed into the field and either updates the existing subpatcher in place or
// replaces the whole box. Without a field or a text pointer it reports an error and leaves the box
// as it was.
void jnewobj_enter(t_jnewobj *x) {
    t_jbox *b = &x->box;
    if (!b->textfield) {
        object_error(&b->header, "jnewobj_enter: no textfield!");
        return;
    }
    char *text = nullptr;
    long size = 0;
    // The text field answers its block's capacity in size, not the length of the text, so the
    // string below is built up to the terminating zero instead.
    object_method(b->textfield, PATCHER_SYM("gettextptr"), &text, &size);
    if (!text) {
        object_error(&b->header, "jnewobj_enter: textPtr is NULL!");
        return;
    }
    // The pointer belongs to the text field, so the text is copied before anything below can
    // replace the box and its field.
    const std::string newtext = text;
    // A subpatcher survives retyping only if both the old and the new text name one. Going from "p
    // a" to "p b" keeps its contents; going from "p a" to "metro 100" remakes the box.
    if (b->object && ispatcher(b->object) && subpatcher_text(box_text(b).c_str()) && subpatcher_text(newtext.c_str())) {
        // The frozen text is the old wording, and the text field prefers it to the current text in
        // an unlocked view, so it has to go. The attribute is cleared before the string is freed,
        // which keeps it from pointing at a freed object.
        if (object_attr_get(b, PATCHER_SYM("frozen_text"))) {
            t_object *frozen = object_attr_getobj(b, PATCHER_SYM("frozen_text"));
            object_attr_setobj(b, PATCHER_SYM("frozen_text"), nullptr);
            if (frozen) object_free(frozen);
        }
        atombuf_readtext(&b->textatoms, newtext.c_str(), static_cast<long>(newtext.size()));
        // The new words are evaluated with the kept patcher as their receiver, so it learns its
        // new arguments without being rebuilt.
        if (b->textatoms) atoms_eval(b->textatoms->a_argv, b->textatoms->a_argc, 0, nullptr, b->object);
        return;
    }
    jnewobj_remake(x, newtext);
}

namespace {

// Describes the new box from scratch, with only selected attributes of the old one, whereas
// jnewobj_loadanew starts from everything a save writes. The dictionary is handed to replace_with,
// which disposes of it.
void jnewobj_remake(t_jnewobj *x, const std::string &newtext) {
    t_jbox *b = &x->box;
    const std::string word = first_word_of(newtext.c_str());
    t_dictionary *d = dictionary_new();
    if (!d) return;
    dictionary_appendsym(d, PATCHER_SYM("ruxclass"), PATCHER_SYM("newobj"));
    t_class *c = class_findbyname(PATCHER_SYM("box"), gensym(word.c_str()));
    // When the first word names a user interface class, the old box's rectangles, font, colours
    // and names are not put in the dictionary; it then holds just the class and the text.
    if (!(c && (c->flags & CLASS_FLAG_UIOBJECT))) {
        for (const char *key : {"patching_rect", "presentation_rect", "fontname", "fontsize", "fontface", "color",
                                "background", "hidden", "ignoreclick"})
            append_entry(d, &b->header, gensym(key));
        dictionary_appendlong(d, PATCHER_SYM("linecount"), -1);
        dictionary_appendlong(d, PATCHER_SYM("presentation_linecount"), -1);
        for (const char *key : {"varname", "annotation", "hint"}) {
            t_symbol *v = object_attr_getsym(b, gensym(key));
            // Unset or empty names are left out, so the new box gets no blank entries.
            if (v && v->name[0]) dictionary_appendsym(d, gensym(key), v);
        }
    }
    dictionary_appendstring(d, PATCHER_SYM("text"), newtext.c_str());
    replace_with(b, d);
}

// Wraps the description the way a patcher lists its boxes, as "boxes" holding one entry whose
// "box" is d, and asks the patcher to swap it for b. It takes ownership of d on every path, so
// callers must not use or free d afterwards. A box without a patcher is left in place.
void replace_with(t_jbox *b, t_dictionary *d) {
    t_dictionary *wrapped = dictionary_new();
    t_dictionary *entry = dictionary_new();
    if (wrapped && entry) {
        dictionary_appenddictionary(entry, PATCHER_SYM("box"), reinterpret_cast<t_object *>(d));
        t_atom a;
        atom_setobj(&a, entry);
        dictionary_appendatomarray(wrapped, PATCHER_SYM("boxes"), reinterpret_cast<t_object *>(atomarray_new(1, &a)));
        // #D points at the new box's dictionary only during the replacement. The former value is
        // put back afterwards, so nested replacements do not disturb each other, and before the
        // free below, so #D is not left on a freed dictionary.
        void *saved = PATCHER_SYM("#D")->thing;
        PATCHER_SYM("#D")->thing = d;
        if (b->patcher) {
            t_atom args[2], rv;
            atom_setobj(args, wrapped);
            atom_setobj(args + 1, b);
            object_method_typed(b->patcher, PATCHER_SYM("replace"), 2, args, &rv);
        }
        PATCHER_SYM("#D")->thing = saved;
        // The dictionaries are nested by now, so only the outermost is freed. In the other branch
        // nothing has been nested yet and each one is freed by itself.
        object_free(wrapped);
    } else {
        if (wrapped) object_free(wrapped);
        if (entry) object_free(entry);
        object_free(d);
    }
}

}  // namespace

void jnewobj_loadanew(t_jnewobj *x) {
    t_jbox *b = &x->box;
    t_dictionary *d = dictionary_new();
    if (!d) return;
    // Everything a save writes of the box, so that none of it is lost to the new one.
    object_method(b, PATCHER_SYM("appendtodictionary"), d);
    // The text with its #-arguments as typed: the new box replaces them again and keeps both.
    if (object_attr_get(b, PATCHER_SYM("frozen_text")))
        if (t_object *frozen = object_attr_getobj(b, PATCHER_SYM("frozen_text")))
            if (const char *s = string_getptr(reinterpret_cast<t_string *>(frozen))) {
                // The save above may already have written a text entry, so it is removed before
                // the frozen wording goes in under the same key.
                dictionary_deleteentry(d, PATCHER_SYM("text"));
                dictionary_appendstring(d, PATCHER_SYM("text"), s);
            }
    // Its size stays as it is shown, as when its text is retyped.
    for (const char *key : {"linecount", "presentation_linecount"}) {
        dictionary_deleteentry(d, gensym(key));
        dictionary_appendlong(d, gensym(key), -1);
    }
    replace_with(b, d);
}

// Writes the inner object's state in two parts: first what its own save methods produce, then its
// attributes, sorted into up to three dictionaries according to how each is marked.
void jnewobj_jsave(t_jnewobj *x, t_dictionary *d) {
    t_jbox *b = &x->box;
    t_object *o = b->object;
    // A box that is its own object has no separate inner state to write.
    if (!o || !d || o == &b->header) return;
    // A patcher whose box text does not begin with "p" or "patcher" writes nothing here, neither
    // contents nor attributes.
    if (ispatcher(o) && !subpatcher_text(box_text(b).c_str())) return;
    if (t_method save = zgetfn(o, PATCHER_SYM("save"))) {
        t_binbuf *bb = binbuf_new();
        save(o, bb);
        // The buffer itself becomes the entry, so it is not freed here. The one for "save2" is
        // only read out into atoms and is therefore freed.
        dictionary_appendbinbuf(d, PATCHER_SYM("save"), bb);
    }
    if (t_method save2 = zgetfn(o, PATCHER_SYM("save2"))) {
        t_binbuf *bb = binbuf_new();
        save2(o, bb);
        std::vector<t_atom> atoms;
        // These two hold the read position in the buffer: both start at 0 and binbuf_getatom moves
        // them on with each atom.
        long type = 0, value = 0;
        t_atom a;
        while (binbuf_getatom(bb, &type, &value, &a) == 0) atoms.push_back(a);
        dictionary_appendatoms(d, PATCHER_SYM("save2"), static_cast<long>(atoms.size()), atoms.data());
        object_free(bb);
    }
    // Written here for a copy, an undo record or the document's file alike: only the document's
    // save marks the subpatcher saved (a copy must not make its changes look saved).
    if (t_method append = zgetfn(o, PATCHER_SYM("appendtodictionary"))) append(o, d);
    long count = 0;
    t_symbol **names = nullptr;
    if (object_attr_getnames(o, &count, &names) != RUX_ERR_NONE) return;
    sort_attr_names(names, count);
    // Each stays null until an attribute needs it, so a group without attributes gets no entry in
    // d. The three tests in the loop are independent, and one attribute may land in several
    // groups.
    t_dictionary *saved = nullptr, *frozen = nullptr, *attrattrs = nullptr;
    for (long i = 0; i < count; ++i) {
        t_object *attr = object_attr_get(o, names[i]);
        if (!attr) continue;
        if (object_attr_getlong(attr, PATCHER_SYM("save"))) {
            if (!saved) saved = dictionary_new();
            append_entry(saved, o, names[i]);
        }
        if (object_attr_getlong(attr, PATCHER_SYM("frozen"))) {
            if (!frozen) frozen = dictionary_new();
            long ac = 0;
            t_atom *av = nullptr;
            // The value comes from the attribute's stored freezevalue, not from the object's
            // present state: with 5 stored and the object now at 7, 5 is written here.
            if (object_attr_getvalueof(attr, PATCHER_SYM("freezevalue"), &ac, &av) == RUX_ERR_NONE && ac > 0)
                dictionary_appendatoms(frozen, names[i], ac, av);
            sysmem_freeptr(av);
        }
        if (object_attr_getlong(attr, PATCHER_SYM("attr_attr_save")))
            if (t_dictionary *own = saved_attribute_settings(attr)) {
                if (!attrattrs) attrattrs = dictionary_new();
                dictionary_appenddictionary(attrattrs, names[i], reinterpret_cast<t_object *>(own));
            }
    }
    sysmem_freeptr(names);
    if (saved) dictionary_appenddictionary(d, PATCHER_SYM("saved_object_attributes"), reinterpret_cast<t_object *>(saved));
    if (frozen)
        dictionary_appenddictionary(d, PATCHER_SYM("frozen_object_attributes"), reinterpret_cast<t_object *>(frozen));
    if (attrattrs)
        dictionary_appenddictionary(d, PATCHER_SYM("saved_attribute_attributes"), reinterpret_cast<t_object *>(attrattrs));
}

// The legacy line holds left, top, width, a packed font word and then the words of the text. Each
// part becomes an entry of d, which the caller supplies and keeps.
void jnewobj_fromlegacy(long argc, t_atom *argv, t_dictionary *d, t_symbol *selector, long linecount) {
    if (!d) return;
    // A line shorter than its place and font counts the missing numbers as 0.
    t_atom padded[4];
    if (argc < 4 || !argv) {
        for (long i = 0; i < 4; ++i) {
            if (argv && i < argc) padded[i] = argv[i];
            else atom_setlong(padded + i, 0);
        }
        // With two numbers given, left and top are kept while width and font become 0. Since argc
        // is now exactly 4, the text step below is skipped.
        argv = padded;
        argc = 4;
    }
    t_atom rect[4];
    // Coordinates are cut to signed 16 bits, so 70000 becomes 4464.
    atom_setfloat(rect, static_cast<short>(atom_getlong(argv)));
    atom_setfloat(rect + 1, static_cast<short>(atom_getlong(argv + 1)));
    atom_setfloat(rect + 2, static_cast<short>(atom_getlong(argv + 2)));
    // The line carries no height, so it starts at 0.
    atom_setfloat(rect + 3, 0);
    dictionary_appendatoms(d, PATCHER_SYM("patching_rect"), 4, rect);
    // The font number sits in the upper 16 bits and the size in the lower 16: 196617 is 3 * 65536
    // + 9, which gives font 3 at size 9.
    const auto word = static_cast<uint32_t>(atom_getlong(argv + 3));
    double size = static_cast<short>(word & 0xFFFF);
    t_symbol *fontname = nullptr;
    t_object *patcher = nullptr;
    // Without a "#P" entry the patcher stays null and is passed on as null.
    dictionary_getobject(d, PATCHER_SYM("#P"), &patcher);
    // The size goes in by address, so the lookup may adjust it; the adjusted value is what gets
    // written as fontsize.
    jpatcher_getboxfont(patcher, static_cast<short>(word >> 16), &size, &fontname);
    if (fontname) dictionary_appendsym(d, PATCHER_SYM("fontname"), fontname);
    dictionary_appendfloat(d, PATCHER_SYM("fontsize"), size);
    dictionary_appendlong(d, PATCHER_SYM("linecount"), linecount);
    if (argc > 4) {
        char *text = nullptr;
        long size_text = 0;
        // A document whose read is stopped makes no box: the words of a long line are not
        // written out.
        if (atom_gettext_until(argc - 4, argv + 4, &size_text, &text, 0, jpatcher_readstopped) == RUX_ERR_NONE && text) {
            // The entry takes the text as it is, not a copy: a line may hold megabytes.
            t_object *s = reinterpret_cast<t_object *>(string_new(nullptr));
            if (s) {
                object_method(s, PATCHER_SYM("setptr"), text);
                // Once the string holds the text, freeing the string is the only release needed
                // when the append fails. If no string could be made, the text block is still ours
                // and is freed directly.
                if (dictionary_appendobject(d, PATCHER_SYM("text"), s) != RUX_ERR_NONE) object_free(s);
            } else {
                sysmem_freeptr(text);
            }
        }
    }
    if (selector == PATCHER_SYM("newobj")) dictionary_appendlong(d, PATCHER_SYM("donewobj"), 1);
}

// Builds the query for names that begin with the prefix: valid objects, or those with flag bit 2
// set, and valid patchers that have been typed before. A null prefix counts as empty.
std::string jnewobj_completionquery(const char *prefix) {
    // The prefix is text inside a quoted SQL literal: "%" is escaped with "?" (the query's escape
    // character) and a quote is doubled, so that no prefix can change the query.
    std::string escaped;
    // The prefix a%'b becomes a?%''b.
    for (const char *p = prefix ? prefix : ""; *p; ++p) {
        if (*p == '%') escaped += '?';
        if (*p == '\'') escaped += '\'';
        escaped += *p;
    }
    const std::string sep = " \t\t\t\t\t\t";
    char like[4096];
    // The doubled percent sign prints as one, the wildcard after the prefix: "met" gives LIKE
    // 'met%'.
    std::snprintf(like, sizeof(like), "WHERE name LIKE '%s%%' ESCAPE '?' AND flags < 8 AND", escaped.c_str());
    return "SELECT DISTINCT name FROM objects" + sep + "JOIN files ON objects.file_id_ext = files.file_id" + sep + like +
           sep + "((( role_id_ext IN (SELECT role_id FROM roles WHERE rolename = 'object') AND (validity > 0) OR flags & 2)) OR" +
           sep + " ( role_id_ext IN (SELECT role_id FROM roles WHERE rolename = 'patcher') AND typed_usage_count > 0 AND validity > 0))" +
           sep + "ORDER BY name ASC";
}

// Runs the completion query and returns the matching names in a newly allocated array, which the
// caller must free; the symbols in it are not the caller's to free.
void jnewobj_autocompletion_query(t_jnewobj *, const char *prefix, long *count, t_symbol ***names) {
    // Both results are cleared first, so every early return reads as "no names".
    if (count) *count = 0;
    if (names) *names = nullptr;
    if (!prefix || !count || !names) return;
    if (!g_database) g_database = static_cast<t_object *>(object_new_typed(PATCHER_SYM("box"), gensym("ezquery"), 0, nullptr));
    if (!g_database) return;
    const std::string query = jnewobj_completionquery(prefix);
    t_atom q, rv;
    atom_setsym(&q, gensym(query.c_str()));
    // Preset to a null object, so a call that sets no result is caught by the check below instead
    // of leaving an undefined value.
    atom_setobj(&rv, nullptr);
    object_method_typed(g_database, gensym("sqlstring"), 1, &q, &rv);
    if (rv.a_type != A_OBJ || !rv.a_w.w_obj) return;
    t_object *result = rv.a_w.w_obj;
    if (!reinterpret_cast<intptr_t>(object_method(result, gensym("getsize")))) return;
    long rowcount = 0;
    t_object **rows = nullptr;
    object_method(result, gensym("getatoms"), &rowcount, &rows);
    std::vector<t_symbol *> found;
    const size_t len = std::strlen(prefix);
    for (long i = 0; rows && i < rowcount; ++i) {
        t_atom column;
        // Starting from a non-symbol makes a row that yields no name fail the type test and be
        // skipped.
        atom_setobj(&column, nullptr);
        object_method(rows[i], gensym("getindex"), reinterpret_cast<void *>(0), &column);
        if (column.a_type != A_SYM) continue;
        // SQL's LIKE can match more loosely than the typed prefix: an underscore stands for any
        // character, so "a_b" may also bring "axb". Comparing the bytes here, case included, keeps
        // only true continuations.
        if (std::strncmp(column.a_w.w_sym->name, prefix, len) == 0) found.push_back(column.a_w.w_sym);
    }
    if (found.empty()) return;
    *names = reinterpret_cast<t_symbol **>(sysmem_newptr(static_cast<long>(sizeof(t_symbol *) * found.size())));
    // The count is set only after the array has been filled, so a failed allocation leaves it at 0
    // with null names.
    if (!*names) return;
    std::memcpy(*names, found.data(), sizeof(t_symbol *) * found.size());
    *count = static_cast<long>(found.size());
}

}  // namespace rux
