// Single cells of a matrix: "setcell" and its shorthands write one cell or one plane of it,
// "getcell" reads one cell into atoms (code form) or into an atom array (typed form), and
// "clear_custom" fills the data with one 32-bit pattern.
#include <cstring>

#include "pxm_atom.h"
#include "matrix/core/attributes/pxm_attr_class.h"
#include "pxm_matrix_internal.h"
#include "matrix/core/objects/pxm_method_args.h"
#include "rux_atom.h"
#include "rux_atomarray.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"

namespace pxm {

namespace {

// The handle lock of one call: taken at the start, the previous state given back at the end.
class Held {
public:
    // matrix_lock answers the state it replaces, and that state is what the destructor puts back.
    // A call made while the caller already holds the lock therefore leaves it held. Copying is
    // deleted because a copy would restore the state twice.
    explicit Held(pxm_matrix *x) : x_(x), was_(matrix_lock(x, 1)) {}
    ~Held() { matrix_lock(x_, was_); }
    Held(const Held &) = delete;
    Held &operator=(const Held &) = delete;

private:
    pxm_matrix *x_;
    long was_;
};

struct CellSyms {
    t_symbol *val = gensym("val");
    t_symbol *plane = gensym("plane");
    t_symbol *setcell = gensym("setcell");
    t_symbol *nobox = gensym("nobox");
    t_symbol *atomarray = gensym("atomarray");
};

// The symbols are looked up on the first call and kept from then on. They can be compared by
// pointer because gensym gives one pointer per name.
const CellSyms &cell_syms() {
    static const CellSyms s;
    return s;
}

bool is_word(const t_atom &a, t_symbol *s) { return a.a_type == A_SYM && a.a_w.w_sym == s; }

// One atom written into one element of the cell type. Pointer cells are never written.
void put(CellType type, char *at, const t_atom *a) {
    // The value is converted to the cell type first, then stored. memcpy writes the multi-byte
    // types without asking for an aligned address. Symbol and object cells hold the pointer
    // itself, not the text or a copy of the object.
    switch (type) {
    case CellType::Char: {
        const auto v = static_cast<uint8_t>(pxm_atom_getcharfix(a));
        *reinterpret_cast<uint8_t *>(at) = v;
        break;
    }
    case CellType::Long: {
        const int32_t v = pxm_atom_getlong(a);
        std::memcpy(at, &v, sizeof v);
        break;
    }
    case CellType::Float32: {
        const float v = pxm_atom_getfloat(a);
        std::memcpy(at, &v, sizeof v);
        break;
    }
    case CellType::Float64: {
        const double v = pxm_atom_getfloat(a);
        std::memcpy(at, &v, sizeof v);
        break;
    }
    case CellType::Symbol: {
        t_symbol *v = pxm_atom_getsym(a);
        std::memcpy(at, &v, sizeof v);
        break;
    }
    case CellType::Object: {
        void *v = pxm_atom_getobj(a);
        std::memcpy(at, &v, sizeof v);
        break;
    }
    // Pointer cells and unknown types fall through here and keep their bytes.
    default: break;
    }
}

// One element of the cell type as an atom; pointer cells (and unknown types) read as long 0.
void take(CellType type, const char *at, t_atom *a) {
    // Mirrors put: char cells come back as 0 to 255 because they are read unsigned, and both float
    // widths become float atoms.
    switch (type) {
    case CellType::Char: atom_setlong(a, *reinterpret_cast<const uint8_t *>(at)); break;
    case CellType::Long: {
        int32_t v;
        std::memcpy(&v, at, sizeof v);
        atom_setlong(a, v);
        break;
    }
    case CellType::Float32: {
        float v;
        std::memcpy(&v, at, sizeof v);
        atom_setfloat(a, v);
        break;
    }
    case CellType::Float64: {
        double v;
        std::memcpy(&v, at, sizeof v);
        atom_setfloat(a, v);
        break;
    }
    case CellType::Symbol: {
        t_symbol *v;
        std::memcpy(&v, at, sizeof v);
        // A null symbol pointer is replaced here, so the atom never carries a null symbol. Object
        // cells below pass a null on unchanged.
        atom_setsym(a, v ? v : gensym(""));
        break;
    }
    case CellType::Object: {
        t_object *v;
        std::memcpy(&v, at, sizeof v);
        atom_setobj(a, v);
        break;
    }
    default: atom_setlong(a, 0); break;
    }
}

// The cell the coordinates address (coordinates not given are 0), or null when one lies outside
// its dimension or the matrix has no data.
char *cell_of(const pxm_matrix *x, const t_atom_long *coord, long count) {
    if (!x->data) return nullptr;
    char *at = x->data;
    // Each coordinate is checked against its dimension before it moves the address, so a bad one
    // never yields a pointer outside the data. With strides 4 and 1280, the coordinates 3 and 2
    // give 3*4 + 2*1280 = 2572 bytes. The multiplication is done in intptr_t so that large
    // matrices don't overflow 32 bits. Callers pass at most PXM_MATRIX_MAX_DIMCOUNT coordinates
    // and hold the lock while they use the address.
    for (long k = 0; k < count; ++k) {
        if (coord[k] < 0 || coord[k] >= x->info.dim[k]) return nullptr;
        at += static_cast<intptr_t>(coord[k]) * x->info.dimstride[k];
    }
    return at;
}

// Coordinates read from the atoms until "val" or "plane"; the index of that word, or -1 when
// the list ends first or holds more than 32 coordinates.
long read_coords(long ac, const t_atom *av, t_atom_long *coord, long *count) {
    const CellSyms &s = cell_syms();
    for (long i = 0; i < ac; ++i) {
        // The word is tested before the limit below, so a list with the full number of coordinates
        // followed by "val" is still accepted. A word in first place gives a count of 0, which
        // addresses the cell at the origin.
        if (is_word(av[i], s.val) || is_word(av[i], s.plane)) {
            *count = i;
            return i;
        }
        if (i >= PXM_MATRIX_MAX_DIMCOUNT) return -1;
        coord[i] = pxm_atom_getlong(av + i);
    }
    return -1;
}

// Accepts coordinates followed by "val" and one value per plane, or by "plane", an index, "val"
// and one value. An empty list is not an error and changes nothing, whereas a list with neither
// word is refused.
t_pxm_result setcell(pxm_matrix *x, long ac, const t_atom *av) {
    if (!x) return PXM_ERR_INVALID_PTR;
    if (ac <= 0 || !av) return PXM_ERR_NONE;
    t_atom_long coord[PXM_MATRIX_MAX_DIMCOUNT] = {};
    long count = 0;
    const long word = read_coords(ac, av, coord, &count);
    if (word < 0) return PXM_ERR_OUT_OF_BOUNDS;
    const CellType type = cell_type(x->info.type);
    const int32_t elem = pxm_matrix_info_typesize(&x->info);
    // From here on, each return gives the previous lock state back through the destructor.
    Held held(x);
    if (is_word(av[word], cell_syms().val)) {
        char *cell = cell_of(x, coord, count);
        if (!cell) return PXM_ERR_OUT_OF_BOUNDS;
        // Stands in for values the list doesn't give: "val 255" on a char matrix of 4 planes
        // writes 255, 0, 0, 0. Values beyond the last plane are ignored.
        const t_atom zero = [] {
            t_atom a;
            atom_setlong(&a, 0);
            return a;
        }();
        for (int32_t p = 0; p < x->info.planecount; ++p) {
            const long at = word + 1 + p;
            put(type, cell + static_cast<intptr_t>(p) * elem, at < ac ? av + at : &zero);
        }
        return PXM_ERR_NONE;
    }
    // "plane" index "val" value
    const t_atom_long plane = word + 1 < ac ? pxm_atom_getlong(av + word + 1) : 0;
    // The plane index and the "val" after it are both checked before anything is written, so a
    // malformed list leaves the cell as it was.
    if (plane < 0 || plane >= x->info.planecount) return PXM_ERR_OUT_OF_BOUNDS;
    if (word + 2 >= ac || !is_word(av[word + 2], cell_syms().val)) return PXM_ERR_OUT_OF_BOUNDS;
    char *cell = cell_of(x, coord, count);
    if (!cell) return PXM_ERR_OUT_OF_BOUNDS;
    // A list that ends right after "val" writes nothing and still succeeds, unlike the whole-cell
    // form, which fills with zeros.
    if (word + 3 < ac) put(type, cell + static_cast<intptr_t>(plane) * elem, av + word + 3);
    return PXM_ERR_NONE;
}

// The shorthands: `coords` coordinates (and a plane index when `plane`), then the values,
// rewritten into the grammar of "setcell". At most 100 atoms are read; fewer than the
// coordinates (and the plane) do nothing. The answer is 0 whatever "setcell" answers.
t_pxm_result shorthand(pxm_matrix *x, long ac, const t_atom *av, long coords, bool plane) {
    constexpr long kMaxAtoms = 100;
    if (!x) return PXM_ERR_INVALID_PTR;
    // Checked before the list is built, since the loops below read that many atoms without looking
    // at ac again.
    if (!av || ac < coords + (plane ? 1 : 0)) return PXM_ERR_NONE;
    if (ac > kMaxAtoms) ac = kMaxAtoms;
    // The rewriting adds at most two atoms, the words "plane" and "val", so the capped input fits.
    t_atom list[kMaxAtoms + 3];
    long n = 0;
    // Coordinates are rewritten as long atoms, so a symbol among them can't be taken by setcell
    // for one of its words. For example, "setplane2d 10 20 1 255" becomes 10 20 plane 1 val 255.
    for (long i = 0; i < coords; ++i) atom_setlong(&list[n++], pxm_atom_getlong(av + i));
    long next = coords;
    if (plane) {
        atom_setsym(&list[n++], cell_syms().plane);
        atom_setlong(&list[n++], pxm_atom_getlong(av + next++));
    }
    atom_setsym(&list[n++], cell_syms().val);
    // Values are copied as they are, since setcell converts them to the cell type.
    for (long i = next; i < ac; ++i) list[n++] = av[i];
    setcell(x, n, list);
    return PXM_ERR_NONE;
}

void *m_setcell(pxm_matrix *x, t_symbol *, long ac, t_atom *av) { return result_word(setcell(x, ac, av)); }

// The number of coordinates and the plane switch are fixed at compile time, so each shorthand gets
// its own function address to register and the message name needn't be examined.
template <long Coords, bool Plane> void *m_short(pxm_matrix *x, t_symbol *, long ac, t_atom *av) {
    return result_word(shorthand(x, ac, av, Coords, Plane));
}

void *m_getcell(pxm_matrix *x, intptr_t ac, t_atom *av, long *outc, t_atom **outv) {
    return result_word(matrix_getcell(x, static_cast<long>(ac), av, outc, outv));
}

// The argument arrives as a pointer-sized integer; the cast keeps its low 32 bits as the pattern.
void *m_clear_custom(pxm_matrix *x, intptr_t value) {
    return result_word(matrix_clear_custom(x, static_cast<uint32_t>(value)));
}

t_rux_err m_getcell_typed(pxm_matrix *x, t_symbol *, long ac, t_atom *av, t_atom *rv) {
    return static_cast<t_rux_err>(matrix_getcell_typed(x, ac, av, rv));
}

}  // namespace

// On success the caller owns the list in *outv and must release it with sysmem_freeptr. Both
// outputs are reset first, so after an error they read as 0 and null. An empty coordinate list
// also leaves them so, yet answers PXM_ERR_NONE; callers must test the list as well as the result.
t_pxm_result matrix_getcell(pxm_matrix *x, long ac, const t_atom *av, long *outc, t_atom **outv) {
    if (outc) *outc = 0;
    if (outv) *outv = nullptr;
    if (!x) return PXM_ERR_INVALID_PTR;
    if (ac <= 0 || !av || !outc || !outv) return PXM_ERR_NONE;
    t_atom_long coord[PXM_MATRIX_MAX_DIMCOUNT] = {};
    const long count = ac < PXM_MATRIX_MAX_DIMCOUNT ? ac : PXM_MATRIX_MAX_DIMCOUNT;
    for (long k = 0; k < count; ++k) coord[k] = pxm_atom_getlong(av + k);
    Held held(x);
    const char *cell = cell_of(x, coord, count);
    if (!cell) return PXM_ERR_OUT_OF_BOUNDS;
    const int32_t dims = x->info.dimcount, planes = x->info.planecount;
    // The list holds the coordinates, the word "val" and one atom per plane: 2 dimensions and 4
    // planes make 2 + 1 + 4 = 7 atoms. Coordinates that weren't given come back as 0.
    const long n = dims + 1 + planes;
    auto *list = reinterpret_cast<t_atom *>(sysmem_newptr(static_cast<t_ptr_size>(n * sizeof(t_atom))));
    if (!list) return PXM_ERR_OUT_OF_BOUNDS;
    for (int32_t k = 0; k < dims; ++k) atom_setlong(&list[k], static_cast<t_atom_long>(coord[k]));
    atom_setsym(&list[dims], cell_syms().val);
    const CellType type = cell_type(x->info.type);
    const int32_t elem = pxm_matrix_info_typesize(&x->info);
    for (int32_t p = 0; p < planes; ++p) take(type, cell + static_cast<intptr_t>(p) * elem, &list[dims + 1 + p]);
    *outc = n;
    *outv = list;
    return PXM_ERR_NONE;
}

// Runs matrix_getcell and keeps just the plane values, wrapped in an atom array object that is
// handed over through rv.
t_pxm_result matrix_getcell_typed(pxm_matrix *x, long ac, const t_atom *av, t_atom *rv) {
    long n = 0;
    t_atom *list = nullptr;
    const t_pxm_result r = matrix_getcell(x, ac, av, &n, &list);
    // The list is tested too, because matrix_getcell can succeed without making one.
    if (r != PXM_ERR_NONE || !list || n <= 0 || !rv) {
        if (list) sysmem_freeptr(list);
        return PXM_ERR_GENERIC;
    }
    // The atoms before "val" are longs, so the first match is the separator even when a symbol
    // cell itself holds the word "val".
    long first = 0;
    while (first < n && !is_word(list[first], cell_syms().val)) ++first;
    ++first;
    const CellSyms &s = cell_syms();
    void *array = object_new(s.nobox, s.atomarray, n - first, list + first);
    // Freed before the array is tested, so both outcomes release the list.
    sysmem_freeptr(list);
    if (!array) return PXM_ERR_GENERIC;
    atom_setobj(rv, static_cast<t_object *>(array));
    return PXM_ERR_NONE;
}

t_pxm_result matrix_clear_custom(pxm_matrix *x, uint32_t value) {
    if (!x) return PXM_ERR_INVALID_PTR;
    Held held(x);
    if (!x->data) return PXM_ERR_GENERIC;
    const size_t size = x->info.size > 0 ? static_cast<size_t>(x->info.size) : 0;
    // The bytes are laid out from the high end whatever the byte order of the machine: 0xFF804020
    // is stored as FF 80 40 20.
    const unsigned char bytes[4] = {static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
                                    static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
    auto *out = reinterpret_cast<unsigned char *>(x->data);
    // Rounds down to a multiple of 4. A size of 22 gives 20, filled by the first 4 bytes and then
    // copies of 4, 8 and 4 bytes; source and target never overlap, as memcpy requires.
    const size_t whole = size & ~size_t{3};
    if (whole) {
        std::memcpy(out, bytes, 4);
        // Doubling copies: each pass copies what the passes before wrote.
        for (size_t done = 4; done < whole; done *= 2) std::memcpy(out + done, out, done < whole - done ? done : whole - done);
    }
    // The one to three bytes left over take the first byte of the pattern.
    for (size_t i = whole; i < size; ++i) out[i] = bytes[0];
    return PXM_ERR_NONE;
}

// "getcell" is registered twice: the A_CANT entry serves code that passes pointers for the
// results, and the typed wrapper serves atom messages and answers through an atom.
void matrix_cell_addmethods(t_class *c) {
    pxm_class_addmethod(c, as_method(m_clear_custom), "clear_custom", A_CANT, 0);
    pxm_class_addmethod(c, as_method(m_getcell), "getcell", A_CANT, 0);
    pxm_class_addtypedwrapper(c, as_method(m_getcell_typed), "getcell", A_GIMMEBACK, 0);
    const struct {
        const char *name;
        t_method fun;
    } deferred[] = {
        {"setcell", as_method(m_setcell)},
        {"setcell1d", as_method(m_short<1, false>)},
        {"setcell2d", as_method(m_short<2, false>)},
        {"setcell3d", as_method(m_short<3, false>)},
        {"setplane1d", as_method(m_short<1, true>)},
        {"setplane2d", as_method(m_short<2, true>)},
        {"setplane3d", as_method(m_short<3, true>)},
    };
    for (const auto &m : deferred) pxm_class_addmethod(c, m.fun, m.name, A_DEFER_LOW, 0);
}

}  // namespace pxm
