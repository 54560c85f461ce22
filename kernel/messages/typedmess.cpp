// Typed message dispatch: a selector and a list of atoms checked against the method's declared
// argument types, converted, and delivered as plain arguments. Nothing is allocated per message.
#include <cstring>

#include "rux_class.h"
#include "rux_mess.h"
#include "rux_object.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "app/objmaker.h"
#include "kernel/objects/object_busy.h"
#include "kernel/objects/object_internal.h"
#include "system/info/post.h"

namespace rux {

namespace {

// A call may carry at most 13 words, a double counting two.
constexpr int kMaxWords = 13;
// Each argument takes at least one word, so an argument the arrays below have no room for belongs
// to a call that deliver refuses as too long.
constexpr int kMaxArgs = 13;

struct Collected {
    intptr_t words[kMaxArgs];
    double doubles[kMaxArgs];
    int nwords = 0;    // integer-class arguments
    int ndoubles = 0;  // float arguments
    int size = 0;      // in 32-bit words, a double counting two
    int count = 0;     // arguments in declaration order
    int types[kMaxArgs];
};

// When an array is full only the store is skipped; the counters go on rising, so deliver still
// sees the true size.
void add_word(Collected &c, intptr_t w, int type) {
    if (c.count < kMaxArgs) c.types[c.count] = type;
    ++c.count;
    if (c.nwords < kMaxArgs) c.words[c.nwords] = w;
    ++c.nwords;
    ++c.size;
}

// Seven floats, the longest list that class_addmethod records, come to 14 words and are refused by
// deliver, while six make 12 and pass that limit.
void add_double(Collected &c, double d) {
    if (c.count < kMaxArgs) c.types[c.count] = A_FLOAT;
    ++c.count;
    if (c.ndoubles < kMaxArgs) c.doubles[c.ndoubles] = d;
    ++c.ndoubles;
    c.size += 2;
}

// A symbol such as "#1" may stand where a number is declared and is then taken as zero; another
// symbol there makes typedmess_callmethod refuse the message.
bool is_pound_symbol(const t_atom &a) { return a.a_type == A_SYM && a.a_w.w_sym && a.a_w.w_sym->name[0] == '#'; }

// The keys of argument combinations that the original calling table accepts: one to three long,
// float and symbol arguments that contain a float. A key is at most 0x333: one bit each.
struct KnownCombinations {
    uint64_t bits[(0x333 >> 6) + 1] = {};
    constexpr KnownCombinations() {
        const int known[] = {0x2,   0x12,  0x21,  0x22,  0x23,  0x32,  0x112, 0x121, 0x122,
                             0x123, 0x132, 0x211, 0x212, 0x213, 0x221, 0x222, 0x223, 0x231,
                             0x232, 0x233, 0x312, 0x321, 0x322, 0x323, 0x332};
        // A key picks a 64-bit word by its upper part and a bit by its low six bits: 0x112 is 274,
        // so word 4, bit 18.
        for (int k : known) bits[k >> 6] |= uint64_t{1} << (k & 63);
    }
};
constexpr KnownCombinations kKnownCombinations;

bool combination_known(int key) {
    return key >= 0 && key <= 0x333 && (kKnownCombinations.bits[key >> 6] >> (key & 63) & 1);
}

void *deliver(t_object *x, t_messlist *mp, t_symbol *s, const Collected &c) {
    // Functions reached through objmaker() take no object argument, as the call in deliver_list
    // shows, and their result is recorded in g_rux_newest.
    bool maker = x && x == objmaker();
    // Only short calls with a float are looked up: two floats make 4 words and are checked, two
    // floats and an integer make 5 and skip the table.
    if (c.ndoubles > 0 && c.count <= 3 && c.size <= 4) {
        int key = 0;
        // The first argument lands in the lowest four bits, so type codes 1 and then 2 give 1 + (2
        // << 4) = 0x21.
        for (int i = 0; i < c.count; ++i) key += c.types[i] << (4 * i);
        if (!combination_known(key)) {
            error("%s: %d: unknown argument combination", s->name, key);
            return nullptr;
        }
    }
    // This must stand before the call: past the limit, nwords can exceed the number of entries
    // that were stored.
    if (c.size > kMaxWords) {
        object_error(x, "message too long (\"%s\")", s->name);
        return nullptr;
    }
    void *result = call_method_words(mp->fun, x, !maker, c.words, c.nwords, c.doubles, c.ndoubles);
    if (maker) g_rux_newest = result;
    return result;
}

void *deliver_list(t_object *x, t_messlist *mp, t_symbol *s, long ac, t_atom *av) {
    if (x && x == objmaker()) {
        void *result = reinterpret_cast<void *(*)(t_symbol *, long, t_atom *)>(mp->fun)(s, ac, av);
        g_rux_newest = result;
        return result;
    }
    return mp->fun(x, s, ac, av);
}

// A method that answers in a result atom, sent as a message (a line of patcher text such as
// "#P connect ..."): the answer goes to a result atom of its own and the method's return is
// passed on.
void *deliver_listback(t_object *x, t_messlist *mp, t_symbol *s, long ac, t_atom *av) {
    t_atom rv{};
    return mp->fun(x, s, ac, av, &rv);
}

}  // namespace

// Settles what answers a selector, with m the entry already found, if any. A found method gives
// way to a typed wrapper of the same name. Without one, an attribute accessor is tried, then
// "anything", and last comes a report and null.
t_messlist *typedmess_findother(t_object *x, t_symbol *s, t_messlist *m, long noanything) {
    if (!object_valid(x)) {
        post_bug("typedmess: %s: corrupt object", s ? s->name : "");
        return nullptr;
    }
    t_class *c = object_class_of(x);
    if (m) {
        if (t_messlist *wrapper = class_typedwrapper_get(c, s)) return wrapper;
        return m;
    }
    // An attribute the user may not reach turns this on again below, so "anything" can answer even
    // when the caller passed noanything.
    bool offer_anything = !noanything;
    if (!(c->flags & CLASS_FLAG_NOATTRIBUTES)) {
        void *attr = nullptr;
        long get = 0;
        if (object_attr_method(x, s, &attr, &get) && attr) {
            // Skips the three letters of the "get" prefix, so "getcolor" is checked as the
            // attribute "color".
            t_symbol *name = get ? gensym(s->name + 3) : s;
            if (get && object_attr_usercanget(x, name)) return mess_attr_getdump();
            if (!get && object_attr_usercanset(x, name)) return mess_attr_setvalueof();
            offer_anything = true;  // the user may not: "anything" or the report
        }
    }
    if (offer_anything)
        if (t_messlist *any = class_findmethod(c, gensym("anything"))) return any;
    object_error(x, "doesn't understand \"%s\"", s ? s->name : "");
    return nullptr;
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API void *typedmess(t_object *x, t_symbol *s, long ac, t_atom *av) {
    t_messlist *m = typedmess_findmethod(x, s, 0);
    return m ? typedmess_callmethod(x, m, s, ac, av) : nullptr;
}

RUX_API t_messlist *typedmess_findmethod(t_object *x, t_symbol *s, long noanything) {
    return typedmess_find(x, s, noanything);
}

// Walks atoms and declared types in step, then fills the types left over with defaults. With
// A_LONG, A_DEFLONG and the single atom 5, the first loop adds 5, the second adds 0, and deliver
// passes both. A refused atom ends the call before the method runs.
RUX_API void *typedmess_callmethod(t_object *x, t_messlist *mp, t_symbol *s, long ac, t_atom *av) {
    if (!mp || !mp->fun) return nullptr;
    BusyScope busy(x);
    ac = atoms_count(ac, av);
    Collected c;
    // The class is named only in reports.
    auto classname = [x] { return object_classname(x)->name; };
    const unsigned char *code = reinterpret_cast<const unsigned char *>(mp->types);
    long i = 0;
    for (; i < ac; ++i, ++code) {
        const t_atom &a = av[i];
        switch (*code) {
        case 0:
            // Surplus atoms are only warned about: the method still runs with the arguments it
            // declares.
            post_warning("%s: extra arguments for message \"%s\"", classname(), s->name);
            return deliver(x, mp, s, c);
        case A_LONG:
        case A_DEFLONG:
            if (a.a_type == A_LONG)
                add_word(c, a.a_w.w_long, A_LONG);
            else if (a.a_type == A_FLOAT)
                add_word(c, float_to_long(a.a_w.w_float), A_LONG);
            else if (is_pound_symbol(a))
                add_word(c, 0, A_LONG);
            else {
                object_error(x, "bad arguments for message \"%s\"", s->name);
                return nullptr;
            }
            break;
        case A_FLOAT:
        case A_DEFFLOAT:
            if (a.a_type == A_FLOAT)
                add_double(c, a.a_w.w_float);
            else if (a.a_type == A_LONG)
                add_double(c, static_cast<double>(a.a_w.w_long));
            else if (is_pound_symbol(a))
                add_double(c, 0.0);
            else {
                post("%s: bad arguments for message \"%s\"", classname(), s->name);
                return nullptr;
            }
            break;
        case A_SYM:
        case A_DEFSYM:
            if (a.a_type != A_SYM) {
                post("%s: bad arguments for message \"%s\"", classname(), s->name);
                return nullptr;
            }
            add_word(c, reinterpret_cast<intptr_t>(a.a_w.w_sym), A_SYM);
            break;
        case A_OBJ:
            if (a.a_type == A_OBJ) {
                add_word(c, reinterpret_cast<intptr_t>(a.a_w.w_obj), A_OBJ);
            } else if (a.a_type == A_SYM && a.a_w.w_sym) {
                // A symbol stands for the object bound to it. The binding can outlast the object,
                // so the pointer is checked before it reaches the method.
                void *thing = a.a_w.w_sym->thing;
                if (!thing) {
                    error("%s: no such object", a.a_w.w_sym->name);
                    return nullptr;
                }
                if (!object_isalive_valid(thing)) {
                    post_bug("%s: garbage object", a.a_w.w_sym->name);
                    return nullptr;
                }
                add_word(c, reinterpret_cast<intptr_t>(thing), A_OBJ);
            } else {
                object_error(x, "bad arguments for message \"%s\"", s->name);
                return nullptr;
            }
            break;
        case A_GIMME:
            // The method gets the atoms from the first one on, including those already converted
            // for types before A_GIMME; what was collected is dropped.
            return deliver_list(x, mp, s, ac, av);
        case A_GIMMEBACK:
            return deliver_listback(x, mp, s, ac, av);
        default:
            post_bug("unknown message argument type");
            return nullptr;
        }
    }
    // Reached when the atoms are used up. The code pointer stays where the first loop left it, and
    // a required type found here is an error.
    for (;; ++code) {
        switch (*code) {
        case 0: return deliver(x, mp, s, c);
        // Recorded as A_LONG, not A_DEFLONG, so the key in deliver is the same whether the
        // argument was sent or filled in.
        case A_DEFLONG: add_word(c, 0, A_LONG); break;
        case A_DEFFLOAT: add_double(c, 0.0); break;
        case A_DEFSYM: add_word(c, reinterpret_cast<intptr_t>(gensym("")), A_SYM); break;
        case A_GIMME: return deliver_list(x, mp, s, ac, av);
        case A_GIMMEBACK: return deliver_listback(x, mp, s, ac, av);
        default:
            object_error(x, "missing arguments for message \"%s\"", s->name);
            return nullptr;
        }
    }
}

// A missing method is reported and answered with the do-nothing method instead of null.
RUX_API t_method getfn(t_object *x, t_symbol *s) {
    auto nothing = nothing_method();
    if (!object_valid(x)) {
        post_bug("getfn (%s): corrupt object", s ? s->name : "");
        return nothing;
    }
    if (t_messlist *m = class_findmethod(object_class_of(x), s)) return m->fun;
    object_error(x, "doesn't understand \"%s\"", s ? s->name : "");
    return nothing;
}

RUX_API t_method egetfn(t_object *x, t_symbol *s) {
    auto nothing = nothing_method();
    if (!object_valid(x)) {
        post_bug("egetfn (%s): corrupt object", s ? s->name : "");
        return nothing;
    }
    t_messlist *m = class_findmethod(object_class_of(x), s);
    return m ? m->fun : nothing;
}

// Null means the class has no such method. A corrupt object still yields the do-nothing method, so
// a non-null answer alone does not prove the method exists.
RUX_API t_method zgetfn(t_object *x, t_symbol *s) {
    if (!object_valid(x)) {
        post_bug("zgetfn (%s): corrupt object", s ? s->name : "");
        return nothing_method();
    }
    t_messlist *m = class_findmethod(object_class_of(x), s);
    return m ? m->fun : nullptr;
}

RUX_API void *method_true(void *) { return reinterpret_cast<void *>(1); }

// Needs C linkage and a definition in this source file: the alias below names it by its plain
// symbol.
RUX_API void *nullfn(void) { return nullptr; }

// One do-nothing method under two names (the signatures differ only in an ignored argument).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattribute-alias"
RUX_API void *method_false(void *) __attribute__((alias("nullfn")));
#pragma GCC diagnostic pop

}  // extern "C"

namespace rux {
t_method nothing_method() { return reinterpret_cast<t_method>(nullfn); }
}  // namespace rux
