// The exported calls of the asynchronous file layer, and how the worker performs one request.
#include <algorithm>
#include <climits>

#include "rux_path.h"
#include "rux_sysmem.h"
#include "asyncfile.h"
#include "sysfile.h"

namespace rux {

// Carries out one file request on the worker and gives callers the functions that make requests.
// Reads and writes only join the ring, so their outcome arrives in the parameter record, while
// closing and the end-of-file calls wait for the worker through request_and_wait. The ring keeps
// its order, so a close is performed after the reads and writes queued before it. asyncfile_create
// opens the file on the calling thread, without the ring.
void asyncfile_perform(t_asyncfile_params *p) {
    t_sysfile *f = p->file ? p->file->file : nullptr;
    if (!f) {
        p->result = RUX_ERR_GENERIC;
        return;
    }
    switch (p->kind) {
    case ASYNCFILE_READ:
    case ASYNCFILE_WRITE: {
        // Files in memory and collective members clamp the position to their own extent.
        t_rux_err err = sysfile_setpos(f, SYSFILE_POS_START, p->position);
        if (!err && p->kind == ASYNCFILE_READ) {
            err = sysfile_readcount(f, &p->count, p->buffer);
        } else if (!err) {
            // sysfile_write counts in t_ptr_size while the request holds 32 bits, so the count
            // goes through a local and back.
            t_ptr_size count = p->count;
            err = sysfile_write(f, &count, p->buffer);
            p->count = static_cast<uint32_t>(count);
        } else {
            p->count = 0;
        }
        p->transferred = p->count;
        p->result = static_cast<int32_t>(err);
        break;
    }
    case ASYNCFILE_CLOSE:
        // The handle is gone whatever close answers.
        p->result = static_cast<int32_t>(sysfile_close(f));
        p->file->file = nullptr;
        break;
    case ASYNCFILE_GETEOF: {
        t_ptr_size length = 0;
        p->result = static_cast<int32_t>(sysfile_geteof(f, &length));
        // The position field is a signed 32-bit number, so a length of 3000000000 is reported as
        // 2147483647.
        p->position = static_cast<int32_t>(std::min<t_ptr_size>(length, INT32_MAX));
        break;
    }
    case ASYNCFILE_SETEOF:
        p->result = p->position < 0 ? RUX_ERR_GENERIC
                                    : static_cast<int32_t>(sysfile_seteof(f, static_cast<t_ptr_size>(p->position)));
        break;
    default:
        p->result = RUX_ERR_GENERIC;
        break;
    }
}

namespace {

// Queues a request of the kind for the file and waits for it; answers its result.
t_rux_err request_and_wait(t_asyncfile *file, int32_t kind, int32_t value, int32_t *out) {
    // The request can live on the stack because the wait flag keeps this frame alive until the
    // worker is done with it. It has no callback.
    t_asyncfile_params p = {};
    p.file = file;
    p.kind = kind;
    p.flags = ASYNCFILE_FLAG_WAIT;
    p.position = value;
    // A refused request leaves *out untouched, which is why asyncfile_geteof starts its value at
    // 0.
    if (asyncfile_enqueue(&p, true) != RUX_ERR_NONE) return RUX_ERR_GENERIC;
    if (out) *out = p.position;
    return p.result;
}

// Without the wait flag the record must outlive this call, until the worker has run it and its
// callback. The answer only tells whether the request was accepted; the error of the read or write
// itself is in the record's result.
t_rux_err queue(t_asyncfile_params *p, int32_t kind) {
    if (!p) return RUX_ERR_GENERIC;
    p->kind = kind;
    return asyncfile_enqueue(p);
}

}  // namespace

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API void asyncfile_init(void) { asyncfile_start(); }

RUX_API short asyncfile_create(const char *name, short path, long permission, t_fourcc type, t_asyncfile **file,
                               intptr_t userdata) {
    if (!file) return -1;
    asyncfile_start();
    auto *af = reinterpret_cast<t_asyncfile *>(sysmem_newptrclear(sizeof(t_asyncfile)));
    *file = af;
    // The record is handed out before the file is opened, so after a failed open the caller still
    // holds it and asyncfile_close frees it.
    if (!af) return -1;
    af->userdata = userdata;
    af->permission = static_cast<int32_t>(permission);
    if (permission == PATH_WRITE_PERM || permission == PATH_RW_PERM)
        return path_createsysfile(name, path, type, &af->file);
    return path_opensysfile(name, path, &af->file, static_cast<short>(permission));
}

RUX_API t_rux_err asyncfile_close(t_asyncfile *file) {
    if (!file) return RUX_ERR_NONE;
    // RUX_ERR_GENERIC can mean a refused request or a failed close. The handle tells them apart:
    // the worker clears it even when the close fails, so one still set was never closed.
    if (file->file && request_and_wait(file, ASYNCFILE_CLOSE, 0, nullptr) == RUX_ERR_GENERIC && file->file &&
        !asyncfile_running()) {
        // No worker is left to close it (the layer has quit): the handle is ours alone.
        sysfile_close(file->file);
        file->file = nullptr;
    }
    sysmem_freeptr(file);
    return RUX_ERR_NONE;
}

RUX_API t_rux_err asyncfile_read(t_asyncfile_params *params) { return queue(params, ASYNCFILE_READ); }

RUX_API t_rux_err asyncfile_write(t_asyncfile_params *params) { return queue(params, ASYNCFILE_WRITE); }

RUX_API t_rux_err asyncfile_geteof(t_asyncfile *file, int32_t *eof) {
    int32_t value = 0;
    t_rux_err err = request_and_wait(file, ASYNCFILE_GETEOF, 0, &value);
    if (eof) *eof = value;
    return err;
}

RUX_API t_rux_err asyncfile_seteof(t_asyncfile *file, int32_t eof) {
    return request_and_wait(file, ASYNCFILE_SETEOF, eof, nullptr);
}

RUX_API t_asyncfile_params *asyncfile_params_new(void) {
    return reinterpret_cast<t_asyncfile_params *>(sysmem_newptrclear(sizeof(t_asyncfile_params)));
}

RUX_API void asyncfile_params_default(t_asyncfile_params *params) {
    if (params) *params = t_asyncfile_params{};
}

RUX_API t_asyncfile_callback asyncfile_callback_new(t_asyncfile_callback fn) { return fn; }

}  // extern "C"
