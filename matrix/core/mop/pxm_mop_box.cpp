// Matrix operator boxes: a box's own copy of its class's operator description, one registered
// matrix per input from the second and per output, the inlets and outlets, and the "pxm_matrix"
// protocol by which matrices travel between boxes by registered name.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "pxm_wrapper.h"
#include "matrix/core/objects/pxm_wrapper_internal.h"
#include "rux_atom.h"
#include "rux_mess.h"
#include "rux_notify.h"
#include "rux_outlet.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

// Runs a box's matrices from creation to release. Setup copies the class's description onto the
// box, gives the ios their matrices and shapes those from the typed arguments. A matrix name
// arriving at a later inlet only fills that input; one at the first inlet adapts the linked ios,
// runs the calculation and sends the output names on. The functions share their state through the
// description attached to the box, which they look up afresh on each call. Notification replaces a
// matrix that is going away, and the free function detaches and releases the rest.
const size_t kAssistBytes = 512;

// Callers take null to mean that the box carries no operator description.
pxm_mop *box_mop(void *box) {
    return static_cast<pxm_mop *>(rux_pxm_obex_adornment_get(box, wrapper_syms().pxm_mop));
}

pxm_mop_io *io_at(t_pxm_linklist *list, long index) {
    if (!list || index < 1) return nullptr;
    return static_cast<pxm_mop_io *>(pxm_linklist_getindex(list, index - 1));
}

void getinfo(void *matrix, pxm_matrix_info *info) { pxm_object_method(matrix, wrapper_syms().getinfo, info); }
void setinfo(void *matrix, pxm_matrix_info *info) { pxm_object_method(matrix, wrapper_syms().setinfo, info); }
void frommatrix(void *dst, void *src) { pxm_object_method(dst, wrapper_syms().frommatrix, src, nullptr); }

// Every input from the second and every output, in that order.
template <typename F> void each_box_io(pxm_mop *mop, F fn) {
    // Input 1 is passed over because it owns no matrix; it only borrows the incoming one during a
    // calculation. A negative, still variable count runs neither loop.
    for (long i = 2; i <= mop->inputcount; ++i)
        if (pxm_mop_io *io = io_at(mop->inputs, i)) fn(io);
    for (long o = 1; o <= mop->outputcount; ++o)
        if (pxm_mop_io *io = io_at(mop->outputs, o)) fn(io);
}

// A new matrix of the description, registered under a unique name, held by the io and heard
// by the box.
void give_matrix(void *box, pxm_mop_io *io, pxm_matrix_info *info) {
    // When creation or registration fails, the io is left as it was. Attaching to the name is what
    // brings the matrix's "free" notice to rux_pxm_mop_notify.
    t_symbol *name = symbol_unique();
    void *m = pxm_object_new(wrapper_syms().pxm_matrix, info);
    if (!m) return;
    void *registered = pxm_object_register(m, name);
    if (!registered) return;
    // The io keeps the pointer that registration returned, not the one that was passed in.
    io->matrixname = name;
    io->matrix = registered;
    pxm_object_attach(name, box);
}

// The default description is bent into the io's limits before the matrix is made from it.
void make_io_matrix(void *box, pxm_mop_io *io) {
    pxm_matrix_info info;
    pxm_matrix_info_default(&info);
    rux_pxm_mop_restrict_info(box, io, &info);
    give_matrix(box, io, &info);
}

// A missing name is sent as the empty symbol, so the message has one symbol atom in either case.
void send_name(void *outlet, t_symbol *name) {
    t_atom a;
    atom_setsym(&a, name ? name : wrapper_syms().empty);
    outlet_anything(static_cast<t_outlet *>(outlet), wrapper_syms().pxm_matrix, 1, &a);
}

// The object is asked whether it answers as a matrix, because a registered name may belong to
// another kind of object.
bool is_matrix(void *x) { return x && pxm_object_method(x, wrapper_syms().class_pxm_matrix) != nullptr; }

}  // namespace

}  // namespace pxm

using namespace pxm;

extern "C" {

PXM_API t_pxm_result rux_pxm_mop_setup(void *box) {
    void *ob = rux_pxm_obex_pxmob_get(box);
    t_class *c = ob ? pxm_object_class(ob) : nullptr;
    void *tmpl = c ? pxm_class_adornment_get(c, wrapper_syms().pxm_mop) : nullptr;
    // A class without a description is no error. The result is PXM_ERR_NONE even when the copy
    // fails, so whether the box became an operator shows only in box_mop.
    if (!tmpl) return PXM_ERR_NONE;
    if (void *copy = pxm_object_method(tmpl, gensym("newcopy"))) {
        // Nothing else holds a copy that could not be attached.
        if (rux_pxm_obex_addadornment(box, copy) != PXM_ERR_NONE) pxm_object_free(copy);
    }
    return PXM_ERR_NONE;
}

// The order matters. The object must be set first because rux_pxm_mop_setup finds the class
// through it, and the arguments come last because they reshape matrices the two calls before them
// made. The dump outlet is created ahead of the matrix outlets, and rux_pxm_mop_assist counts it
// after the last output.
PXM_API t_pxm_result rux_pxm_mop_setup_simple(void *box, void *pxmob, long ac, t_atom *av) {
    rux_pxm_obex_pxmob_set(box, pxmob);
    rux_pxm_obex_dumpout_set(box, outlet_new(box, nullptr));
    rux_pxm_mop_setup(box);
    rux_pxm_mop_inputs(box);
    rux_pxm_mop_outputs(box);
    rux_pxm_mop_matrix_args(box, ac, av);
    return PXM_ERR_NONE;
}

PXM_API t_pxm_result rux_pxm_mop_inputs(void *box) {
    pxm_mop *mop = box ? box_mop(box) : nullptr;
    if (!mop) return PXM_ERR_INVALID_PTR;
    const long n = mop->inputcount;
    for (long i = 2; i <= n; ++i) {
        // Proxies are made from the highest number down while the ios go up: with three inputs, i
        // = 2 makes proxy 2 and i = 3 makes proxy 1.
        rux_pxm_obex_proxy_new(box, n - i + 1);
        if (pxm_mop_io *io = io_at(mop->inputs, i)) make_io_matrix(box, io);
    }
    return PXM_ERR_NONE;
}

PXM_API t_pxm_result rux_pxm_mop_outputs(void *box) {
    pxm_mop *mop = box ? box_mop(box) : nullptr;
    if (!mop) return PXM_ERR_INVALID_PTR;
    const long m = mop->outputcount;
    for (long i = 1; i <= m; ++i) {
        // Outlets are made from the last output to the first: with three outputs the indexes run
        // 2, 1, 0, while the matrices are given from output 1 up.
        rux_pxm_mop_matrixout_new(box, m - i);
        if (pxm_mop_io *io = io_at(mop->outputs, i)) make_io_matrix(box, io);
    }
    return PXM_ERR_NONE;
}

// The index counts from 0, so index 0 is output 1. The outlet is created even when no io stands at
// that position.
PXM_API t_pxm_result rux_pxm_mop_matrixout_new(void *box, long index) {
    pxm_mop *mop = box_mop(box);
    if (!mop) return PXM_ERR_GENERIC;
    t_outlet *outlet = outlet_new(box, "pxm_matrix");
    if (pxm_mop_io *io = io_at(mop->outputs, index + 1)) rux_pxm_mop_io_setoutlet(io, outlet);
    return PXM_ERR_NONE;
}

PXM_API t_pxm_result rux_pxm_mop_matrix_args(void *box, long ac, t_atom *av) {
    pxm_mop *mop = box_mop(box);
    if (!mop) return PXM_ERR_GENERIC;
    const long ordinary = av ? rux_pxm_attr_args_offset(static_cast<short>(ac), av) : 0;
    pxm_matrix_info args;
    pxm_matrix_info_default(&args);
    if (ordinary >= 1) {
        // The arguments read as plane count, type, then dimensions: "4 char 320 240" asks for four
        // planes of char at 320 by 240.
        args.planecount = static_cast<int32_t>(atom_getlong(&av[0]));
        // With one argument only the plane count is given; the type keeps its default.
        if (ordinary >= 2) args.type = atom_getsym(&av[1]);
        if (ordinary > 2) {
            long dims = ordinary - 2;
            if (dims > PXM_MATRIX_MAX_DIMCOUNT) {
                pxm_object_error(box, "%s: at most %d dimensions, the rest are ignored", object_classname(box)->name,
                                 PXM_MATRIX_MAX_DIMCOUNT);
                dims = PXM_MATRIX_MAX_DIMCOUNT;
            }
            args.dimcount = static_cast<int32_t>(dims);
            for (long d = 0; d < dims; ++d) args.dim[d] = static_cast<int32_t>(atom_getlong(&av[2 + d]));
        }
        // A shape given by hand turns adapting off; otherwise the next matrix at the first inlet
        // would replace it.
        mop->adapt = 0;
    }
    mop->outputmode = 1;
    // This runs without arguments too, and then the linked fields take the defaults. Fields that
    // are not linked keep what the matrix has.
    each_box_io(mop, [&](pxm_mop_io *io) {
        if (!io->matrix) return;
        pxm_matrix_info info;
        getinfo(io->matrix, &info);
        if (io->typelink) info.type = args.type;
        if (io->planelink) info.planecount = args.planecount;
        if (io->dimlink) {
            info.dimcount = args.dimcount;
            std::copy(std::begin(args.dim), std::end(args.dim), std::begin(info.dim));
        }
        // The arguments may lie outside the io's limits, so they are bent before the matrix takes
        // them.
        rux_pxm_mop_restrict_info(box, io, &info);
        setinfo(io->matrix, &info);
    });
    return PXM_ERR_NONE;
}

PXM_API t_pxm_result rux_pxm_mop_pxm_matrix(void *box, t_symbol *, long ac, t_atom *av) {
    pxm_mop *mop = box_mop(box);
    if (!mop) return PXM_ERR_GENERIC;
    if (ac <= 0 || !av) return PXM_ERR_NONE;
    t_symbol *name = av[0].a_type == A_SYM && av[0].a_w.w_sym ? av[0].a_w.w_sym : wrapper_syms().empty;
    void *incoming = pxm_object_findregistered(name);
    if (!is_matrix(incoming)) {
        pxm_error_code(box, PXM_ERR_MATRIX_UNKNOWN);
        return PXM_ERR_MATRIX_UNKNOWN;
    }
    const long inlet = rux_pxm_obex_inletnumber_get(box);
    // Inlets count from 0, so inlet 1 is input 2. Data is only stored here, and no calculation
    // starts. An io's own procedure replaces the plain copy.
    if (inlet >= 1) {
        pxm_mop_io *io = io_at(mop->inputs, inlet + 1);
        if (!io || !io->matrix) return PXM_ERR_GENERIC;
        if (io->ioproc)
            io->ioproc(mop, io, incoming);
        else
            frommatrix(io->matrix, incoming);
        return PXM_ERR_NONE;
    }
    pxm_mop_io *out1 = io_at(mop->outputs, 1);
    // Mode 0 does nothing, 2 passes the incoming name straight to the first outlet, and 3 sends
    // the outputs as they stand; none of these calculates. Any other value goes on to the
    // calculation below.
    switch (mop->outputmode) {
    case 0: return PXM_ERR_NONE;
    case 2:
        if (out1 && out1->special)
            outlet_anything(static_cast<t_outlet *>(rux_pxm_mop_io_getoutlet(out1)), wrapper_syms().pxm_matrix, 1, av);
        return PXM_ERR_NONE;
    case 3: rux_pxm_mop_outputmatrix(box); return PXM_ERR_NONE;
    default: break;
    }
    // Adapting comes first, so the output matrices already have their new shape when the procedure
    // and the calculation see them.
    if (mop->adapt) rux_pxm_mop_adapt_matrix_all(box, incoming);
    if (out1 && out1->ioproc) out1->ioproc(mop, out1, incoming);
    pxm_mop_io *in1 = io_at(mop->inputs, 1);
    if (in1) {
        // The matrix is only lent: the box neither attaches to it nor frees it.
        in1->matrix = incoming;
        in1->matrixname = name;
    }
    t_pxm_result r = PXM_ERR_NONE;
    if (mop->special) {
        // The procedure's result is not looked at; r stays PXM_ERR_NONE and the outputs are sent.
        mop->special(box, mop);
    } else {
        void *ob = rux_pxm_obex_pxmob_get(box);
        r = static_cast<t_pxm_result>(reinterpret_cast<intptr_t>(
            pxm_object_method(ob, wrapper_syms().matrix_calc, mop->inputs, mop->outputs)));
    }
    // After a failed calculation the error is reported and nothing is sent.
    if (r)
        pxm_error_code(box, r);
    else
        rux_pxm_mop_outputmatrix(box);
    // The loan ends on success and failure alike, so input 1 keeps no pointer to a matrix that
    // others may free.
    if (in1) {
        in1->matrix = nullptr;
        in1->matrixname = wrapper_syms().empty;
    }
    return r;
}

PXM_API t_pxm_result rux_pxm_mop_bang(void *box) {
    // Sent as a message and not called directly, so the box's own "outputmatrix" method answers
    // it.
    if (box) typedmess(static_cast<t_object *>(box), wrapper_syms().outputmatrix, 0, nullptr);
    return PXM_ERR_NONE;
}

PXM_API t_pxm_result rux_pxm_mop_outputmatrix(void *box) {
    pxm_mop *mop = box_mop(box);
    if (!mop) return PXM_ERR_GENERIC;
    if (mop->outputmode == 0) return PXM_ERR_NONE;
    // Outputs go from the last to the first, so output 1 is sent after the others. An io without
    // an outlet is skipped.
    for (long n = mop->outputcount; n >= 1; --n) {
        pxm_mop_io *io = io_at(mop->outputs, n);
        if (io && io->special) send_name(rux_pxm_mop_io_getoutlet(io), io->matrixname);
    }
    return PXM_ERR_NONE;
}

PXM_API t_pxm_result rux_pxm_mop_adapt_matrix_all(void *box, void *matrix) {
    pxm_mop *mop = box ? box_mop(box) : nullptr;
    if (!mop || !matrix) return PXM_ERR_GENERIC;
    pxm_matrix_info in;
    getinfo(matrix, &in);
    for (long i = 2; i <= mop->inputcount; ++i) {
        pxm_mop_io *io = io_at(mop->inputs, i);
        if (!io || !io->matrix) continue;
        pxm_matrix_info info;
        getinfo(io->matrix, &info);
        bool changed = false;
        if (io->typelink && info.type != in.type) {
            info.type = in.type;
            changed = true;
        }
        if (io->planelink && info.planecount != in.planecount) {
            info.planecount = in.planecount;
            changed = true;
        }
        if (io->dimlink) {
            if (info.dimcount != in.dimcount) changed = true;
            info.dimcount = in.dimcount;
            for (int d = 0; d < PXM_MATRIX_MAX_DIMCOUNT; ++d)
                if (info.dim[d] != in.dim[d]) {
                    info.dim[d] = in.dim[d];
                    changed = true;
                }
        }
        // An input that already matches is left alone, which saves copying and resampling it for
        // each incoming matrix.
        if (!changed) continue;
        rux_pxm_mop_restrict_info(box, io, &info);
        // The input keeps its content, resampled to the new shape.
        pxm_matrix_info old;
        // `info` already holds the new shape, so the present one is read again for the temporary
        // copy.
        getinfo(io->matrix, &old);
        void *keep = pxm_object_new(wrapper_syms().pxm_matrix, &old);
        if (keep) frommatrix(keep, io->matrix);
        setinfo(io->matrix, &info);
        // Without memory for the copy the input still takes the new shape, but its content is not
        // resampled.
        if (keep) {
            frommatrix(io->matrix, keep);
            pxm_object_free(keep);
        }
    }
    for (long o = 1; o <= mop->outputcount; ++o) {
        pxm_mop_io *io = io_at(mop->outputs, o);
        // An output with its own procedure is not shaped here.
        if (!io || !io->matrix || io->ioproc) continue;
        pxm_matrix_info info;
        getinfo(io->matrix, &info);
        bool linked = false;
        // Each link works alone: an output linked only in its dimensions follows a 320 by 240
        // input but keeps its type and plane count. Unlike the inputs, outputs do not have their
        // content carried over.
        if (io->typelink) {
            info.type = in.type;
            linked = true;
        }
        if (io->planelink) {
            info.planecount = in.planecount;
            linked = true;
        }
        if (io->dimlink && in.dimcount > 0) {
            info.dimcount = in.dimcount;
            std::copy(std::begin(in.dim), std::end(in.dim), std::begin(info.dim));
            linked = true;
        }
        if (!linked) continue;
        rux_pxm_mop_restrict_info(box, io, &info);
        setinfo(io->matrix, &info);
    }
    return PXM_ERR_NONE;
}

// Bends the description in place. PXM_ERR_GENERIC means that some limit changed it, not that the
// call failed, and the callers in this file ignore it. All three steps run even after one has made
// a change.
PXM_API t_pxm_result rux_pxm_mop_restrict_info(void *, pxm_mop_io *io, pxm_matrix_info *info) {
    static t_symbol *const steps[] = {gensym("restrict_type"), gensym("restrict_dim"), gensym("restrict_planecount")};
    bool changed = false;
    for (t_symbol *s : steps)
        if (pxm_object_method(io, s, info)) changed = true;
    return changed ? PXM_ERR_GENERIC : PXM_ERR_NONE;
}

PXM_API t_pxm_result rux_pxm_mop_notify(void *box, t_symbol *s, t_symbol *msg, void *sender, void *) {
    pxm_mop *mop = box_mop(box);
    if (!mop) return PXM_ERR_GENERIC;
    if (msg != wrapper_syms().free) return PXM_ERR_NONE;
    each_box_io(mop, [&](pxm_mop_io *io) {
        // Only the io using the name that is going away is replaced; a null name matches none.
        if (!s || io->matrixname != s) return;
        // The matrix the io used is going away: the io gets one of the same description under
        // a name of its own.
        pxm_matrix_info info;
        pxm_matrix_info_default(&info);
        // A sender that is not a matrix leaves the default description in use.
        if (is_matrix(sender)) getinfo(sender, &info);
        pxm_object_detach(s, box);
        // Cleared first, so that if no new matrix can be made the io is empty and does not point
        // to the old one.
        io->matrix = nullptr;
        io->matrixname = nullptr;
        give_matrix(box, io, &info);
    });
    return PXM_ERR_NONE;
}

PXM_API t_pxm_result rux_pxm_mop_clear(void *box) {
    pxm_mop *mop = box_mop(box);
    if (!mop) return PXM_ERR_GENERIC;
    each_box_io(mop, [](pxm_mop_io *io) {
        if (io->matrix) pxm_object_method(io->matrix, wrapper_syms().clear);
    });
    return PXM_ERR_NONE;
}

PXM_API t_pxm_result rux_pxm_mop_free(void *box) {
    probe_stop_if(box);
    pxm_mop *mop = box_mop(box);
    if (!mop) return PXM_ERR_NONE;
    // Whatever input 1 holds is borrowed, so it is forgotten here and not freed.
    if (pxm_mop_io *in1 = io_at(mop->inputs, 1)) {
        in1->matrixname = nullptr;
        in1->matrix = nullptr;
    }
    each_box_io(mop, [&](pxm_mop_io *io) {
        if (!io->matrix) return;
        // Detaching comes before freeing; otherwise the matrix's "free" notice would reach the box
        // and rux_pxm_mop_notify would give the io a new matrix.
        if (io->matrixname) pxm_object_detach(io->matrixname, box);
        pxm_object_free(io->matrix);
        io->matrixname = nullptr;
        io->matrix = nullptr;
    });
    return PXM_ERR_NONE;
}

PXM_API t_pxm_result rux_pxm_mop_assist(void *box, void *, long kind, long index, char *text) {
    pxm_mop *mop = box_mop(box);
    if (!mop) return PXM_ERR_GENERIC;
    pxm_mop_io *io = io_at(kind == 1 ? mop->inputs : mop->outputs, index + 1);
    // An outlet index past the last output is the dump outlet, while an unknown inlet is an error.
    // The caller's buffer must have room for kAssistBytes.
    if (!io) {
        if (kind == 1) return PXM_ERR_GENERIC;
        if (text) std::snprintf(text, kAssistBytes, "dumpout");
        return PXM_ERR_NONE;
    }
    if (text) std::snprintf(text, kAssistBytes, "(matrix) %s", io->ioname ? io->ioname->name : "");
    return PXM_ERR_NONE;
}

PXM_API pxm_mop_io *rux_pxm_mop_getinput(void *box, long index) {
    pxm_mop *mop = box_mop(box);
    return mop ? io_at(mop->inputs, index) : nullptr;
}

PXM_API pxm_mop_io *rux_pxm_mop_getoutput(void *box, long index) {
    pxm_mop *mop = box_mop(box);
    return mop ? io_at(mop->outputs, index) : nullptr;
}

// A box without a description answers 0, the same as the mode that sends nothing.
PXM_API long rux_pxm_mop_getoutputmode(void *box) {
    pxm_mop *mop = box_mop(box);
    return mop ? mop->outputmode : 0;
}

// The outlet is kept as an integer in the io's `special` field, so a nonzero value there tells the
// senders that the io has an outlet.
PXM_API t_pxm_result rux_pxm_mop_io_setoutlet(pxm_mop_io *io, void *outlet) {
    if (io) io->special = reinterpret_cast<intptr_t>(outlet);
    return PXM_ERR_NONE;
}

PXM_API void *rux_pxm_mop_io_getoutlet(pxm_mop_io *io) { return io ? reinterpret_cast<void *>(io->special) : nullptr; }

}  // extern "C"
