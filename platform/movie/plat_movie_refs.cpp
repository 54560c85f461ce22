// Handles of bytes and the data references beside file references: to a handle's bytes, to an
// address; deleting the file a reference names; the reference a movie's data comes from.
#include <unistd.h>

#include <cerrno>
#include <new>

#include "platform/movie/plat_movie_ffmpeg.h"
#include "platform/movie/plat_movie_records.h"

namespace plat::movie {

// The bytes are copied into a shared constant string, so other records can refer to them without
// copying them again. Null data is accepted only with size 0 and gives a handle of no bytes. The
// kind stays 0, since this is no data reference.
Err FfmpegFramework::handle_new(const void *data, size_t size, Handle *out) {
    if (!out || (!data && size)) return kErrParam;
    *out = nullptr;
    try {
        auto bytes = std::make_shared<const std::string>(static_cast<const char *>(data ? data : ""), size);
        // Made after the bytes: if this allocation throws, the shared pointer frees them and *out
        // is still null.
        auto *h = new HandleRec;
        h->bytes = std::move(bytes);
        *out = h;
    } catch (const std::bad_alloc &) {
        return kErrMemory;
    }
    return kOk;
}

size_t FfmpegFramework::handle_size(Handle h) { return h && h->bytes ? h->bytes->size() : 0; }

Err FfmpegFramework::dataref_from_handle(Handle data, Handle *ref, FourCC *type) {
    if (!ref || !data || !data->bytes) return kErrParam;
    auto *h = new (std::nothrow) HandleRec;
    if (!h) return kErrMemory;
    h->kind = kHandleRef;
    h->bytes = data->bytes;  // shared: the movie reads them while the handle may go
    *ref = h;
    if (type) *type = kHandleRef;
    return kOk;
}

Err FfmpegFramework::dataref_from_url(const std::string &url, Handle *ref, FourCC *type) {
    // A plain file path holds no :// and is refused; the scheme before it is not looked at.
    if (!ref || url.empty() || url.find("://") == std::string::npos) return kErrParam;
    auto *h = new (std::nothrow) HandleRec;
    if (!h) return kErrMemory;
    h->kind = kURLRef;
    h->path = url;
    *ref = h;
    if (type) *type = kURLRef;
    return kOk;
}

Err FfmpegFramework::dataref_delete(Handle ref, FourCC type) {
    std::string path;
    // The name is resolved first, so a reference that names no file returns its error before
    // anything is deleted.
    if (Err err = dataref_path(ref, type, &path)) return err;
    if (::unlink(path.c_str()) != 0) return errno == ENOENT ? kErrFileNotFound : kErrIO;
    return kOk;
}

Err FfmpegFramework::movie_default_dataref(Movie m, Handle *ref, FourCC *type) {
    if (!m || !ref) return kErrParam;
    *ref = nullptr;
    if (m->dataref.kind == 0) return kErrInvalidDataRef;
    // The caller gets a record of its own, which shares only the bytes with the movie's.
    auto *h = new (std::nothrow) HandleRec(m->dataref);
    if (!h) return kErrMemory;
    *ref = h;
    if (type) *type = h->kind;
    return kOk;
}

Err FfmpegFramework::movie_set_default_dataref(Movie m, Handle ref, FourCC type) {
    if (!m || !ref || ref->kind != type) return kErrParam;
    // Copied by value, so the movie does not keep the caller's pointer.
    m->dataref = *ref;
    return kOk;
}

}  // namespace plat::movie
