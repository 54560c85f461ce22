// "frommatrix" and "frommatrix_trunc": the cells of a source matrix copied into the receiving
// matrix, as one block when both have the same layout, else through the resampling copy.
#include <algorithm>
#include <cstring>
#include <vector>

#include "pxm_memory.h"
#include "pxm_matrix_internal.h"
#include "pxm_matrix_resample.h"

namespace pxm {

namespace {

// One matrix held for the duration of a copy. was keeps the lock state to put back, and data stays
// null when the matrix supplies no address.
struct Locked {
    void *m;
    long was;
    pxm_matrix_info info;
    char *data = nullptr;
};

// Locks before asking for the description and the address, so both are read while the data is held
// in place. The lock method answers the previous state, which unlock hands back.
void lock(Locked &l) {
    const MatrixSyms &s = matrix_syms();
    l.was = static_cast<long>(reinterpret_cast<intptr_t>(pxm_object_method(l.m, s.lock, 1L)));
    pxm_object_method(l.m, s.getinfo, &l.info);
    pxm_object_method(l.m, s.getdata, &l.data);
}

void unlock(Locked &l) { pxm_object_method(l.m, matrix_syms().lock, l.was); }

// The upper bound is applied first and 0 last, so a negative hi still gives 0: with hi 9, 12
// becomes 9 and -3 becomes 0; with hi -1 everything becomes 0.
void clamp_into(int32_t &v, int32_t hi) { v = std::max(0, std::min(v, hi)); }

// Changes the caller's record in place. Start and end are limited separately, so a start above its
// end keeps that order.
void clamp_ranges(t_pxm_matrix_conv_info &rec, const pxm_matrix_info &dst, const pxm_matrix_info &src) {
    for (int32_t d = 0; d < PXM_MATRIX_MAX_DIMCOUNT; ++d) {
        if (rec.flags & PXM_MATRIX_CONVERT_DSTDIM) {
            clamp_into(rec.dstdimstart[d], dst.dim[d] - 1);
            clamp_into(rec.dstdimend[d], dst.dim[d] - 1);
        }
        if (rec.flags & PXM_MATRIX_CONVERT_SRCDIM) {
            clamp_into(rec.srcdimstart[d], src.dim[d] - 1);
            clamp_into(rec.srcdimend[d], src.dim[d] - 1);
        }
    }
}

// Strides must match as well as extents, because the block copy also carries whatever padding lies
// between rows.
bool same_layout(const pxm_matrix_info &a, const pxm_matrix_info &b) {
    if (a.size != b.size || a.type != b.type || a.planecount != b.planecount || a.dimcount != b.dimcount) return false;
    for (int32_t k = 0; k < a.dimcount && k < PXM_MATRIX_MAX_DIMCOUNT; ++k)
        if (a.dim[k] != b.dim[k] || a.dimstride[k] != b.dimstride[k]) return false;
    return true;
}

// A record that asks for nothing but the matrices' own cells, plane for plane.
bool plain_record(const t_pxm_matrix_conv_info *rec, const pxm_matrix_info &dst) {
    if (!rec) return true;
    // Only the two region flags rule out the block copy; other flags do not matter here.
    if (rec->flags & (PXM_MATRIX_CONVERT_SRCDIM | PXM_MATRIX_CONVERT_DSTDIM)) return false;
    for (int32_t p = 0; p < dst.planecount && p < PXM_MATRIX_MAX_PLANECOUNT; ++p)
        if (rec->planemap[p] != p) return false;
    return true;
}

// The ranges are half open: 16 bytes at offset 0 and a block starting at offset 16 do not overlap.
bool overlaps(const char *a, int32_t asize, const char *b, int32_t bsize) {
    return a < b + std::max(bsize, 0) && b < a + std::max(asize, 0);
}

}  // namespace

t_pxm_result matrix_frommatrix(pxm_matrix *x, void *src, t_pxm_matrix_conv_info *rec) {
    if (!x || !src) return PXM_ERR_INVALID_PTR;
    Locked d{x, 0, {}};
    Locked s{src, 0, {}};
    lock(d);
    lock(s);
    t_pxm_result r = PXM_ERR_NONE;
    if (!d.data || !s.data) {
        r = PXM_ERR_GENERIC;
    } else {
        if (rec) clamp_ranges(*rec, d.info, s.info);
        if (same_layout(d.info, s.info) && plain_record(rec, d.info)) {
            if (d.data != s.data) pxm_copy_bytes(d.data, s.data, d.info.size);
        } else {
            // Resampling reads source cells after writing destination cells: a source that shares
            // memory with the destination is read from a copy.
            std::vector<char> copy;
            const char *from = s.data;
            if (overlaps(d.data, d.info.size, s.data, s.info.size)) {
                copy.assign(s.data, s.data + std::max(s.info.size, 0));
                from = copy.data();
            }
            const int32_t n = std::max(d.info.dimcount, s.info.dimcount);
            matrix_frommatrix_ndim(n, rec, d.info, d.data, s.info, from);
        }
    }
    // Reverse order matters when src is x itself: the second lock saw state 1, so s puts back 1
    // and d then restores the original state.
    unlock(s);
    unlock(d);
    return r;
}

t_pxm_result matrix_frommatrix_trunc(pxm_matrix *x, void *src) {
    if (!x || !src) return PXM_ERR_INVALID_PTR;
    pxm_matrix_info sinfo{};
    pxm_object_method(src, matrix_syms().getinfo, &sinfo);
    t_pxm_matrix_conv_info rec;
    std::memset(&rec, 0, sizeof rec);
    rec.flags = PXM_MATRIX_CONVERT_SRCDIM | PXM_MATRIX_CONVERT_DSTDIM;
    // The zeroed map would pair every plane with plane 0.
    for (int32_t p = 0; p < PXM_MATRIX_MAX_PLANECOUNT; ++p) rec.planemap[p] = p;
    // Equal regions on both sides keep a smaller source unstretched: 4 cells into 10 gives 0 to 3
    // on each side. Ends past the destination are clamped in matrix_frommatrix.
    for (int32_t d = 0; d < x->info.dimcount && d < PXM_MATRIX_MAX_DIMCOUNT; ++d)
        rec.srcdimend[d] = rec.dstdimend[d] = sinfo.dim[d] - 1;
    return matrix_frommatrix(x, src, &rec);
}

}  // namespace pxm
