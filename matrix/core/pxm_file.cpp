// File access over the runtime's file handles, with byte counts and positions as longs.
#include "pxm_file.h"

namespace {

// Negative values clamp to 0, so a count of -5 asks for no bytes instead of being cast as it
// stands.
t_ptr_size to_size(long v) { return v > 0 ? static_cast<t_ptr_size>(v) : 0; }

// Runs one call on a t_ptr_size copy of the caller's long and writes the copy back even when the
// call fails, so a short read still reports its count. A null count returns RUX_ERR_INVALID_PTR
// before the file is touched.
template <typename Call> long counted(long *count, Call call) {
    if (!count) return RUX_ERR_INVALID_PTR;
    t_ptr_size n = to_size(*count);
    const long err = call(&n);
    *count = static_cast<long>(n);
    return err;
}

}  // namespace

extern "C" {

PXM_API long pxm_file_fsclose(t_sysfile *f) { return sysfile_close(f); }

PXM_API long pxm_file_fsread(t_sysfile *f, long *count, void *buffer) {
    return counted(count, [&](t_ptr_size *n) { return sysfile_read(f, n, buffer); });
}

PXM_API long pxm_file_fswrite(t_sysfile *f, long *count, const void *buffer) {
    return counted(count, [&](t_ptr_size *n) { return sysfile_write(f, n, buffer); });
}

PXM_API long pxm_file_geteof(t_sysfile *f, long *length) {
    return counted(length, [&](t_ptr_size *n) { return sysfile_geteof(f, n); });
}

PXM_API long pxm_file_seteof(t_sysfile *f, long length) { return sysfile_seteof(f, to_size(length)); }

PXM_API long pxm_file_getfpos(t_sysfile *f, long *position) {
    return counted(position, [&](t_ptr_size *n) { return sysfile_getpos(f, n); });
}

// The offset is passed on unclamped, unlike the lengths above, so a negative one reaches
// sysfile_setpos as given.
PXM_API long pxm_file_setfpos(t_sysfile *f, long mode, long offset) { return sysfile_setpos(f, mode, offset); }

}  // extern "C"
