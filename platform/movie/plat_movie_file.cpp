// Movie files of the FFmpeg back end. A movie file is written under a new name beside its
// target and renamed over the target when it is closed with its movie added, so neither a
// failed nor an unfinished recording touches an existing file. The movie is written by
// plat_movie_write.cpp.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/movie/plat_movie_ffmpeg.h"
#include "platform/movie/plat_movie_internal.h"

namespace plat::movie {

namespace {

// Tracks movie files that are being written, in a table from storage number to target path,
// temporary path and whether a movie has been added. Creating reserves a temporary file and a
// number, adding writes the movie to the temporary file and marks the entry, and closing removes
// the entry and then either moves the file into place or discards it. One mutex guards the table
// and is held for the table work alone, so a long write does not block other storages.
struct StorageRec {
    std::string target;
    std::string temp;
    bool added = false;
};

std::mutex g_mutex;
std::map<Storage, StorageRec> g_storages;
Storage g_next = 1;

// Takes a number no open storage has: 1 .. 32767.
Storage storage_put(StorageRec rec) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // 0 is kept to mean failure. This test also guarantees that the search below ends, since at
    // least one number is free. After 32767 the step gives 32767 % 32767 + 1 = 1.
    if (g_storages.size() >= 32767) return 0;
    while (g_storages.count(g_next)) g_next = g_next % 32767 + 1;
    Storage id = g_next;
    g_next = g_next % 32767 + 1;
    g_storages.emplace(id, std::move(rec));
    return id;
}

// Lookup and removal share one lock, so of two closes of the same number one alone succeeds. *out
// is a copy and can be used after the lock is released.
bool storage_take(Storage id, StorageRec *out, bool remove) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_storages.find(id);
    if (it == g_storages.end()) return false;
    if (out) *out = it->second;
    if (remove) g_storages.erase(it);
    return true;
}

void storage_mark_added(Storage id) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_storages.find(id);
    // The write ran without the lock, so the entry may have been closed meanwhile; then there is
    // nothing to mark.
    if (it != g_storages.end()) it->second.added = true;
}

}  // namespace

Err FfmpegFramework::moviefile_create(Handle ref, FourCC reftype, FourCC, int16_t, uint32_t flags, Storage *storage,
                                      Movie *movie) {
    if (!storage) return kErrParam;
    *storage = 0;
    if (movie) *movie = nullptr;
    std::string target;
    if (Err err = dataref_path(ref, reftype, &target)) return err;
    struct stat st;
    // Tested before the temporary file is made, so a refusal here leaves nothing to clean up.
    if (!(flags & kCreateDeleteCurrentFile) && ::stat(target.c_str(), &st) == 0) return kErrDuplicateFile;
    Err err = kOk;
    StorageRec rec;
    rec.temp = temp_beside(target);
    if (rec.temp.empty()) return kErrOpenForWrite;
    rec.target = target;
    Movie made = nullptr;
    if (movie && !(flags & kCreateDontCreateMovie)) {
        if ((err = movie_new(kMovieActive, &made))) {
            ::unlink(rec.temp.c_str());
            return err;
        }
    }
    // rec is moved into the table on the next line; this copy is what the failure path still needs
    // to remove the file.
    const std::string temp = rec.temp;
    Storage id = storage_put(std::move(rec));
    if (!id) {
        movie_dispose(made);
        ::unlink(temp.c_str());
        return kErrMemory;
    }
    *storage = id;
    if (movie) *movie = made;
    return kOk;
}

Err FfmpegFramework::moviefile_add(Storage storage, Movie m) { return moviefile_add_flattened(storage, m, 0); }

Err FfmpegFramework::moviefile_add_flattened(Storage storage, Movie m, int32_t flags) {
    if (!m) return kErrInvalidMovie;
    StorageRec rec;
    if (!storage_take(storage, &rec, false)) return kErrParam;
    // A failed write returns before the mark below, so it does not by itself make the file
    // eligible for moving into place.
    if (Err err = write_movie(*m, rec.temp, flags)) return err;
    storage_mark_added(storage);
    return kOk;
}

Err FfmpegFramework::moviefile_close(Storage storage) {
    StorageRec rec;
    if (!storage_take(storage, &rec, true)) return kErrParam;
    // Closing without a successful add counts as giving up the recording: the temporary file goes
    // and the result is still kOk.
    if (!rec.added) {
        ::unlink(rec.temp.c_str());
        return kOk;
    }
    return put_in_place(rec.temp, rec.target);
}

}  // namespace plat::movie
