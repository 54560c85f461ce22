// The messages and wrapper attributes of a matrix operator box class.
#include <cstdio>
#include <string>

#include "pxm_wrapper.h"
#include "matrix/core/objects/pxm_wrapper_internal.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_oldclass.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

// The real methods behind the usurped and deferred public entries.
void outputmatrix_real(void *box, t_symbol *, long, t_atom *) { rux_pxm_mop_outputmatrix(box); }
// The extra parameters fit the signature that deferred methods are called with; the symbol and
// arguments are ignored.
void clear_real(void *box, t_symbol *, long, t_atom *) { rux_pxm_mop_clear(box); }

// Reads are deferred to the back of the low-priority queue. Writes usurp there, so several sets
// still pending collapse into the latest one.
const long kFlags = ATTRFLAG_GET_DEFER_LOW | ATTRFLAG_SET_USURP_LOW;

// The offset is 0 because the attribute has no storage of its own in the box: the get and set
// functions do all the access.
void *new_attr(t_symbol *name, const char *type, t_method get, t_method set) {
    return pxm_object_new(gensym("pxm_attr_offset"), name->name, gensym(type), kFlags, get, set, 0L);
}

void *new_array_attr(t_symbol *name, t_method get, t_method set) {
    // 32 is the capacity, one entry for each possible dimension. The two zeros stand for the count
    // and data offsets, unused for the same reason as in new_attr.
    return pxm_object_new(gensym("pxm_attr_offset_array"), name->name, gensym("long"), 32L, kFlags, get, set, 0L, 0L);
}

// Adds display metadata to the attribute itself. A null style or enumvals leaves that piece out,
// and a null attr is accepted so callers need not test the result of creation.
void describe(void *attr, const char *style, const char *enumvals) {
    if (!attr) return;
    object_addattr_parse(attr, "category", gensym("symbol"), 0, "MOP");
    if (style) object_addattr_parse(attr, "style", gensym("symbol"), 0, style);
    if (enumvals) object_addattr_parse(attr, "enumvals", gensym("atom"), 0, enumvals);
}

void add(t_rux_pxm_classex *cex, void *attr) {
    if (attr) rux_pxm_classex_addattr(cex, attr);
}

const char *kTypes = "char long float32 float64";
const char *kPlanecounts =
    "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32";

// The four attributes of one io, named from its ioname (or plain for output 1's last three).
void add_io_attrs(t_rux_pxm_classex *cex, t_symbol *ioname, bool plain, long flags) {
    // An io that is missing or unnamed yields no attributes, since there is nothing to derive
    // their names from.
    if (!ioname) return;
    auto name_of = [&](const char *what) {
        return plain ? gensym(what) : derived_name("", ioname, (std::string("_") + what).c_str());
    };
    if (!(flags & RUX_PXM_MOP_WRAP_NONAME))
        if (t_symbol *n = derived_name("", ioname, "_name")) {
            void *a = new_attr(n, "symbol", reinterpret_cast<t_method>(rux_pxm_mop_getname),
                               reinterpret_cast<t_method>(rux_pxm_mop_name));
            describe(a, nullptr, nullptr);
            add(cex, a);
        }
    if (!(flags & RUX_PXM_MOP_WRAP_NOTYPE))
        if (t_symbol *n = name_of("type")) {
            void *a = new_attr(n, "symbol", reinterpret_cast<t_method>(rux_pxm_mop_gettype),
                               reinterpret_cast<t_method>(rux_pxm_mop_type));
            describe(a, "enum", kTypes);
            add(cex, a);
        }
    if (!(flags & RUX_PXM_MOP_WRAP_NODIM))
        if (t_symbol *n = name_of("dim")) {
            void *a = new_array_attr(n, reinterpret_cast<t_method>(rux_pxm_mop_getdim),
                                     reinterpret_cast<t_method>(rux_pxm_mop_dim));
            describe(a, nullptr, nullptr);
            add(cex, a);
        }
    if (!(flags & RUX_PXM_MOP_WRAP_NOPLANECOUNT))
        if (t_symbol *n = name_of("planecount")) {
            void *a = new_attr(n, "long", reinterpret_cast<t_method>(rux_pxm_mop_getplanecount),
                               reinterpret_cast<t_method>(rux_pxm_mop_planecount));
            describe(a, "enum", kPlanecounts);
            add(cex, a);
        }
}

// The index counts from 1, matching the loops in the wrap function. A null list or entry gives
// null, which add_io_attrs ignores.
t_symbol *ioname_of(t_pxm_linklist *list, long index) {
    auto *io = static_cast<pxm_mop_io *>(list ? pxm_linklist_getindex(list, index - 1) : nullptr);
    return io ? io->ioname : nullptr;
}

}  // namespace

}  // namespace pxm

using namespace pxm;

extern "C" {

PXM_API t_pxm_result rux_pxm_classex_mop_wrap(t_rux_pxm_classex *cex, t_class *pxmclass, long flags) {
    // The operator description is found as an adornment of the matrix class, so it must have been
    // attached before wrapping. Without one, nothing is added and the call still reports success.
    auto *mop = pxmclass ? static_cast<pxm_mop *>(pxm_class_adornment_get(pxmclass, wrapper_syms().pxm_mop)) : nullptr;
    if (!cex || !mop) return PXM_ERR_NONE;
    const long inputs = mop->inputcount;
    const long outputs = mop->outputcount;
    // Each flag suppresses one entry. addmess and addbang take no class argument and act on the
    // box class being set up, so this call belongs inside that setup.
    if (!(flags & RUX_PXM_MOP_WRAP_NOMATRIX)) addmess(reinterpret_cast<t_method>(rux_pxm_mop_pxm_matrix), "pxm_matrix", A_GIMME, 0);
    if (!(flags & RUX_PXM_MOP_WRAP_NOBANG)) addbang(reinterpret_cast<t_method>(rux_pxm_mop_bang));
    // Usurping means that a burst of outputmatrix messages leaves one pending call instead of a
    // growing queue.
    if (!(flags & RUX_PXM_MOP_WRAP_NOOUTPUTMATRIX))
        rux_addmethod_usurp_low(reinterpret_cast<t_method>(outputmatrix_real), "outputmatrix");
    if (!(flags & RUX_PXM_MOP_WRAP_NOOUTPUTMODE)) {
        void *a = new_attr(gensym("outputmode"), "char", reinterpret_cast<t_method>(mop_getoutputmode_attr),
                           reinterpret_cast<t_method>(mop_outputmode_attr));
        // With enumindex the stored value is the position in this list: 0 is No Output, 1 Normal,
        // 2 Pass Input and 3 Pass Output. Reordering the names would change what each value is
        // shown as.
        describe(a, "enumindex", "\"No Output\" Normal \"Pass Input\" \"Pass Output\"");
        add(cex, a);
    }
    if (!(flags & RUX_PXM_MOP_WRAP_NOADAPT)) {
        void *a = new_attr(gensym("adapt"), "char", reinterpret_cast<t_method>(rux_pxm_mop_getadapt),
                           reinterpret_cast<t_method>(rux_pxm_mop_adapt));
        describe(a, "onoff", nullptr);
        add(cex, a);
    }
    // Starts at 2, so the first input gets no attributes of its own. An operator with two inputs
    // and one output gets a set for input 2, then the plain set for output 1.
    for (long i = 2; i <= inputs; ++i) add_io_attrs(cex, ioname_of(mop->inputs, i), false, flags);
    // The probe messages and the plain attributes depend on a first output, so an operator without
    // outputs gets neither.
    if (outputs > 0) {
        addmess(reinterpret_cast<t_method>(probe_start), "pxm_matrix_startprobe", A_CANT, 0);
        addmess(reinterpret_cast<t_method>(probe_value), "pxm_matrix_probevalue", A_CANT, 0);
        addmess(reinterpret_cast<t_method>(probe_endbox), "pxm_matrix_endprobe", A_CANT, 0);
        add_io_attrs(cex, ioname_of(mop->outputs, 1), true, flags);
    }
    for (long o = 2; o <= outputs; ++o) add_io_attrs(cex, ioname_of(mop->outputs, o), false, flags);
    // Deferred rather than usurped, so each clear keeps its own place in the queue.
    if (!(flags & RUX_PXM_MOP_WRAP_NOCLEAR)) rux_addmethod_defer_low(reinterpret_cast<t_method>(clear_real), "clear");
    if (!(flags & RUX_PXM_MOP_WRAP_NONOTIFY)) addmess(reinterpret_cast<t_method>(rux_pxm_mop_notify), "notify", A_CANT, 0);
    return PXM_ERR_NONE;
}

// Unlike the wrap function, a null argument is reported as an error here, while a class without
// the adornment is silently accepted.
PXM_API t_pxm_result rux_pxm_classex_mop_mproc(t_rux_pxm_classex *cex, t_class *pxmclass, t_method mproc) {
    if (!cex || !pxmclass) return PXM_ERR_INVALID_PTR;
    if (void *mop = pxm_class_adornment_get(pxmclass, wrapper_syms().pxm_mop))
        pxm_object_method(mop, gensym("special"), mproc);
    return PXM_ERR_NONE;
}

}  // extern "C"
