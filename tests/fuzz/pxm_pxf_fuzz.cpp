// Fuzz target: matrix files. Any bytes read as a matrix file into a matrix either are refused or
// give a matrix that writes out and reads back equal: the same description and the same cells.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz_util.h"
#include "pxm_bin.h"
#include "pxm_library.h"
#include "pxm_matrix.h"
#include "rux.h"

namespace {

// Aborts rather than return null, so callers use the result unchecked. The caller frees it with
// pxm_object_free.
pxm_matrix *new_matrix() {
    pxm_matrix_info info;
    pxm_matrix_info_default(&info);
    info.dim[0] = info.dim[1] = 2;
    auto *m = static_cast<pxm_matrix *>(pxm_object_new(gensym("pxm_matrix"), &info));
    if (!m) std::abort();
    return m;
}

// Returns the first error from the header or the matrix read. The chunk info read in between is
// only a peek: its values are dropped, and it must leave the file position unmoved, because the
// matrix read starts from there.
t_pxm_result read_into(t_sysfile *f, pxm_matrix *m) {
    uint32_t version = 0, size = 0, tag = 0, length = 0;
    t_pxm_result r = pxm_bin_read_header(f, &version, &size);
    if (r) return r;
    t_ptr_size before = 0, after = 0;
    sysfile_getpos(f, &before);
    pxm_bin_read_chunk_info(f, &tag, &length);
    sysfile_getpos(f, &after);
    if (before != after) std::abort();
    return pxm_bin_read_matrix(f, m);
}

// The cells of both matrices, row by row (rows may be padded differently).
bool same(const pxm_matrix *a, const pxm_matrix *b) {
    // These must match first, since the loops below index both matrices with a's dimensions.
    if (a->info.type != b->info.type || a->info.planecount != b->info.planecount || a->info.dimcount != b->info.dimcount)
        return false;
    size_t rows = 1;
    for (int32_t d = 0; d < a->info.dimcount; ++d) {
        if (a->info.dim[d] != b->info.dim[d]) return false;
        // Dimension 0 is left out because a whole row is compared at once. A one-dimensional
        // matrix keeps rows at 1; a zero dimension makes it 0, so the divisions below never see a
        // zero divisor.
        if (d >= 1) rows *= static_cast<size_t>(a->info.dim[d]);
    }
    const size_t row = static_cast<size_t>(a->info.dim[0]) * static_cast<size_t>(a->info.dimstride[0]);
    for (size_t r = 0; r < rows; ++r) {
        // Row r's offset: its index along dimensions 1 and up.
        size_t rest = r;
        // With dimensions 5, 3, 2, row 4 gives index 4 % 3 = 1 in dimension 1, then 4 / 3 = 1 in
        // dimension 2. Each matrix applies its own strides.
        ptrdiff_t oa = 0, ob = 0;
        for (int32_t d = 1; d < a->info.dimcount; ++d) {
            const size_t i = rest % static_cast<size_t>(a->info.dim[d]);
            rest /= static_cast<size_t>(a->info.dim[d]);
            oa += static_cast<ptrdiff_t>(i) * a->info.dimstride[d];
            ob += static_cast<ptrdiff_t>(i) * b->info.dimstride[d];
        }
        // Comparing bytes lets a NaN equal itself, which a float comparison would not.
        if (std::memcmp(a->data + oa, b->data + ob, row) != 0) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ruxfuzz::start();
    pxm_library_start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (ruxfuzz::folder().name.empty()) return 0;
    ruxfuzz::Exact input(data, size);
    t_sysfile *f = nullptr;
    if (sysfile_openptrsize(input.data(), input.size(), 0, &f) != 0 || !f) std::abort();
    pxm_matrix *first = new_matrix();
    const t_pxm_result r = read_into(f, first);
    sysfile_close(f);
    if (r == PXM_ERR_NONE) {
        t_sysfile *out = nullptr;
        if (path_createsysfile("out.pxf", ruxfuzz::folder().path, FOURCC('P', 'x', 'M', '!'), &out) != 0 || !out)
            std::abort();
        t_ptr_size end = 0;
        // The length is unknown at first, so the header goes out with size 0 and again with the
        // end position. Cutting the file there drops bytes left by a longer earlier out.pxf.
        if (pxm_bin_write_header(out, 0) || pxm_bin_write_matrix(out, first) || sysfile_getpos(out, &end) ||
            sysfile_seteof(out, end) || pxm_bin_write_header(out, static_cast<uint32_t>(end)))
            std::abort();
        sysfile_close(out);
        t_sysfile *in = nullptr;
        if (path_opensysfile("out.pxf", ruxfuzz::folder().path, &in, PATH_READ_PERM) != 0 || !in) std::abort();
        pxm_matrix *second = new_matrix();
        if (read_into(in, second) != PXM_ERR_NONE || !same(first, second)) std::abort();
        sysfile_close(in);
        pxm_object_free(second);
    }
    pxm_object_free(first);
    return 0;
}
