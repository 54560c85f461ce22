// The fused calculation of expressions made only of numbers, variables and registry operators
// over matrices laid out like the output: instead of filling a whole matrix per node, each band
// of rows is computed a tile at a time in small buffers, one per node, with the same registry
// kernels and the same cell conversions the node matrices and their copies use, so every cell
// gets the value the plane-by-plane calculation gives. A single expression over inputs with the
// output's planes runs all planes of a tile at once, as one vector per node.
//
// Anything else (functor calls, operator classes, inputs of other extents, an input that is the
// output, unresolved words) leaves the calculation to the node matrices.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "pxm_atom.h"
#include "pxm_library.h"
#include "pxm_parallel.h"
#include "matrix/core/storage/pxm_cell_convert.h"
#include "matrix/core/storage/pxm_matrix_internal.h"
#include "matrix/ops/expr/pxm_expr.h"
#include "matrix/ops/pxm_matrix_hold.h"
#include "matrix/ops/pxm_op_fn.h"
#include "rux_atom.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

// One buffer also holds all planes of a tile when they run together, so the cells per tile shrink
// as planes grow: 4 planes leave 128 cells, 3 planes leave 170 cells and 2 unused elements.
constexpr int32_t kTile = 512;         // elements of a node's buffer
constexpr size_t kMaxCode = 512;       // nodes of a program that still fuses

enum class Kind { Const, Ramp, Input, Op };

// A matrix read cell by cell: its data, description and the plane taken (-1: the output's).
struct Source {
    const char *data = nullptr;
    pxm_matrix_info info{};
    CellType type = CellType::Unknown;
    int32_t plane = -1;
};

// One step of a program. Which fields have meaning depends on the kind; the others keep their
// defaults. Its position in the program is also the number of the buffer it fills.
template <typename P> struct Instr {
    explicit Instr(Kind k) : kind(k) {}
    Kind kind;
    P value{};            // Const
    int32_t dim = 0;      // Ramp: the dimension it runs along
    std::vector<P> ramp;  // Ramp: one value per index
    Source src;           // Input
    t_pxm_op_vector_fn fn = nullptr;
    // Both slots are lower than the step's own position, because operands are emitted first, so
    // their buffers are already filled when the operator runs.
    int32_t a = 0, b = 0;  // Op: the operand slots
};

template <typename P> struct Program {
    std::vector<Instr<P>> code;  // in order of evaluation; the last gives the result
};

// What a number atom gives in a cell of the type, as "setall" converts it.
template <typename P> P setall_value(const t_atom &a) {
    if constexpr (std::is_same<P, uint8_t>::value) return static_cast<uint8_t>(pxm_atom_getcharfix(&a));
    else if constexpr (std::is_same<P, int32_t>::value) return pxm_atom_getlong(&a);
    else return static_cast<P>(pxm_atom_getfloat(&a));
}

// The value goes through an atom so that numbers and dimension sizes take the same conversion path
// as a number atom does.
template <typename P> P setall_value(double v) {
    t_atom a;
    atom_setfloat(&a, v);
    return setall_value<P>(a);
}

// Tests two half-open byte ranges, counting a negative size as zero. Ranges that merely touch are
// apart: 16 bytes at 100 and 16 bytes at 116 give false, because 116 < 100 + 16 fails.
bool overlaps(const char *a, int32_t asize, const char *b, int32_t bsize) {
    return a < b + std::max(bsize, 0) && b < a + std::max(asize, 0);
}

// Turns one expression tree into a program by walking it depth first. A false from any method
// means the tree can't be fused; steps already emitted stay in the program, and fuse gives up the
// whole plan.
template <typename P> struct Compiler {
    Program<P> &prog;
    void *inputs;
    const pxm_matrix_info &out;
    const char *out_data;

    // The returned slot stays valid as the program grows, since it is an index and not a pointer
    // into the vector.
    int32_t emit(Instr<P> &&i) {
        prog.code.push_back(std::move(i));
        return static_cast<int32_t>(prog.code.size()) - 1;
    }

    int32_t constant(P v) {
        Instr<P> i(Kind::Const);
        i.value = v;
        return emit(std::move(i));
    }

    // A matrix laid out like the output and apart from it; false otherwise.
    bool source(void *m, int32_t plane, int32_t *slot) {
        if (!is_matrix(m)) return false;
        Instr<P> i(Kind::Input);
        pxm_object_method(m, matrix_syms().getinfo, &i.src.info);
        char *data = nullptr;
        pxm_object_method(m, matrix_syms().getdata, &data);
        const pxm_matrix_info &s = i.src.info;
        i.src.data = data;
        i.src.type = cell_type(s.type);
        i.src.plane = plane;
        // Plane counts are not compared here: a source with fewer or more planes than the output
        // is still accepted, and read_source wraps the plane number.
        if (!data || s.planecount < 1 || s.dimcount != out.dimcount) return false;
        if (i.src.type != CellType::Char && i.src.type != CellType::Long && i.src.type != CellType::Float32 &&
            i.src.type != CellType::Float64)
            return false;
        // Cells are matched by position with no scaling or wrapping, so each extent has to equal
        // the output's. Strides may differ, as every source is walked with its own.
        for (int32_t d = 0; d < out.dimcount; ++d)
            if (s.dim[d] != out.dim[d]) return false;
        // The output is written tile by tile while sources are still being read, so shared memory
        // would let later tiles or planes read results in place of the input.
        if (overlaps(data, s.size, out_data, out.size)) return false;
        *slot = emit(std::move(i));
        return true;
    }

    // Mode 0 runs from 0 to 1, mode 1 from -1 to 1, and any other mode counts 0, 1, 2 and so on.
    // With 5 cells, mode 0 steps by 0.25 and mode 1 by 0.5.
    bool ramp(int32_t index, int32_t mode, int32_t *slot) {
        // A dimension the output lacks counts as one cell long, which leads to the constant below
        // instead of a division by n - 1 = 0.
        const int32_t n = index < out.dimcount && out.dim[index] > 0 ? out.dim[index] : 1;
        double start = 0.0, step = 1.0;
        if (mode == 1) start = -1.0;
        if (n > 1 && mode == 0) step = 1.0 / (n - 1);
        if (n > 1 && mode == 1) step = 2.0 / (n - 1);
        // A single cell takes the start value, so mode 1 gives -1 there and not the middle of its
        // range.
        if (n == 1) {
            *slot = constant(ConvertTo<P>::from(start));
            return true;
        }
        Instr<P> i(Kind::Ramp);
        i.dim = index;
        i.ramp.resize(static_cast<size_t>(n));
        double v = start;
        // The position is summed in double and each value is converted on its own, so rounding to
        // the cell type never feeds into the next step.
        for (int32_t k = 0; k < n; ++k, v += step) i.ramp[static_cast<size_t>(k)] = ConvertTo<P>::from(v);
        *slot = emit(std::move(i));
        return true;
    }

    // Resolves a name in a fixed order: the table of built-in variables, then a registered matrix
    // of that exact name, then the part before the first point. A built-in name therefore hides a
    // matrix called the same.
    bool variable(const ExprNode *n, int32_t *slot) {
        t_symbol *w = n->symbol();
        if (!w || n->is_attribute()) return false;
        if (const t_pxm_expr_mxfn *v = expr_find_variable(w)) {
            if (v->callback == pxm_expr_var_dim) {
                *slot = constant(setall_value<P>(static_cast<double>(out.dim[v->index])));
                return true;
            }
            if (v->callback == pxm_expr_var_coord) return ramp(v->index, v->param, slot);
            if (v->callback == pxm_expr_var_in || v->callback == pxm_expr_var_inplane) {
                // An input that isn't there reads as zeros instead of stopping the fusion.
                void *input = list_element(inputs, v->index);
                if (!input) {
                    *slot = constant(P(0));
                    return true;
                }
                // A plain input follows the output's planes, marked by -1; the other form carries
                // its plane number in the parameter.
                return source(input, v->callback == pxm_expr_var_in ? -1 : v->param, slot);
            }
            return false;
        }
        // A named matrix, or a plane of one.
        if (std::strlen(w->name) > kExprNameChars) return false;
        // The full name is tried before it is split, so a matrix whose own name contains a point
        // is still found.
        if (void *m = pxm_object_findregistered(w)) return source(m, -1, slot);
        if (const char *point = std::strchr(w->name, '.')) {
            const std::string head(w->name, static_cast<size_t>(point - w->name));
            if (void *m = pxm_object_findregistered(gensym(head.c_str()))) {
                // Only a suffix starting with ".p[" and a digit picks a plane: "m.p[2]" reads
                // plane 2 of m. With any other suffix the whole matrix m is read.
                if (std::strncmp(point, ".p[", 3) != 0 || !std::isdigit(static_cast<unsigned char>(point[3])))
                    return source(m, -1, slot);
                const long plane = std::strtol(point + 3, nullptr, 10);
                // The bound keeps the cast to int32_t exact. A plane past the matrix's own count
                // is still let through and wraps when read.
                if (plane < 0 || plane > PXM_MATRIX_MAX_PLANECOUNT * 1024) return false;
                return source(m, static_cast<int32_t>(plane), slot);
            }
        }
        *slot = constant(P(0));  // a name of nothing reads as a cleared matrix
        return true;
    }

    // Emits operands before their operator, so a * b becomes a in slot 0, b in slot 1 and the
    // operator in slot 2, and the root's result ends up last.
    bool node(const ExprNode *n, int32_t *slot) {
        // Tested on entry to a node, before anything is emitted. The operators enclosing the last
        // leaf are added afterwards, so a program may end slightly longer than the limit;
        // band_proc sizes its buffers from the real length.
        if (prog.code.size() >= kMaxCode) return false;
        switch (n->type) {
        case kExprNumber:
            *slot = constant(setall_value<P>(n->val));
            return true;
        case kExprVariable:
            return variable(n, slot);
        case kExprOp: {
            t_symbol *w = n->symbol();
            const t_pxm_op_fn *fn = w ? pxm_op_fn_lookup(w) : nullptr;
            // Too few or too many operands for the registry entry are not repaired here; the
            // expression goes back to the node matrices.
            if (!fn || fn->operand_count < 1 || n->children.size() != static_cast<size_t>(fn->operand_count)) return false;
            int32_t a = 0, b = 0;
            if (!node(n->children[0].get(), &a)) return false;
            if (fn->operand_count > 1 && !node(n->children[1].get(), &b)) return false;
            Instr<P> i(Kind::Op);
            // The kernel is chosen for the calculation's cell type P, not for the types of the
            // inputs or the output, since every buffer holds P.
            i.fn = pxm_op_fn_kernel(w, cell_symbol<P>());
            i.a = a;
            // A unary operator gets its operand twice, so the second vector handed to the kernel
            // still points at a filled buffer.
            i.b = fn->operand_count > 1 ? b : a;
            *slot = emit(std::move(i));
            return true;
        }
        default:
            return false;
        }
    }

    template <typename T> static t_symbol *cell_symbol() {
        if (std::is_same<T, uint8_t>::value) return _pxm_sym_char;
        if (std::is_same<T, int32_t>::value) return _pxm_sym_long;
        if (std::is_same<T, float>::value) return _pxm_sym_float32;
        return _pxm_sym_float64;
    }
};

// One calculation: the programs by expression, and whether one program runs all planes at once.
template <typename P> struct Plan {
    std::vector<Program<P>> programs;  // null trees give empty programs
    int32_t planes = 1;
    bool interleaved = false;
    const pxm_matrix_info *out = nullptr;
};

// Reads n cells from column c0 of a source row into buf, converting each value from S to P. The
// values of a cell's lanes lie side by side: lane l of cell c lands at c * lanes + l.
template <typename S, typename P>
void read_source(const Source &s, const char *row, int32_t c0, int32_t n, int32_t lanes, int32_t plane0, P *buf) {
    const intptr_t stride = s.info.dimstride[0];
    const int32_t sp = s.info.planecount;
    // When the cells are packed and all their planes are wanted in order, the tile is one unbroken
    // run of values and needs no loop over planes.
    if (s.plane < 0 && lanes == sp && stride == static_cast<intptr_t>(sp * sizeof(S)) && plane0 == 0) {
        const char *p = row + c0 * stride;
        // Char to float has its own row conversion, which has to agree with ConvertTo for the two
        // paths to give equal cells.
        if constexpr (std::is_same<S, uint8_t>::value && std::is_same<P, float>::value) {
            convert_row(buf, reinterpret_cast<const uint8_t *>(p), n * lanes);
            return;
        }
        for (int32_t e = 0; e < n * lanes; ++e) {
            S v;
            // Copying the bytes avoids relying on the alignment of the source's data.
            std::memcpy(&v, p + e * static_cast<intptr_t>(sizeof(S)), sizeof v);
            buf[e] = ConvertTo<P>::from(v);
        }
        return;
    }
    for (int32_t l = 0; l < lanes; ++l) {
        // Planes wrap around the source's count: with 2 planes in the source, output plane 3 reads
        // plane 1, and a one-plane source feeds every output plane.
        const int32_t plane = (s.plane < 0 ? plane0 + l : s.plane) % sp;
        const char *p = row + c0 * stride + plane * static_cast<intptr_t>(sizeof(S));
        for (int32_t c = 0; c < n; ++c) {
            S v;
            std::memcpy(&v, p + c * stride, sizeof v);
            buf[c * lanes + l] = ConvertTo<P>::from(v);
        }
    }
}

// The counterpart of read_source: it converts from the calculation type P to the output's cell
// type T, with the same packed shortcut and the same order of lanes. Planes are not wrapped,
// because they come from the output itself.
template <typename P, typename T>
void write_out(const pxm_matrix_info &info, char *row, int32_t c0, int32_t n, int32_t lanes, int32_t plane0, const P *buf) {
    const intptr_t stride = info.dimstride[0];
    if (lanes == info.planecount && stride == static_cast<intptr_t>(lanes * sizeof(T))) {
        T *o = reinterpret_cast<T *>(row + c0 * stride);
        if constexpr (std::is_same<T, uint8_t>::value && std::is_same<P, float>::value)
            convert_row(o, buf, n * lanes);
        else
            for (int32_t e = 0; e < n * lanes; ++e) o[e] = ConvertTo<T>::from(buf[e]);
        return;
    }
    for (int32_t l = 0; l < lanes; ++l) {
        char *p = row + c0 * stride + (plane0 + l) * static_cast<intptr_t>(sizeof(T));
        for (int32_t c = 0; c < n; ++c) {
            const T v = ConvertTo<T>::from(buf[c * lanes + l]);
            std::memcpy(p + c * stride, &v, sizeof v);
        }
    }
}

// The working state of one call of band_proc. The plan is shared by all bands and only read, while
// the buffers and the current position belong to the band.
template <typename P, typename T> struct Band {
    const Plan<P> &plan;
    const pxm_matrix_info &info;  // the band's output
    int32_t row0;
    std::vector<P> buffers;
    int32_t index[PXM_MATRIX_MAX_DIMCOUNT] = {};  // the current position in dimensions 1 and up
    // With one program no other one writes its buffers: its numbers are filled once per band.
    bool consts_kept = false;

    // Fills each constant's whole buffer and not just one tile's count, because a short tile at
    // the end of a row is followed by longer ones in the next row.
    void keep_consts() {
        if (plan.programs.size() != 1) return;
        const Program<P> &prog = plan.programs[0];
        for (size_t k = 0; k < prog.code.size(); ++k)
            if (prog.code[k].kind == Kind::Const)
                std::fill(buffers.begin() + k * kTile, buffers.begin() + (k + 1) * kTile, prog.code[k].value);
        consts_kept = true;
    }

    // The rows of a source at the current position.
    const char *source_row(const Source &s) const {
        const char *p = s.data;
        // Starts at dimension 1, since read_source adds the offset along dimension 0. The source's
        // data pointer is that of the whole matrix, so the index has to be the position in the
        // whole output, not in the band.
        for (int32_t d = 1; d < s.info.dimcount; ++d) p += static_cast<intptr_t>(index[d]) * s.info.dimstride[d];
        return p;
    }

    // Runs a program once over n cells with lanes values each, then converts the last buffer into
    // the output. The program must not be empty, and n * lanes must not exceed kTile.
    void tile(const Program<P> &prog, char *out_row, int32_t c0, int32_t n, int32_t lanes, int32_t plane0) {
        const int32_t count = n * lanes;
        for (size_t k = 0; k < prog.code.size(); ++k) {
            const Instr<P> &i = prog.code[k];
            P *buf = buffers.data() + k * kTile;
            switch (i.kind) {
            case Kind::Const:
                if (!consts_kept) std::fill(buf, buf + count, i.value);
                break;
            case Kind::Ramp:
                if (i.dim == 0) {
                    // A ramp along the row changes from cell to cell, and its value is repeated
                    // for every lane of the cell.
                    for (int32_t c = 0; c < n; ++c) std::fill(buf + c * lanes, buf + (c + 1) * lanes, i.ramp[c0 + c]);
                } else {
                    // Along a row only dimension 0 moves, so a ramp over another dimension has one
                    // value for the whole tile.
                    std::fill(buf, buf + count, i.ramp[static_cast<size_t>(index[i.dim])]);
                }
                break;
            case Kind::Input: {
                const char *row = source_row(i.src);
                switch (i.src.type) {
                case CellType::Char: read_source<uint8_t, P>(i.src, row, c0, n, lanes, plane0, buf); break;
                case CellType::Long: read_source<int32_t, P>(i.src, row, c0, n, lanes, plane0, buf); break;
                case CellType::Float32: read_source<float, P>(i.src, row, c0, n, lanes, plane0, buf); break;
                default: read_source<double, P>(i.src, row, c0, n, lanes, plane0, buf); break;
                }
                break;
            }
            case Kind::Op: {
                const t_pxm_vector_arg a = {buffers.data() + static_cast<size_t>(i.a) * kTile, 1};
                const t_pxm_vector_arg b = {buffers.data() + static_cast<size_t>(i.b) * kTile, 1};
                const t_pxm_vector_arg o = {buf, 1};
                i.fn(count, nullptr, &a, &b, &o);
                break;
            }
            }
        }
        write_out<P, T>(info, out_row, c0, n, lanes, plane0, buffers.data() + (prog.code.size() - 1) * kTile);
    }

    void row(char *out_row) {
        const int32_t cells = info.dimcount >= 1 ? info.dim[0] : 1;
        if (plan.interleaved) {
            const Program<P> &prog = plan.programs[0];
            const int32_t lanes = plan.planes;
            // With 3 planes the step is 512 / 3 = 170 cells, or 510 values. fuse allows this path
            // only up to kTile planes, so the step is at least one cell and still fits the buffer.
            const int32_t step = std::max(1, kTile / lanes);
            for (int32_t c0 = 0; c0 < cells; c0 += step) tile(prog, out_row, c0, std::min(step, cells - c0), lanes, 0);
            return;
        }
        for (int32_t c0 = 0; c0 < cells; c0 += kTile)
            for (int32_t p = 0; p < plan.planes; ++p) {
                // Expressions repeat over the planes: two expressions over four planes give planes
                // 0 and 2 the first and planes 1 and 3 the second.
                const Program<P> &prog = plan.programs[static_cast<size_t>(p) % plan.programs.size()];
                // A plane whose expression has no tree keeps the contents it had.
                if (!prog.code.empty()) tile(prog, out_row, c0, std::min(kTile, cells - c0), 1, p);
            }
    }

    // Goes down from the highest dimension to the rows, keeping index in step with the data
    // pointer. A one-dimensional output enters with d = 0 and is handled as a single row.
    void walk(int32_t d, char *data) {
        if (d <= 1) {
            const int32_t rows = info.dimcount >= 2 ? info.dim[1] : 1;
            for (int32_t r = 0; r < rows; ++r, data += info.dimstride[1]) {
                // Inputs and ramps are addressed from the start of the whole output, so the band's
                // first row is added here; without it each band would repeat the top rows.
                index[1] = row0 + r;
                row(data);
            }
            return;
        }
        for (int32_t i = 0; i < info.dim[d]; ++i, data += info.dimstride[d]) {
            index[d] = i;
            walk(d - 1, data);
        }
    }
};

// The argument list must match what the parallel call passes, because the function is handed over
// cast to t_method and the compiler can't check it. Without a worker the band is taken to start at
// row 0.
template <typename P, typename T>
intptr_t band_proc(const Plan<P> *plan, long, int32_t *, long, pxm_matrix_info *info, char *data,
                   t_pxm_parallel_ndim_worker *worker) {
    size_t longest = 1;
    for (const Program<P> &p : plan->programs) longest = std::max(longest, p.code.size());
    // The buffers are sized for the longest program and reused by the others in turn. Being
    // created per call, they are never shared between threads.
    Band<P, T> band{*plan, *info, worker ? worker->offset[1] : 0, std::vector<P>(longest * kTile)};
    band.keep_consts();
    band.walk(info->dimcount - 1, data);
    return 0;
}

template <typename P, typename T> void run(const Plan<P> &plan, const pxm_matrix_info &info, char *data) {
    // A copy is handed on because the call takes a changeable description, while the caller's is
    // const.
    pxm_matrix_info band = info;
    int32_t dim[PXM_MATRIX_MAX_DIMCOUNT];
    // Entries past the last dimension are set to 1, so the array is fully defined.
    for (int32_t d = 0; d < PXM_MATRIX_MAX_DIMCOUNT; ++d) dim[d] = d < info.dimcount ? info.dim[d] : 1;
    pxm_parallel_ndim_simplecalc1(reinterpret_cast<t_method>(band_proc<P, T>), const_cast<Plan<P> *>(&plan),
                                  info.dimcount, dim, info.planecount, &band, data, 0L);
}

// Compiles every expression before anything is written, so a false return leaves the output
// untouched for the other calculation. Expressions beyond the number of output planes are ignored.
template <typename P> bool fuse(t_pxm_expr *x, void *inputs, const pxm_matrix_info &out, char *out_data) {
    const int32_t planes = out.planecount;
    const int32_t count = std::min(x->expr_count, planes);
    Plan<P> plan;
    plan.planes = planes;
    plan.out = &out;
    plan.programs.resize(static_cast<size_t>(count));
    bool follows_only = true;
    for (int32_t k = 0; k < count; ++k) {
        const ExprNode *root = x->trees[k];
        if (!root) continue;
        // More than one term at the top, as left by a comma outside parentheses, or none at all is
        // not fused.
        if (root->children.size() != 1) return false;
        Compiler<P> c{plan.programs[static_cast<size_t>(k)], inputs, out, out_data};
        int32_t slot = 0;
        if (!c.node(root->children[0].get(), &slot)) return false;
        // Running the planes together needs inputs whose planes match the output's one to one; a
        // chosen plane or another plane count forces the plane-by-plane path.
        for (const Instr<P> &i : plan.programs[static_cast<size_t>(k)].code)
            if (i.kind == Kind::Input && (i.src.plane >= 0 || i.src.info.planecount != planes)) follows_only = false;
    }
    plan.interleaved = count == 1 && follows_only && planes <= kTile;
    if (plan.interleaved && plan.programs[0].code.empty()) return true;  // no tree: every plane stays
    switch (cell_type(out.type)) {
    case CellType::Char: run<P, uint8_t>(plan, out, out_data); return true;
    case CellType::Long: run<P, int32_t>(plan, out, out_data); return true;
    case CellType::Float32: run<P, float>(plan, out, out_data); return true;
    case CellType::Float64: run<P, double>(plan, out, out_data); return true;
    default: return false;
    }
}

}  // namespace

// True means the output has been dealt with. False means nothing was written and the caller still
// has to calculate. The expression's precision picks the type calculated in, and fuse then picks
// the conversion to the output's type.
bool expr_fused_calc(t_pxm_expr *x, void *inputs, const pxm_matrix_info &out, char *out_data) {
    if (!out_data || out.dimcount < 1 || out.dimcount > PXM_MATRIX_MAX_DIMCOUNT || out.planecount < 1 ||
        x->expr_count <= 0)
        return false;
    switch (cell_type(x->precision)) {
    case CellType::Char: return fuse<uint8_t>(x, inputs, out, out_data);
    case CellType::Long: return fuse<int32_t>(x, inputs, out, out_data);
    case CellType::Float32: return fuse<float>(x, inputs, out, out_data);
    case CellType::Float64: return fuse<double>(x, inputs, out, out_data);
    default: return false;
    }
}

}  // namespace pxm
