// The named matrix wrapper's matrix files: "read" finds a file (the wrapper's folder first, then
// the search path, or the open dialog) and reads it into the matrix; "write" writes the matrix to
// a temporary file beside the target that replaces it only when the whole file was written.
// Both answer [file name, status]: 1 done, 0 a cancelled dialog, -1 failed.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "pxm_bin.h"
#include "matrix/core/named/pxm_matrix_wrapper.h"
#include "matrix/core/pxm_file_replace.h"
#include "rux_dialog.h"
#include "rux_locatefile.h"
#include "rux_path.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

constexpr t_fourcc kFileType = FOURCC('P', 'x', 'M', '!');
// A file's header and its matrix chunk's header: the least a matrix file holds.
constexpr t_ptr_size kLeastBytes = 24 + 24;

t_symbol *name_argument(long ac, const t_atom *av) {
    if (ac < 1 || !av || av[0].a_type != A_SYM || !av[0].a_w.w_sym || !av[0].a_w.w_sym->name[0]) return nullptr;
    return av[0].a_w.w_sym;
}

// Where a named file is written: a name with folders names its own folder, a plain name lies in
// the wrapper's folder. Opens the temporary file that will take the target's place.
bool open_target(MatrixWrapper *x, t_symbol *given, ReplaceFile &out) {
    char name[MAX_PATH_CHARS];
    short path = 0;
    if (std::strchr(given->name, '/')) {
        // A full name that is a folder's comes back without a leaf: the writer refuses the folder.
        if (path_frompotentialpathname(given->name, &path, name) == 0) return out.open(name, path);
        // Its folder is missing, or no folder: the system says which when the file is made.
        char native[MAX_PATH_CHARS];
        return out.open_at(path_nameconform(given->name, native, PATH_STYLE_NATIVE, PATH_TYPE_ABSOLUTE) == 0
                               ? native
                               : given->name);
    }
    return out.open(given->name, x->path);
}

// Where a named file is read from: the wrapper's folder, else wherever the search finds it. A
// file of the name whose content does not show it to be a matrix file (one too short to tell,
// or of another kind) is found all the same when no matrix file is: reading it tells what is
// wrong with it.
bool find(MatrixWrapper *x, t_symbol *given, short *path, char *name) {
    if (std::snprintf(name, MAX_PATH_CHARS, "%s", given->name) >= MAX_PATH_CHARS) return false;
    if (!std::strchr(name, '/') && path_nameexists(x->path, name)) {
        *path = x->path;
        return true;
    }
    t_fourcc type = 0;
    const t_fourcc types[1] = {kFileType};
    if (locatefile_extended(name, path, &type, types, 1) == 0) return true;
    std::snprintf(name, MAX_PATH_CHARS, "%s", given->name);
    return locatefile_extended(name, path, &type, nullptr, 0) == 0;
}

// Whether a file that did not read ends before the matrix file it begins as: before a header
// and a matrix chunk's header, or before the length its container gives (`length`, read with
// the header).
bool cut_short(t_sysfile *f, uint32_t length) {
    t_ptr_size eof = 0;
    if (sysfile_geteof(f, &eof) != 0) return false;
    return eof < kLeastBytes || eof < length;
}

// Posts why a matrix file did not read: its own fault, or its end coming before its matrix's
// (then naming it whole).
void tell_unread(MatrixWrapper *x, t_sysfile *f, bool header_read, uint32_t length, const char *name, short path,
                 const char *given) {
    char full[MAX_PATH_CHARS];
    if (header_read && cut_short(f, length)) {
        if (path_topotentialname(path, name, full, 0) != 0) std::snprintf(full, sizeof full, "%s", given);
        pxm_object_error(x, "pxm.matrix: %s: the matrix file is damaged or cut short", full);
    } else {
        pxm_object_error(x, "pxm.matrix: improper file format %s", given);
    }
}

// Matrix files are told by their content: the form type "PXM!" of the container.
long sniff(t_sysfile *, const unsigned char *bytes, long, long available, long, void *) {
    return available >= 12 && std::memcmp(bytes + 8, "PXM!", 4) == 0;
}

t_rux_err answer(t_atom *rv, t_symbol *file, long status) {
    matrix_wrapper_answer(rv, file, status);
    return 0;
}

// ": " and the system's reason for a result that is the system's error number, else nothing
// (the library's own codes are four characters, far above any error number).
std::string reason(long err) {
    return err > 0 && err < 4096 ? std::string(": ") + std::strerror(static_cast<int>(err)) : std::string();
}

// A matrix file: the header with the size still 0, the matrix, the file cut where it ends and
// the header again with that size. Posts what failed, with the system's reason where it gave
// one; true when everything was written.
bool write_pxf(MatrixWrapper *x, t_sysfile *f, const char *file) {
    if (const t_pxm_result r = pxm_bin_write_header(f, 0)) {
        pxm_object_error(x, "pxm.matrix: could not write header %s%s", file, reason(r).c_str());
        return false;
    }
    if (const t_pxm_result r = pxm_bin_write_matrix(f, x->matrix)) {
        pxm_object_error(x, "pxm.matrix: could not write matrix %s%s", file, reason(r).c_str());
        return false;
    }
    t_ptr_size end = 0;
    long r = sysfile_getpos(f, &end);
    if (!r) r = sysfile_seteof(f, end);
    if (!r) r = pxm_bin_write_header(f, static_cast<uint32_t>(end));
    if (r) {
        pxm_object_error(x, "pxm.matrix: could not write header %s%s", file, reason(r).c_str());
        return false;
    }
    return true;
}

}  // namespace

void matrix_wrapper_installsniffer() { fileformat_installsniffer(kFileType, sniff, 12, nullptr); }

t_rux_err matrix_wrapper_write(MatrixWrapper *x, t_symbol *, long ac, t_atom *av, t_atom *rv) {
    t_symbol *given = name_argument(ac, av);
    ReplaceFile out;
    bool opened = false;
    if (!given) {
        char name[MAX_PATH_CHARS];
        short path = 0;
        std::snprintf(name, sizeof name, "matrix.pxf");
        t_fourcc type = kFileType, types[1] = {kFileType};
        if (saveasdialog_extended(name, &path, &type, types, 1) != 0) return answer(rv, nullptr, 0);
        given = gensym(name);
        opened = out.open(name, path);
    } else {
        opened = open_target(x, given, out);
    }
    if (!opened) {
        pxm_object_error(x, "pxm.matrix: could not create file %s%s", given->name, reason(out.error()).c_str());
        return answer(rv, given, -1);
    }
    if (!x->matrix) {
        pxm_object_error(x, "pxm.matrix: error writing file");
        return answer(rv, given, -1);
    }
    if (!write_pxf(x, out.file(), given->name)) return answer(rv, given, -1);
    if (!out.commit()) {
        pxm_object_error(x, "pxm.matrix: could not create file %s%s", given->name, reason(out.error()).c_str());
        return answer(rv, given, -1);
    }
    return answer(rv, given, 1);
}

t_rux_err matrix_wrapper_read(MatrixWrapper *x, t_symbol *, long ac, t_atom *av, t_atom *rv) {
    t_symbol *given = name_argument(ac, av);
    char name[MAX_PATH_CHARS];
    short path = 0;
    if (!given) {
        name[0] = 0;
        t_fourcc type = kFileType, types[1] = {kFileType};
        if (open_dialog(name, &path, &type, types, 1) != 0) return answer(rv, nullptr, 0);
        given = gensym(name);
    } else if (!find(x, given, &path, name)) {
        pxm_object_error(x, "pxm.matrix: can't find file %s", given->name);
        return answer(rv, given, -1);
    }
    t_sysfile *f = nullptr;
    if (path_opensysfile(name, path, &f, PATH_READ_PERM) != 0 || !f) {
        pxm_object_error(x, "pxm.matrix: can't open file %s", given->name);
        return answer(rv, given, -1);
    }
    long status = -1;
    uint32_t version = 0, size = 0;
    if (!x->matrix)
        pxm_object_error(x, "pxm.matrix: error reading file");
    else if (pxm_bin_read_header(f, &version, &size) != PXM_ERR_NONE)
        tell_unread(x, f, false, 0, name, path, given->name);
    else if (pxm_bin_read_matrix(f, x->matrix) != PXM_ERR_NONE)
        tell_unread(x, f, true, size, name, path, given->name);
    else
        status = 1;
    sysfile_close(f);
    return answer(rv, given, status);
}

}  // namespace pxm
