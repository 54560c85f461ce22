// Movie files and temporary files: data references from names, movie files made and closed,
// temporary files in the runtime's private temporary folder (mode 0700, removed at quit), made
// exclusively, and the exchange that puts a flattened movie in the place of its original.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "pxm_qt_utils.h"
#include "matrix/movie/pxm_qt_utils_internal.h"
#include "rux_dialog.h"
#include "rux_notify.h"
#include "rux_object.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysfile.h"

using namespace pxm;

namespace {

constexpr uint32_t kMovieFileType = mv::fourcc('M', 'o', 'o', 'V');
constexpr mv::FourCC kCreator = mv::fourcc('T', 'V', 'O', 'D');
constexpr int16_t kScript = -2;
constexpr uint32_t kDefaultCreateFlags = 0x90000000u;

uint32_t create_flags(long flags) { return flags ? static_cast<uint32_t>(flags) : kDefaultCreateFlags; }

// The full native name of a name in a folder; empty when it cannot be made.
std::string full_name(short path, const char *name) {
    char potential[MAX_PATH_CHARS];
    char native[MAX_PATH_CHARS];
    if (path_topotentialname(path, name, potential, 0) != 0) return std::string();
    if (path_nameconform(potential, native, PATH_STYLE_NATIVE, PATH_TYPE_ABSOLUTE2) != 0) return std::string();
    return native;
}

// The private temporary folder's full name with a trailing slash; empty when there is none.
std::string temp_folder() {
    const short folder = path_gettempfolder();
    char name[MAX_PATH_CHARS];
    if (!folder || path_topathname(folder, "", name) != 0 || !name[0]) return std::string();
    std::string out = name;
    if (out.back() != '/') out += '/';
    return out;
}

const char *class_name(void *x) {
    t_symbol *s = x ? object_classname(x) : nullptr;
    return s && s->name ? s->name : "pxm_qt";
}

// Puts `from` in the place of the file `given` names (a link followed, the link kept), which
// keeps its permissions (and owner and group where it may): a rename, or from another file
// system a copy written beside it and put in its place, after which `from` is deleted. 0 or the
// error number; a target that may not be replaced is told.
int replace_file(const std::string &from, const std::string &given, int *delete_error) {
    *delete_error = 0;
    char target[MAX_PATH_CHARS];
    if (path_maywritefile(given.c_str(), target, sizeof target) != 0) return EPERM;
    const std::string to = target;
    // A rename where it can be one; across file systems (mount points of one disk too) a copy.
    if (const int err = path_replacewith(from.c_str(), to.c_str()); err != EXDEV) return err;
    char temp[MAX_PATH_CHARS];
    t_sysfile *out = nullptr;
    if (const short err = path_createbeside(to.c_str(), temp, sizeof temp, &out)) return err;
    int err = 0;
    {
        std::ifstream in(from, std::ios::binary);
        if (!in) err = errno ? errno : EIO;
        std::vector<char> buffer(1 << 16);
        while (!err && in) {
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            t_ptr_size count = static_cast<t_ptr_size>(in.gcount());
            const t_rux_err wrote = count ? sysfile_write(out, &count, buffer.data()) : 0;
            if (wrote) err = wrote > 0 ? static_cast<int>(wrote) : EIO;
        }
        if (!err && in.bad()) err = EIO;
    }
    if (sysfile_close(out) != 0 && !err) err = errno ? errno : EIO;
    if (err) {
        ::unlink(temp);
        return err;
    }
    if ((err = path_replacewith(temp, to.c_str()))) {
        ::unlink(temp);
        return err;
    }
    if (::unlink(from.c_str()) != 0) *delete_error = errno;
    return 0;
}

}  // namespace

namespace pxm {

namespace {
std::atomic<SaveDialogFn> g_savedialog{nullptr};
}  // namespace

SaveDialogFn qt_savedialog_set(SaveDialogFn fn) { return g_savedialog.exchange(fn); }

short qt_savedialog(char *name, short *path, t_fourcc *type, t_fourcc *types, short ntypes) {
    if (SaveDialogFn fn = g_savedialog.load()) return fn(name, path, type, types, ntypes);
    return saveasdialog_extended(name, path, type, types, ntypes);
}

std::string qt_fullname(short path, const char *name) { return full_name(path, name); }

std::string qt_writename(const char *given, short *folder, char *file) {
    if (path_frompotentialpathname(given, folder, file) == 0) return full_name(*folder, file);
    *folder = path_getdefault();
    const char *slash = given[0] == '/' ? std::strrchr(given, '/') : nullptr;
    std::snprintf(file, MAX_PATH_CHARS, "%s", slash ? slash + 1 : given);
    return slash ? given : full_name(*folder, file);
}

t_pxm_result qt_utils_file_swap(void *x, t_pxm_qt_handle refa, uint32_t typea, t_pxm_qt_handle flat,
                                uint32_t flattype, bool *swapped) {
    *swapped = false;
    std::string a, f;
    if (mv::Err err = qt().dataref_path(qt_of(refa), typea, &a)) {
        error("%s: error %ld getting path string for file A data reference", class_name(x), static_cast<long>(err));
        return PXM_ERR_GENERIC;
    }
    if (mv::Err err = qt().dataref_path(qt_of(flat), flattype, &f)) {
        error("%s: error %d getting path string for flat data reference (flatten)", class_name(x), static_cast<int>(err));
        return PXM_ERR_GENERIC;
    }
    if (a.empty() || f.empty()) return PXM_ERR_NONE;
    // The flat file is only deleted once it has taken file A's place.
    int delete_error = 0;
    if (int err = replace_file(f, a, &delete_error)) {
        error("%s: error %ld exchanging file contents", class_name(x), static_cast<long>(err));
        return PXM_ERR_NONE;
    }
    if (delete_error) error("%s: error %ld deleting file ", class_name(x), static_cast<long>(delete_error));
    *swapped = true;
    return PXM_ERR_NONE;
}

}  // namespace pxm

extern "C" {

t_pxm_result pxm_qt_utils_dataref_fromname(t_symbol **name, short *path, t_pxm_qt_handle *ref, uint32_t *type) {
    if (!name || !*name || !path || !ref || !type) return PXM_ERR_GENERIC;
    char file[MAX_PATH_CHARS];
    short folder = 0;
    if (!(*name)->name[0]) {
        std::strcpy(file, "untitled.mov");
        t_fourcc chosen = kMovieFileType;
        t_fourcc types[1] = {kMovieFileType};
        if (qt_savedialog(file, &folder, &chosen, types, 1) != 0) return PXM_ERR_GENERIC;
    } else if (path_frompotentialpathname((*name)->name, &folder, file) != 0) {
        std::snprintf(file, sizeof file, "%s", (*name)->name);
        folder = path_getdefault();
    }
    const std::string full = full_name(folder, file);
    mv::Handle made = nullptr;
    mv::FourCC kind = 0;
    if (full.empty() || qt().dataref_from_path(full, &made, &kind) != mv::kOk) return PXM_ERR_GENERIC;
    *name = gensym(file);
    *path = folder;
    *ref = pxm_of(made);
    *type = kind;
    return PXM_ERR_NONE;
}

PXM_API t_pxm_qt_movie pxm_qt_utils_moviefile_create(t_symbol **name, short *path, long flags,
                                                     t_pxm_qt_storage *storage) {
    t_pxm_qt_handle ref = nullptr;
    uint32_t type = 0;
    if (!storage || pxm_qt_utils_dataref_fromname(name, path, &ref, &type) != PXM_ERR_NONE) return nullptr;
    mv::Movie movie = nullptr;
    mv::Storage made = 0;
    const mv::Err err = qt().moviefile_create(qt_of(ref), type, kCreator, kScript, create_flags(flags), &made, &movie);
    qt().handle_dispose(qt_of(ref));
    if (err != mv::kOk) return nullptr;
    *storage = made;
    return pxm_of(movie);
}

PXM_API long pxm_qt_utils_moviefile_close(t_pxm_qt_movie movie, t_pxm_qt_storage storage) {
    if (!movie || !storage) return 0;
    mv::Err err = qt().moviefile_add(storage, qt_of(movie));
    if (err == mv::kOk) err = qt().moviefile_close(storage);
    qt().movie_dispose(qt_of(movie));
    return err;
}

PXM_API long pxm_qt_utils_tempfile(const char *name, t_pxm_qt_handle *ref, uint32_t *type) {
    if (!ref || !type) return 0;
    *ref = nullptr;
    std::string leaf = name ? name : std::string("tmp_") + symbol_unique()->name + ".mov";
    // The file stays inside the private folder.
    if (leaf.empty() || leaf.find('/') != std::string::npos || leaf == "." || leaf == "..") return 0;
    const std::string folder = temp_folder();
    if (folder.empty()) {
        error("pxm.broadcast: can't create temp file");
        return 0;
    }
    mv::Handle made = nullptr;
    mv::FourCC kind = 0;
    if (qt().dataref_new_file(folder + leaf, &made, &kind) != mv::kOk) return 0;
    *ref = pxm_of(made);
    *type = kind;
    return 1;
}

PXM_API t_pxm_qt_movie pxm_qt_utils_tempmoviefile_create(t_symbol **name, short *path, long flags,
                                                         t_pxm_qt_storage *storage) {
    if (!name || !*name || !storage) return nullptr;
    const bool unnamed = !(*name)->name[0];
    std::string file = (*name)->name;
    t_pxm_qt_handle ref = nullptr;
    uint32_t type = 0;
    bool made = false;
    // A name from the clock can be taken already: the next clock values are tried.
    uint32_t clock = qt().clock_value();
    for (int attempt = 0; attempt < (unnamed ? 16 : 1) && !made; ++attempt) {
        if (unnamed) {
            char text[32];
            std::snprintf(text, sizeof text, "temp%X.mov", static_cast<unsigned>(clock + static_cast<uint32_t>(attempt)));
            file = text;
        }
        made = pxm_qt_utils_tempfile(file.c_str(), &ref, &type) != 0;
    }
    *name = gensym(file.c_str());
    if (path) *path = unnamed ? path_gettempfolder() : path_getdefault();
    if (!made) return nullptr;
    mv::Movie movie = nullptr;
    mv::Storage opened = 0;
    // The file was just made for this movie: it is replaced whatever the flags say.
    const mv::Err err = qt().moviefile_create(qt_of(ref), type, kCreator, kScript,
                                              create_flags(flags) | mv::kCreateDeleteCurrentFile, &opened, &movie);
    qt().handle_dispose(qt_of(ref));
    if (err != mv::kOk) return nullptr;
    *storage = opened;
    return pxm_of(movie);
}

t_pxm_result pxm_qt_utils_file_exchange(void *x, t_pxm_qt_handle refa, uint32_t typea, t_pxm_qt_handle flat,
                                        uint32_t flattype) {
    bool swapped = false;
    return pxm::qt_utils_file_swap(x, refa, typea, flat, flattype, &swapped);
}

long pxm_qt_tempdataref_new(t_pxm_qt_handle *out, t_pxm_qt_handle file) {
    if (!out) return -1;
    *out = nullptr;
    std::string target;
    if (qt().dataref_path(qt_of(file), mv::kAliasRef, &target) != mv::kOk) return -1;
    const std::string folder = temp_folder();
    if (folder.empty()) return -1;
    for (long n = 1; n <= 32767; ++n) {
        char leaf[32];
        std::snprintf(leaf, sizeof leaf, "mtf_%ld.tmp", n);
        mv::Handle made = nullptr;
        mv::FourCC kind = 0;
        const mv::Err err = qt().dataref_new_file(folder + leaf, &made, &kind);
        if (err == mv::kErrDuplicateFile) {
            error("dupFNErr");
            continue;
        }
        if (err == mv::kErrOpenForWrite) {
            // Another name would fare no better in a folder that cannot be written.
            error("opWrErr");
            return err;
        }
        if (err == mv::kOk) *out = pxm_of(made);
        return err;
    }
    return mv::kErrDuplicateFile;
}

}  // extern "C"
