// "pxm_mop": the inputs and outputs of a matrix operator class, each a "pxm_mop_io" named after
// its position ("in", "in2", ..., "out", "out2", ...), because the box side finds an io by
// reading its position back from its name.
#include <cstddef>
#include <cstdio>

#include "pxm_linklist.h"
#include "matrix/core/attributes/pxm_attr_class.h"
#include "matrix/core/objects/pxm_method_args.h"
#include "pxm_mop_internal.h"
#include "rux_post.h"
#include "rux_symbol.h"

namespace pxm {

// Registers the operator description class and implements its messages. An object holds two lists
// of ios with their counts, the mode flags and an optional procedure. mop_initclasses has to run
// before an object can be made, because mop_alloc needs the registered class. A description
// attached to a class then serves as a template: "newcopy" duplicates it with its ios, and
// "addinputs" and "addoutputs" extend a list later.
t_class *mop_io_initclass();

namespace {

// Stays null until registration is done, and mop_alloc makes no object while it is null.
t_class *g_mop_class = nullptr;

// The first position has no number: 1 gives "in", 2 gives "in2". The buffer holds either prefix
// with the longest 32-bit number.
t_symbol *io_name(const char *prefix, int32_t position) {
    if (position <= 1) return gensym(prefix);
    char name[32];
    std::snprintf(name, sizeof name, "%s%d", prefix, static_cast<int>(position));
    return gensym(name);
}

// Appends `count` new ios named from `first` on; OMEM when one cannot be made (those made so far
// stay in the list).
t_pxm_result append_ios(t_pxm_linklist *list, const char *prefix, int32_t first, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        pxm_mop_io *io = mop_io_new();
        if (!io) return PXM_ERR_OUT_OF_MEM;
        // An io that did not get into the list is held by nothing else, so it is freed here.
        if (pxm_linklist_append(list, io) < 0) {
            pxm_object_free(io);
            return PXM_ERR_OUT_OF_MEM;
        }
        // Numbering continues from `first`: with first 3 and count 2 the names end in 3 and 4.
        io->ioname = io_name(prefix, first + i);
    }
    return PXM_ERR_NONE;
}

// "addinputs"/"addoutputs": a variable list (negative count) takes the new ios as its first ones;
// otherwise they follow the ios already there.
t_pxm_result add_ios(t_pxm_linklist *list, int32_t &stored, const char *prefix, int32_t count) {
    if (!list) return PXM_ERR_INVALID_PTR;
    // A negative request adds nothing and still counts as success.
    if (count < 0) return PXM_ERR_NONE;
    int32_t first;
    // From a stored -1, adding 2 stores 2 and makes positions 1 and 2; adding 2 more starts at 3
    // and stores 4.
    if (stored < 0) {
        stored = count;
        first = 1;
    } else {
        first = stored + 1;
        stored += count;
    }
    return append_ios(list, prefix, first, count);
}

// Either list may be null here, because mop_alloc does not check that both were made.
void mop_free(pxm_mop *x) {
    if (!x) return;
    if (x->inputs) pxm_linklist_free(x->inputs);
    if (x->outputs) pxm_linklist_free(x->outputs);
    x->inputs = x->outputs = nullptr;
}

// The lists may come back null, so both callers test them before use and free the object when one
// is missing.
pxm_mop *mop_alloc() {
    auto *x = g_mop_class ? static_cast<pxm_mop *>(object_alloc(g_mop_class)) : nullptr;
    if (!x) return nullptr;
    x->special = nullptr;
    x->inputcount = x->outputcount = 0;
    x->inputs = pxm_linklist_new();
    x->outputs = pxm_linklist_new();
    x->caninplace = x->adapt = x->outputmode = 1;
    return x;
}

// A negative count makes append_ios loop zero times: the list stays empty and the stored count
// remains negative, which add_ios later takes as the mark of a variable list.
void *mop_new(intptr_t inputcount, intptr_t outputcount) {
    pxm_mop *x = mop_alloc();
    if (!x) return nullptr;
    x->inputcount = word32(inputcount);
    x->outputcount = word32(outputcount);
    const bool ok = x->inputs && x->outputs && append_ios(x->inputs, "in", 1, x->inputcount) == PXM_ERR_NONE &&
                    append_ios(x->outputs, "out", 1, x->outputcount) == PXM_ERR_NONE;
    // The caller gets a complete description or null, never a half-filled one.
    if (!ok) {
        object_free(x);
        return nullptr;
    }
    return x;
}

// Callers count from 1 and the list from 0; an index below 1 gives null.
void *io_at(t_pxm_linklist *list, intptr_t index) {
    const int32_t i = word32(index);
    if (!list || i < 1) return nullptr;
    return pxm_linklist_getindex(list, i - 1);
}

void *m_getinput(pxm_mop *x, intptr_t index) { return x ? io_at(x->inputs, index) : nullptr; }
void *m_getoutput(pxm_mop *x, intptr_t index) { return x ? io_at(x->outputs, index) : nullptr; }
void *m_getinputlist(pxm_mop *x) { return x ? x->inputs : nullptr; }
void *m_getoutputlist(pxm_mop *x) { return x ? x->outputs : nullptr; }
// A stored procedure is run by the box side in place of "matrix_calc"; storing null brings
// "matrix_calc" back.
void *m_special(pxm_mop *x, t_method proc) {
    if (x) x->special = proc;
    return nullptr;
}
void *m_getspecial(pxm_mop *x) { return x ? reinterpret_cast<void *>(x->special) : nullptr; }
void *m_addinputs(pxm_mop *x, intptr_t count) {
    // The result code travels as a pointer-sized word, which the wrapper functions cast back
    // through intptr_t.
    return result_word(x ? add_ios(x->inputs, x->inputcount, "in", word32(count)) : PXM_ERR_INVALID_PTR);
}
void *m_addoutputs(pxm_mop *x, intptr_t count) {
    return result_word(x ? add_ios(x->outputs, x->outputcount, "out", word32(count)) : PXM_ERR_INVALID_PTR);
}
// The object's own result is handed back unchanged; only a null argument is answered here.
void *m_matrix_calc(pxm_mop *x, void *object) {
    if (!x || !object) return result_word(PXM_ERR_INVALID_PTR);
    return pxm_object_method(object, mop_syms().matrix_calc, x->inputs, x->outputs);
}

// Copies of every io in a list; false when an io is missing or cannot be copied.
bool copy_ios(t_pxm_linklist *from, t_pxm_linklist *to, int32_t count) {
    static t_symbol *const newcopy = gensym("newcopy");
    // The count decides, not the list's length, so the negative count of a variable list copies
    // nothing.
    for (int32_t i = 0; i < count; ++i) {
        void *io = pxm_linklist_getindex(from, i);
        void *copy = io ? pxm_object_method(io, newcopy) : nullptr;
        if (!copy) return false;
        // Copies already appended stay in `to`, and the caller frees them with the whole
        // description.
        if (pxm_linklist_append(to, copy) < 0) {
            pxm_object_free(copy);
            return false;
        }
    }
    return true;
}

// Each io is copied by its own "newcopy" message instead of sharing the pointer with the template.
// A variable count stays negative in the copy, so ios can still be added box by box.
void *m_newcopy(pxm_mop *x) {
    if (!x) return nullptr;
    pxm_mop *copy = mop_alloc();
    if (!copy) return nullptr;
    copy->special = x->special;
    copy->inputcount = x->inputcount;
    copy->outputcount = x->outputcount;
    copy->caninplace = x->caninplace;
    copy->adapt = x->adapt;
    copy->outputmode = x->outputmode;
    if (!copy->inputs || !copy->outputs || !copy_ios(x->inputs, copy->inputs, x->inputcount) ||
        !copy_ios(x->outputs, copy->outputs, x->outputcount)) {
        object_free(copy);
        return nullptr;
    }
    return copy;
}

void add_mop_attributes(t_class *c) {
    const struct {
        const char *name;
        const char *type;
        size_t offset;
    } attrs[] = {
        {"inputcount", "long", offsetof(pxm_mop, inputcount)},
        {"outputcount", "long", offsetof(pxm_mop, outputcount)},
        {"caninplace", "char", offsetof(pxm_mop, caninplace)},
        {"adapt", "char", offsetof(pxm_mop, adapt)},
        {"outputmode", "char", offsetof(pxm_mop, outputmode)},
    };
    // Each attribute reaches its field by byte offset. One that cannot be made is left out without
    // failing the class.
    for (const auto &a : attrs) {
        auto *attr = static_cast<t_object *>(pxm_object_new(gensym("pxm_attr_offset"), a.name, gensym(a.type), 0L,
                                                            nullptr, nullptr, static_cast<long>(a.offset)));
        if (attr) pxm_class_addattr(c, attr);
    }
}

// Repeated calls return the class already registered.
t_class *mop_initclass() {
    if (g_mop_class) return g_mop_class;
    t_class *c = pxm_class_new("pxm_mop", as_method(mop_new), as_method(mop_free), static_cast<long>(sizeof(pxm_mop)),
                               A_CANT, 0);
    if (!c) return nullptr;
    // The box side sends "newcopy", "addinputs" and "addoutputs" by these strings, so renaming one
    // here means changing its senders too.
    const struct {
        const char *name;
        t_method fun;
    } methods[] = {
        {"getinput", as_method(m_getinput)},       {"getoutput", as_method(m_getoutput)},
        {"getinputlist", as_method(m_getinputlist)}, {"getoutputlist", as_method(m_getoutputlist)},
        {"special", as_method(m_special)},         {"getspecial", as_method(m_getspecial)},
        {"newcopy", as_method(m_newcopy)},         {"addinputs", as_method(m_addinputs)},
        {"addoutputs", as_method(m_addoutputs)},   {"matrix_calc", as_method(m_matrix_calc)},
    };
    for (const auto &m : methods) pxm_class_addmethod(c, m.fun, m.name, A_CANT, 0);
    add_mop_attributes(c);
    pxm_class_register(c);
    g_mop_class = c;
    return c;
}

}  // namespace

// The initialisers are matched to the members by position, so a new symbol must take the same
// place in both. The table is built once, on the first call.
const MopSyms &mop_syms() {
    static const MopSyms s = {
        gensym("types"),    gensym("minplanecount"), gensym("maxplanecount"), gensym("typelink"),
        gensym("dimlink"),  gensym("planelink"),     gensym("matrix_calc"),   gensym("type"),
        gensym("resamp"),   gensym("adapt"),         gensym("trunc"),         gensym("trunc_zero"),
        gensym("custom"),
    };
    return s;
}

// A failure is only posted and the next class is still tried. The last call is made for its
// effect, which is to build the symbol table now.
void mop_initclasses() {
    if (!mop_io_initclass()) post("couldn't allocate memory for class pxm_mop_io");
    if (!mop_initclass()) post("couldn't allocate memory for class pxm_mop");
    mop_syms();
}

}  // namespace pxm
