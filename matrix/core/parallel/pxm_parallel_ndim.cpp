// N-dimensional calculations: a cell procedure over up to 13 matrices, on the calling thread or
// split into equal bands of rows of dimension 1 run by the global task's workers. One split
// calculation runs at a time: a calculation that finds the global task in use (on another
// thread, or from inside a running share) runs on its own thread instead of disturbing it.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "pxm_parallel.h"
#include "pxm_parallel_internal.h"
#include "matrix/core/pxm_settings.h"
#include "rux_post.h"

using namespace pxm;

namespace {

// Runs a caller's cell procedure over a set of matrices, whole on the calling thread or as bands
// of rows on several. The simplecalc entry points pack their arguments into one calculation record
// and pass it to pxm_parallel_ndim_calc, which checks it, counts the cells and picks the way. A
// split run points the shared task's workers at the record and at run_share, which cuts out a band
// and reaches the procedure through call, as run_single does for the whole. The record may live on
// the caller's stack, because both ways finish before returning.
constexpr int kWords = 32;

using CellProc = intptr_t (*)(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                              intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                              intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                              intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t);

// True from the claim of the global task until the calculation has let go of it. Whoever finds it
// already true must leave the task's data and procedure alone, since running shares may still read
// them.
std::atomic<bool> g_split_running{false};

template <class T> intptr_t word(T *p) { return reinterpret_cast<intptr_t>(p); }

// The procedure with its 32 words: data, dimcount, dim, planecount, each matrix's description
// and data, the worker record, then zeros.
t_pxm_result call(const t_pxm_parallel_ndim &c, int32_t *dim, pxm_matrix_info *const *infos, char *const *datas,
                  t_pxm_parallel_ndim_worker *worker) {
    intptr_t w[kWords] = {};
    w[0] = word(c.data);
    w[1] = c.dimcount;
    w[2] = word(dim);
    w[3] = c.planecount;
    // Each matrix fills a pair from word 4 on, and the worker record follows the last pair. Two
    // matrices take words 4 to 7 and put the record in word 8; 13 matrices put it in word 30,
    // still inside the array.
    int k = 4;
    for (int32_t m = 0; m < c.matrixcount; ++m) {
        w[k++] = word(infos[m]);
        w[k++] = word(datas[m]);
    }
    w[k] = word(worker);
    const auto f = reinterpret_cast<CellProc>(c.procedure);
    return static_cast<t_pxm_result>(f(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10], w[11],
                                       w[12], w[13], w[14], w[15], w[16], w[17], w[18], w[19], w[20], w[21], w[22],
                                       w[23], w[24], w[25], w[26], w[27], w[28], w[29], w[30], w[31]));
}

// The whole calculation as one share: count 1, id 0, offsets 0. The procedure gets the caller's
// own dimensions and descriptions, not copies, and its result is returned.
t_pxm_result run_single(t_pxm_parallel_ndim *c) {
    if (settings().paralleldebug.load(std::memory_order_relaxed)) post("parallel single");
    pxm_matrix_info *infos[PXM_PARALLEL_MAX_MATRICES];
    char *datas[PXM_PARALLEL_MAX_MATRICES];
    for (int32_t m = 0; m < c->matrixcount; ++m) {
        infos[m] = c->matrix[m].info;
        datas[m] = c->matrix[m].data;
    }
    t_pxm_parallel_ndim_worker worker = {c, 1, 0, {0, 0}, {0, 0}};
    // The dimension count is tested before the read, since dim may hold only that many sizes; a
    // missing dimension has extent 1.
    worker.extent[0] = c->dimcount >= 1 ? c->dim[0] : 1;
    worker.extent[1] = c->dimcount >= 2 ? c->dim[1] : 1;
    return call(*c, c->dim, infos, datas, &worker);
}

// One share: worker w of n takes dim[1] / n rows (the last one the rest), with its own copies of
// the dimensions and of the descriptions of the matrices it splits.
long run_share(t_pxm_parallel_worker *w) {
    auto *c = static_cast<t_pxm_parallel_ndim *>(w->data);
    const int32_t n = w->task->workercount, id = w->id;
    // Callers hand in as many sizes as they have dimensions, not always a whole array; a
    // dimension beyond them has one row.
    int32_t dim[PXM_MATRIX_MAX_DIMCOUNT];
    for (int32_t d = 0; d < PXM_MATRIX_MAX_DIMCOUNT; ++d) dim[d] = d < c->dimcount ? c->dim[d] : 1;
    // Ten rows over four workers give a chunk of 2: offsets 0, 2, 4 and 6, with 4 rows for the
    // last. Three rows over eight workers give a chunk of 0, so seven shares are empty and the
    // last takes all three.
    const int32_t chunk = dim[1] / n;
    const int32_t offset = id * chunk;
    const int32_t rows = id < n - 1 ? chunk : dim[1] - offset;
    if (settings().paralleldebug.load(std::memory_order_relaxed))
        post("wid %d, dim %d, offset %d", static_cast<int>(id), static_cast<int>(rows), static_cast<int>(offset));
    dim[1] = rows;
    t_pxm_parallel_ndim_worker worker = {c, n, id, {0, offset}, {dim[0], rows}};
    pxm_matrix_info copies[PXM_PARALLEL_MAX_MATRICES];
    pxm_matrix_info *infos[PXM_PARALLEL_MAX_MATRICES];
    char *datas[PXM_PARALLEL_MAX_MATRICES];
    for (int32_t m = 0; m < c->matrixcount; ++m) {
        const t_pxm_parallel_ndim_matrix &mx = c->matrix[m];
        infos[m] = mx.info;
        datas[m] = mx.data;
        // An unsplit matrix keeps its full description and base pointer in every share; the worker
        // record's offset still tells the procedure which band it is in.
        if ((mx.flags & PXM_PARALLEL_NOSPLIT) || !mx.info) continue;
        // Copied because the row count changes below while other workers read the same
        // description.
        copies[m] = *mx.info;
        // Row 0 of the copy is row `offset` of the matrix, so the procedure counts from 0 in each
        // share. Offset 4 with a row stride of 1280 bytes moves the pointer 5120 bytes.
        if (datas[m]) datas[m] += static_cast<intptr_t>(offset) * copies[m].dimstride[1];
        copies[m].dim[1] = std::min(copies[m].dim[1], rows);
        infos[m] = &copies[m];
    }
    if (rows > 0) call(*c, dim, infos, datas, &worker);
    return 0;
}

// The matrix bound keeps the per-matrix arrays and the 32 words from overflowing. A dimcount of 0
// passes, but dim must be non-null even then.
bool valid(const t_pxm_parallel_ndim *c) {
    return c && c->dim && c->procedure && c->dimcount >= 0 && c->dimcount <= PXM_MATRIX_MAX_DIMCOUNT &&
           c->matrixcount >= 1 && c->matrixcount <= PXM_PARALLEL_MAX_MATRICES;
}

t_pxm_result simplecalc(t_method proc, void *data, long dimcount, int32_t *dim, long planecount, int32_t count,
                        pxm_matrix_info *const *infos, char *const *datas, const long *flags) {
    t_pxm_parallel_ndim c;
    std::memset(&c, 0, sizeof c);
    c.data = data;
    c.dimcount = static_cast<int32_t>(dimcount);
    c.dim = dim;
    c.planecount = static_cast<int32_t>(planecount);
    c.matrixcount = count;
    for (int32_t m = 0; m < count; ++m) c.matrix[m] = {static_cast<int32_t>(flags[m]), infos[m], datas[m]};
    c.procedure = proc;
    return pxm_parallel_ndim_calc(&c);
}

}  // namespace

extern "C" {

PXM_API t_pxm_result pxm_parallel_ndim_calc(t_pxm_parallel_ndim *calc) {
    if (!valid(calc)) return PXM_ERR_INVALID_PTR;
    int64_t cells = 1;
    // A negative size counts as 0, and no dimensions give 1 cell. 640 by 480 gives 307200, which
    // is split when the threshold is that number or less.
    for (int32_t d = 0; d < calc->dimcount; ++d) cells *= std::max<int64_t>(calc->dim[d], 0);
    const Settings &s = settings();
    if (!s.parallel.load(std::memory_order_relaxed) || cells < s.parallelthreshold.load(std::memory_order_relaxed))
        return run_single(calc);
    // The global task and its pool serve one split calculation from start to end.
    if (g_split_running.exchange(true, std::memory_order_acq_rel)) return run_single(calc);
    ParallelTaskRef task = parallel_global_acquire();
    if (!task) {
        // Without giving the claim back here, every later calculation would run single.
        g_split_running.store(false, std::memory_order_release);
        return run_single(calc);
    }
    parallel_task_setdata(task.get(), calc);
    parallel_task_setworkerproc(task.get(), run_share);
    parallel_task_execute(task.get());
    // Let go before the flag falls: if the task was discarded during the run and this is its last
    // holder, it is freed here, before another calculation can claim the flag.
    task.reset();
    g_split_running.store(false, std::memory_order_release);
    return PXM_ERR_NONE;
}

PXM_API t_pxm_result pxm_parallel_ndim_simplecalc1(t_method proc, void *data, long dimcount, int32_t *dim,
                                                   long planecount, pxm_matrix_info *info1, char *data1,
                                                   long flags1) {
    pxm_matrix_info *infos[] = {info1};
    char *datas[] = {data1};
    const long flags[] = {flags1};
    return simplecalc(proc, data, dimcount, dim, planecount, 1, infos, datas, flags);
}

PXM_API t_pxm_result pxm_parallel_ndim_simplecalc2(t_method proc, void *data, long dimcount, int32_t *dim,
                                                   long planecount, pxm_matrix_info *info1, char *data1,
                                                   pxm_matrix_info *info2, char *data2, long flags1, long flags2) {
    pxm_matrix_info *infos[] = {info1, info2};
    char *datas[] = {data1, data2};
    const long flags[] = {flags1, flags2};
    return simplecalc(proc, data, dimcount, dim, planecount, 2, infos, datas, flags);
}

PXM_API t_pxm_result pxm_parallel_ndim_simplecalc3(t_method proc, void *data, long dimcount, int32_t *dim,
                                                   long planecount, pxm_matrix_info *info1, char *data1,
                                                   pxm_matrix_info *info2, char *data2, pxm_matrix_info *info3,
                                                   char *data3, long flags1, long flags2, long flags3) {
    pxm_matrix_info *infos[] = {info1, info2, info3};
    char *datas[] = {data1, data2, data3};
    const long flags[] = {flags1, flags2, flags3};
    return simplecalc(proc, data, dimcount, dim, planecount, 3, infos, datas, flags);
}

PXM_API t_pxm_result pxm_parallel_ndim_simplecalc4(t_method proc, void *data, long dimcount, int32_t *dim,
                                                   long planecount, pxm_matrix_info *info1, char *data1,
                                                   pxm_matrix_info *info2, char *data2, pxm_matrix_info *info3,
                                                   char *data3, pxm_matrix_info *info4, char *data4, long flags1,
                                                   long flags2, long flags3, long flags4) {
    pxm_matrix_info *infos[] = {info1, info2, info3, info4};
    char *datas[] = {data1, data2, data3, data4};
    const long flags[] = {flags1, flags2, flags3, flags4};
    return simplecalc(proc, data, dimcount, dim, planecount, 4, infos, datas, flags);
}

}  // extern "C"
