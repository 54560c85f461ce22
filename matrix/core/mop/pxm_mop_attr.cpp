// The wrapper attributes of a matrix operator box: the registered name, type, dimensions and
// plane count of one io (addressed by the io name in the attribute's name) or, for the plain
// "type", "dim" and "planecount", of every linked io; and the description's "adapt" and
// "outputmode". Boxes whose ios are known only per box add ios and reach them with the same
// operations as free-form messages.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "pxm_memory.h"
#include "pxm_wrapper.h"
#include "matrix/core/objects/pxm_wrapper_internal.h"
#include "rux_atom.h"
#include "rux_notify.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

pxm_mop *box_mop(void *box) {
    return static_cast<pxm_mop *>(rux_pxm_obex_adornment_get(box, wrapper_syms().pxm_mop));
}

t_symbol *attr_name(void *attr) {
    return attr ? static_cast<t_symbol *>(object_method(attr, wrapper_syms().getname)) : nullptr;
}

// Room for n atoms in the getter's list: the caller's when it is large enough, else a new one.
t_atom *atoms_for(long *ac, t_atom **av, long n) {
    if (!ac || !av) return nullptr;
    if (!*av || *ac < n) {
        if (*av) pxm_freebytes(*av, *ac * static_cast<long>(sizeof(t_atom)));
        *av = static_cast<t_atom *>(pxm_getbytes(n * static_cast<long>(sizeof(t_atom))));
        if (!*av) {
            *ac = 0;
            return nullptr;
        }
    }
    *ac = n;
    return *av;
}

void getinfo(void *matrix, pxm_matrix_info *info) { pxm_object_method(matrix, wrapper_syms().getinfo, info); }
void setinfo(void *matrix, pxm_matrix_info *info) { pxm_object_method(matrix, wrapper_syms().setinfo, info); }

// The matrix a getter reads: the addressed io's, or output 1's for a plain name.
void *matrix_read_by(void *box, void *attr) {
    pxm_mop_io *io = rux_pxm_mop_get_io_by_name(box, attr_name(attr));
    if (!io) io = rux_pxm_mop_getoutput(box, 1);
    return io ? io->matrix : nullptr;
}

// A getter's reply from the description of the matrix it reads: `count` atoms filled by `fill`.
template <typename C, typename F>
t_pxm_result get_shape(void *box, void *attr, long *ac, t_atom **av, C count, F fill) {
    void *m = box_mop(box) ? matrix_read_by(box, attr) : nullptr;
    if (!m) return PXM_ERR_GENERIC;
    pxm_matrix_info info;
    getinfo(m, &info);
    t_atom *a = atoms_for(ac, av, count(info));
    if (!a) return PXM_ERR_OUT_OF_MEM;
    fill(info, a);
    return PXM_ERR_NONE;
}

enum class Link { Type, Dim, Planecount };

// The largest position an io name may carry.
constexpr long kMostIoIndex = 32767;

bool linked(const pxm_mop_io *io, Link which) {
    switch (which) {
    case Link::Type: return io->typelink;
    case Link::Dim: return io->dimlink;
    default: return io->planelink;
    }
}

// The io's matrix takes its description changed by `change` and bent into the io's limits.
template <typename F> void reshape(pxm_mop_io *io, Link which, F change) {
    if (!io || !io->matrix) return;
    pxm_matrix_info info;
    getinfo(io->matrix, &info);
    change(info);
    static t_symbol *const restrict[] = {gensym("restrict_type"), gensym("restrict_dim"),
                                         gensym("restrict_planecount")};
    pxm_object_method(io, restrict[static_cast<int>(which)], &info);
    setinfo(io->matrix, &info);
}

// Applies `change` to the addressed io's matrix, or to every linked io's for a plain name.
template <typename F> t_pxm_result set_shape(void *box, void *attr, Link which, F change) {
    pxm_mop *mop = box_mop(box);
    if (!mop) return PXM_ERR_GENERIC;
    auto apply = [&](pxm_mop_io *io) { reshape(io, which, change); };
    if (pxm_mop_io *io = rux_pxm_mop_get_io_by_name(box, attr_name(attr))) {
        apply(io);
        return PXM_ERR_NONE;
    }
    for (long i = 2; i <= mop->inputcount; ++i) {
        pxm_mop_io *io = rux_pxm_mop_getinput(box, i);
        if (io && linked(io, which)) apply(io);
    }
    for (long o = 1; o <= mop->outputcount; ++o) {
        pxm_mop_io *io = rux_pxm_mop_getoutput(box, o);
        if (io && linked(io, which)) apply(io);
    }
    return PXM_ERR_NONE;
}

// A number as a long; a float beyond the range saturates as atom_getlong has it.
long atom_as_long(const t_atom *a) {
    return a->a_type == A_LONG || a->a_type == A_FLOAT ? static_cast<long>(atom_getlong(a)) : 0;
}

t_pxm_result get_char_attr(void *box, t_symbol *name, long *ac, t_atom **av) {
    pxm_mop *mop = box_mop(box);
    if (!mop) return PXM_ERR_GENERIC;
    t_atom *a = atoms_for(ac, av, 1);
    if (!a) return PXM_ERR_OUT_OF_MEM;
    atom_setlong(a, name == gensym("adapt") ? mop->adapt : mop->outputmode);
    return PXM_ERR_NONE;
}

t_pxm_result set_mop_attr(void *box, t_symbol *name, long ac, t_atom *av) {
    pxm_mop *mop = box_mop(box);
    if (!mop) return PXM_ERR_GENERIC;
    object_attr_setvalueof(mop, name, ac, av);
    return PXM_ERR_NONE;
}

// The renaming of an io's matrix: the first atom names it (a fresh unique name without one).
// A name that another kind of object holds is refused; the io then shares the matrix of that
// name when there is one, else registers its own under it.
t_pxm_result rename_io(void *box, t_symbol *ioname, long ac, t_atom *av) {
    t_symbol *name = ac > 0 && av && av[0].a_type == A_SYM && av[0].a_w.w_sym ? av[0].a_w.w_sym : wrapper_syms().empty;
    if (name == wrapper_syms().empty) name = symbol_unique();
    void *existing = pxm_object_findregistered(name);
    if (existing && !pxm_object_method(existing, wrapper_syms().class_pxm_matrix)) {
        pxm_object_error(box, "%s exists and is not a matrix", name->name);
        return PXM_ERR_GENERIC;
    }
    pxm_mop_io *io = rux_pxm_mop_get_io_by_name(box, ioname);
    if (!io) return PXM_ERR_NONE;
    if (name == io->matrixname) {
        if (io->matrix != existing) pxm_object_error(box, "loss of matrix sync %s", name->name);
        return PXM_ERR_NONE;
    }
    if (!io->matrix) {
        if (existing) return PXM_ERR_NONE;
        pxm_matrix_info info;
        pxm_matrix_info_default(&info);
        rux_pxm_mop_restrict_info(box, io, &info);
        io->matrix = pxm_object_new(wrapper_syms().pxm_matrix, &info);
        if (!io->matrix) return PXM_ERR_OUT_OF_MEM;
    }
    if (io->matrixname) pxm_object_detach(io->matrixname, box);
    io->matrixname = name;
    io->matrix = pxm_object_method(io->matrix, gensym("register"), name);
    pxm_object_attach(name, box);
    return PXM_ERR_NONE;
}

// The changes of the shape setters: a type from a symbol, a plane count from a number, up to 32
// dimensions (the slots after them 1).
auto type_change(long ac, t_atom *av) {
    t_symbol *type = ac > 0 && av && av[0].a_type == A_SYM ? av[0].a_w.w_sym : wrapper_syms().empty;
    return [type](pxm_matrix_info &info) { info.type = type; };
}

auto planecount_change(long ac, t_atom *av) {
    const long planes = ac > 0 && av ? atom_as_long(&av[0]) : 0;
    return [planes](pxm_matrix_info &info) { info.planecount = static_cast<int32_t>(planes); };
}

auto dim_change(long ac, t_atom *av) {
    const long count = std::min<long>(std::max<long>(av ? ac : 0, 0), PXM_MATRIX_MAX_DIMCOUNT);
    return [count, av](pxm_matrix_info &info) {
        info.dimcount = static_cast<int32_t>(count);
        for (long d = 0; d < PXM_MATRIX_MAX_DIMCOUNT; ++d)
            info.dim[d] = d < count ? static_cast<int32_t>(atom_as_long(&av[d])) : 1;
    };
}

}  // namespace

t_pxm_result mop_getoutputmode_attr(void *box, void *, long *ac, t_atom **av) {
    return get_char_attr(box, gensym("outputmode"), ac, av);
}

t_pxm_result mop_outputmode_attr(void *box, void *, long ac, t_atom *av) {
    return set_mop_attr(box, gensym("outputmode"), ac, av);
}

}  // namespace pxm

using namespace pxm;

extern "C" {

PXM_API t_pxm_result rux_pxm_mop_parse_name(t_symbol *name, long *kind, long *index) {
    if (!name || !kind || !index) return PXM_ERR_INVALID_PTR;
    const char *text = name->name;
    if (std::strncmp(text, "in", 2) == 0)
        *kind = 1;
    else if (std::strncmp(text, "out", 3) == 0)
        *kind = 2;
    else {
        *kind = 0;
        *index = 0;
        return PXM_ERR_NONE;
    }
    const char *underscore = std::strchr(text, '_');
    long end = underscore ? static_cast<long>(underscore - text) : static_cast<long>(std::strlen(text));
    long start = end;
    while (start - 1 >= 1 && std::isdigit(static_cast<unsigned char>(text[start - 1]))) --start;
    // Positions beyond the largest io index address no io (index 0).
    long value = 0;
    for (long i = start; i < end && value <= kMostIoIndex; ++i) value = value * 10 + (text[i] - '0');
    *index = value == 0 ? 1 : value > kMostIoIndex ? 0 : value;
    return PXM_ERR_NONE;
}

PXM_API pxm_mop_io *rux_pxm_mop_get_io_by_name(void *box, t_symbol *name) {
    long kind = 0, index = 0;
    if (rux_pxm_mop_parse_name(name, &kind, &index) != PXM_ERR_NONE) return nullptr;
    if (kind == 1 && index >= 2) return rux_pxm_mop_getinput(box, index);
    if (kind == 2 && index >= 1) return rux_pxm_mop_getoutput(box, index);
    return nullptr;
}

PXM_API t_pxm_result rux_pxm_mop_getname(void *box, void *attr, long *ac, t_atom **av) {
    if (!box_mop(box)) return PXM_ERR_GENERIC;
    pxm_mop_io *io = rux_pxm_mop_get_io_by_name(box, attr_name(attr));
    if (!io) return PXM_ERR_GENERIC;
    t_atom *a = atoms_for(ac, av, 1);
    if (!a) return PXM_ERR_OUT_OF_MEM;
    atom_setsym(a, io->matrixname ? io->matrixname : wrapper_syms().empty);
    return PXM_ERR_NONE;
}

PXM_API t_pxm_result rux_pxm_mop_name(void *box, void *attr, long ac, t_atom *av) {
    if (!box_mop(box)) return PXM_ERR_GENERIC;
    return rename_io(box, attr_name(attr), ac, av);
}

PXM_API t_pxm_result rux_pxm_mop_gettype(void *box, void *attr, long *ac, t_atom **av) {
    return get_shape(box, attr, ac, av, [](const pxm_matrix_info &) { return 1L; },
                     [](const pxm_matrix_info &info, t_atom *a) { atom_setsym(a, info.type); });
}

PXM_API t_pxm_result rux_pxm_mop_type(void *box, void *attr, long ac, t_atom *av) {
    if (!ac && !av) return PXM_ERR_GENERIC;
    return set_shape(box, attr, Link::Type, type_change(ac, av));
}

PXM_API t_pxm_result rux_pxm_mop_getdim(void *box, void *attr, long *ac, t_atom **av) {
    return get_shape(box, attr, ac, av, [](const pxm_matrix_info &info) { return std::max<long>(info.dimcount, 1); },
                     [](const pxm_matrix_info &info, t_atom *a) {
                         for (long d = 0; d < std::max<long>(info.dimcount, 1); ++d) atom_setlong(&a[d], info.dim[d]);
                     });
}

PXM_API t_pxm_result rux_pxm_mop_dim(void *box, void *attr, long ac, t_atom *av) {
    if (!ac && !av) return PXM_ERR_GENERIC;
    return set_shape(box, attr, Link::Dim, dim_change(ac, av));
}

PXM_API t_pxm_result rux_pxm_mop_getplanecount(void *box, void *attr, long *ac, t_atom **av) {
    return get_shape(box, attr, ac, av, [](const pxm_matrix_info &) { return 1L; },
                     [](const pxm_matrix_info &info, t_atom *a) { atom_setlong(a, info.planecount); });
}

PXM_API t_pxm_result rux_pxm_mop_planecount(void *box, void *attr, long ac, t_atom *av) {
    if (!ac && !av) return PXM_ERR_GENERIC;
    return set_shape(box, attr, Link::Planecount, planecount_change(ac, av));
}

PXM_API t_pxm_result rux_pxm_mop_getadapt(void *box, void *, long *ac, t_atom **av) {
    return get_char_attr(box, gensym("adapt"), ac, av);
}

PXM_API t_pxm_result rux_pxm_mop_adapt(void *box, void *, long ac, t_atom *av) {
    return set_mop_attr(box, gensym("adapt"), ac, av);
}

PXM_API t_pxm_result rux_pxm_mop_variable_addinputs(void *box, long count) {
    pxm_mop *mop = box ? box_mop(box) : nullptr;
    if (!mop) return PXM_ERR_INVALID_PTR;
    static t_symbol *const addinputs = gensym("addinputs");
    return static_cast<t_pxm_result>(reinterpret_cast<intptr_t>(pxm_object_method(mop, addinputs, count)));
}

PXM_API t_pxm_result rux_pxm_mop_variable_addoutputs(void *box, long count) {
    pxm_mop *mop = box ? box_mop(box) : nullptr;
    if (!mop) return PXM_ERR_INVALID_PTR;
    static t_symbol *const addoutputs = gensym("addoutputs");
    return static_cast<t_pxm_result>(reinterpret_cast<intptr_t>(pxm_object_method(mop, addoutputs, count)));
}

PXM_API t_pxm_result rux_pxm_mop_variable_anything(void *box, t_symbol *s, long ac, t_atom *av) {
    if (!box || !box_mop(box)) return PXM_ERR_INVALID_PTR;
    if (!s) return PXM_ERR_GENERIC;
    const bool getter = std::strncmp(s->name, "get", 3) == 0;
    const char *underscore = std::strchr(s->name, '_');
    if (!underscore) return PXM_ERR_GENERIC;
    t_symbol *ioname = getter ? gensym(s->name + 3) : s;
    long kind = 0, index = 0;
    rux_pxm_mop_parse_name(ioname, &kind, &index);
    if (kind == 0) return PXM_ERR_GENERIC;
    pxm_mop_io *io = rux_pxm_mop_get_io_by_name(box, ioname);
    if (!io) return PXM_ERR_NONE;
    t_symbol *op = gensym(underscore + 1);
    static t_symbol *const name = gensym("name"), *const type = gensym("type"), *const dim = gensym("dim"),
                           *const planecount = gensym("planecount");
    if (getter) {
        if (op == name) {
            t_atom a;
            atom_setsym(&a, io->matrixname ? io->matrixname : wrapper_syms().empty);
            rux_pxm_obex_dumpout(box, name, 1, &a);
            return PXM_ERR_NONE;
        }
        if (!io->matrix) return PXM_ERR_NONE;
        AtomList values;
        if (object_attr_getvalueof(io->matrix, op, &values.ac, &values.av) == RUX_ERR_NONE)
            rux_pxm_obex_dumpout(box, op, values.ac, values.av);
        return PXM_ERR_NONE;
    }
    if (op == name) return rename_io(box, ioname, ac, av);
    if (op == type) reshape(io, Link::Type, type_change(ac, av));
    else if (op == planecount) reshape(io, Link::Planecount, planecount_change(ac, av));
    else if (op == dim) reshape(io, Link::Dim, dim_change(ac, av));
    else if (io->matrix) {
        pxm_matrix_info info;
        getinfo(io->matrix, &info);
        setinfo(io->matrix, &info);
    }
    return PXM_ERR_NONE;
}

}  // extern "C"
