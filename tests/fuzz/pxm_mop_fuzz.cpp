// Fuzz target: the matrix operator classes, and the matrix's own copying and messages, over
// matrices of any type, plane count and shape. The first line names the operator class; four
// matrices (0 to 3) start as 4 x 3 char matrices of 4 planes. Each further line is one of
//   m K type planes d0 d1 ...   matrix K takes that description ("setinfo")
//   fill K seed                 matrix K's numbers are filled from the seed
//   calc I I ... / O O ...      the operator's matrix_calc with those matrices in and out
//   copy K L n n ...            matrix K copies matrix L ("frommatrix"), the numbers filling the
//                               copy parameters in order: flags, plane map, source start and end,
//                               destination start and end
//   trunc K L                   matrix K copies matrix L cell by cell ("frommatrix_trunc")
//   K selector args             a message to matrix K ("clear", "setall", "op")
//   name args                   the operator's attribute of that name
// Nothing may crash or read or write outside a matrix, whatever the shapes.
//
// Matrices stay under a size limit, and cells that hold pointers are never filled with numbers
// (pxm_fuzz_matrix.h).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "pxm_fuzz_matrix.h"
#include "pxm_library.h"
#include "pxm_linklist.h"
#include "pxm_matrix.h"
#include "pxm_object.h"
#include "rux.h"

namespace {

using ruxfuzz::number_of;

constexpr int kMatrices = 4;

const std::set<std::string> &allowed_classes() {
    static const std::set<std::string> names = {
        "pxm_op",           "pxm_argb2ayuv",    "pxm_argb2uyvy",      "pxm_ayuv2argb",   "pxm_ayuv2luma",
        "pxm_ayuv2uyvy",    "pxm_luma2ayuv",    "pxm_luma2uyvy",      "pxm_uyvy2argb",   "pxm_uyvy2ayuv",
        "pxm_uyvy2luma",    "pxm_la_determinant", "pxm_la_diagproduct", "pxm_la_inverse", "pxm_la_mult",
        "pxm_la_trace",     "pxm_la_uppertri"};
    return names;
}

void *g_matrix[kMatrices] = {};

pxm_matrix *matrix_at(const t_atom &a) {
    const long k = number_of(a);
    if (a.a_type != A_LONG || k < 0 || k >= kMatrices) return nullptr;
    return static_cast<pxm_matrix *>(g_matrix[k]);
}

// "copy K L n n ...": the numbers fill the copy parameters field by field, the rest left as a
// straight copy would have them.
void copy(pxm_matrix *to, pxm_matrix *from, const std::vector<t_atom> &line) {
    t_pxm_matrix_conv_info rec;
    std::memset(&rec, 0, sizeof rec);
    for (int32_t p = 0; p < PXM_MATRIX_MAX_PLANECOUNT; ++p) rec.planemap[p] = p;
    auto *fields = reinterpret_cast<int32_t *>(&rec);
    const size_t count = sizeof rec / sizeof(int32_t);
    for (size_t i = 3; i < line.size() && i - 3 < count; ++i) fields[i - 3] = static_cast<int32_t>(number_of(line[i]));
    pxm_object_method(to, gensym("frommatrix"), from, &rec);
}

void calc(void *op, const std::vector<t_atom> &line) {
    t_pxm_linklist *in = pxm_linklist_new();
    t_pxm_linklist *out = pxm_linklist_new();
    bool outputs = false;
    for (size_t i = 1; i < line.size(); ++i) {
        if (line[i].a_type == A_SYM && line[i].a_w.w_sym == gensym("/")) {
            outputs = true;
        } else if (pxm_matrix *m = matrix_at(line[i])) {
            pxm_linklist_append(outputs ? out : in, m);
        }
    }
    pxm_object_method(op, gensym("matrix_calc"), in, out);
    pxm_linklist_chuck(in);
    pxm_linklist_chuck(out);
}

void run_line(void *op, const std::vector<t_atom> &line) {
    if (line.empty() || std::any_of(line.begin(), line.end(), ruxfuzz::names_bound_thing)) return;
    const t_atom &head = line[0];
    if (head.a_type == A_LONG) {
        pxm_matrix *m = matrix_at(head);
        if (!m || line.size() < 2 || line[1].a_type != A_SYM) return;
        const std::string selector = line[1].a_w.w_sym->name;
        if (selector != "clear" && selector != "setall" && selector != "op") return;
        pxm_object_method_typed(m, line[1].a_w.w_sym, static_cast<long>(line.size() - 2),
                                const_cast<t_atom *>(line.data() + 2), nullptr);
        return;
    }
    if (head.a_type != A_SYM) return;
    const std::string word = head.a_w.w_sym->name;
    if (word == "m" && line.size() > 1) {
        if (pxm_matrix *m = matrix_at(line[1])) ruxfuzz::reshape(m, line);
    } else if (word == "fill" && line.size() > 2) {
        if (pxm_matrix *m = matrix_at(line[1])) ruxfuzz::fill(m, static_cast<uint32_t>(number_of(line[2])));
    } else if (word == "calc") {
        calc(op, line);
    } else if (word == "copy" && line.size() > 2) {
        pxm_matrix *to = matrix_at(line[1]), *from = matrix_at(line[2]);
        if (to && from) copy(to, from, line);
    } else if (word == "trunc" && line.size() > 2) {
        pxm_matrix *to = matrix_at(line[1]), *from = matrix_at(line[2]);
        if (to && from) pxm_object_method(to, gensym("frommatrix_trunc"), from);
    } else if (!ruxfuzz::reaches_outside(word.c_str())) {
        object_attr_setvalueof(op, head.a_w.w_sym, static_cast<long>(line.size() - 1),
                               const_cast<t_atom *>(line.data() + 1));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ruxfuzz::start();
    pxm_library_start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096) return 0;
    const std::vector<std::string> lines = ruxfuzz::lines_of(data, size);
    const std::string cls = lines[0];
    if (!allowed_classes().count(cls)) return 0;
    void *op = pxm_object_new(gensym(cls.c_str()));
    if (!op) return 0;
    const pxm_matrix_info info = ruxfuzz::start_info();
    for (void *&m : g_matrix) {
        m = pxm_object_new(gensym("pxm_matrix"), &info);
        if (!m) std::abort();
        ruxfuzz::fill(m, 1);
    }
    for (size_t i = 1; i < lines.size(); ++i) run_line(op, ruxfuzz::atoms_of(lines[i]));
    for (void *&m : g_matrix) {
        pxm_object_free(m);
        m = nullptr;
    }
    pxm_object_free(op);
    rux::console_pending_clear();
    return 0;
}
