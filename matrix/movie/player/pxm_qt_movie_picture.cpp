// Still pictures: the header checks made before a picture is decoded for a movie, and a still
// picture read straight into a matrix. A movie's frame lives in an offscreen world whose sides
// and rows have limits of their own (4092 pixels a row of A,R,G,B); a picture read into a matrix
// has only the matrix's, and costs no more than the matrix and the decoder's rows.
#include "matrix/movie/player/pxm_qt_movie_picture.h"

#include "matrix/movie/player/pxm_qt_movie_methods.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "matrix/core/storage/pxm_matrix_internal.h"
#include "matrix/movie/player/pxm_qt_movie_request.h"
#include "platform/movie/plat_movie_still.h"
#include "pxm_library.h"
#include "pxm_memory.h"
#include "pxm_object.h"
#include "rux_locatefile.h"
#include "rux_path.h"
#include "rux_quittask.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

// The description of a picture's cells: 4 planes of char, its width and height (over the
// matrix's own description when it is to take them); false when no matrix can hold them.
bool picture_cells(pxm_matrix_info &info, int64_t width, int64_t height) {
    info.type = _pxm_sym_char;
    info.planecount = 4;
    info.dimcount = 2;
    if (width > INT32_MAX || height > INT32_MAX) return false;
    info.dim[0] = static_cast<int32_t>(width);
    info.dim[1] = static_cast<int32_t>(height);
    return matrix_layout(info);
}

// A header that breaks off, gives no pixels, or more than a matrix holds: told, naming the file.
bool refused(void *owner, const std::string &full, const mv::PictureHeader &h) {
    if (h.kind == mv::PictureHeader::kDamaged) {
        pxm_object_error(owner, "pxm.qt.movie: %s: a damaged picture, its header breaks off before its size", full.c_str());
        return true;
    }
    const auto width = static_cast<long long>(h.width), height = static_cast<long long>(h.height);
    if (width < 1 || height < 1) {
        pxm_object_error(owner, "pxm.qt.movie: %s: the picture's header gives it no pixels (%lld x %lld)", full.c_str(), width,
                         height);
        return true;
    }
    pxm_matrix_info info;
    pxm_matrix_info_default(&info);
    if (picture_cells(info, width, height)) return false;
    pxm_object_error(owner, "pxm.qt.movie: %s: a picture of %lld x %lld pixels, more than a matrix can hold", full.c_str(),
                     width, height);
    return true;
}

// The cells of a picture decoded into a block of the library's memory, freed unless handed on.
class Decoded {
public:
    ~Decoded() {
        if (raw_) pxm_freebytes(raw_, rawsize_);
    }
    bool make(const pxm_matrix_info &info) {
        info_ = info;
        rawsize_ = static_cast<long>(info.size) + 16;
        raw_ = static_cast<char *>(pxm_getbytes(rawsize_));
        return raw_ != nullptr;
    }
    char *data() const { return reinterpret_cast<char *>((reinterpret_cast<uintptr_t>(raw_) + 15) & ~uintptr_t{15}); }
    const pxm_matrix_info &info() const { return info_; }
    // The row padding past the pixels reads as zero, as a matrix's own cells do.
    void clear_padding() const {
        const size_t used = static_cast<size_t>(info_.dim[0]) * 4, row = static_cast<size_t>(info_.dimstride[1]);
        if (row > used)
            for (int32_t y = 0; y < info_.dim[1]; ++y) std::memset(data() + y * row + used, 0, row - used);
    }
    // The matrix takes the block as its data.
    bool hand_to(pxm_matrix *m) {
        if (matrix_adopt(m, info_, raw_, rawsize_) != PXM_ERR_NONE) return false;
        raw_ = nullptr;
        return true;
    }

private:
    pxm_matrix_info info_{};
    char *raw_ = nullptr;
    long rawsize_ = 0;
};

// Copies the cells into the matrix as a movie's frame is copied into its output matrix: scaled
// to the matrix's size (it keeps at least two dimensions), planes taken in order by a 4-plane
// matrix, else plane map i mod planes = i, into any cell type.
void copy_into(pxm_matrix *m, const Decoded &cells) {
    pxm_matrix_info over = cells.info();
    over.flags = PXM_MATRIX_DATA_REFERENCE | PXM_MATRIX_DATA_FLAGS_USE;
    void *source = pxm_object_new(gensym("pxm_matrix"), &over);
    if (!source) return;
    pxm_object_method(source, _pxm_sym_data, cells.data());
    if (m->info.dimcount < 2) {
        pxm_matrix_info two = m->info;
        two.dimcount = 2;
        two.dim[1] = 1;
        pxm_object_method(m, _pxm_sym_setinfo, &two);
    }
    const int32_t planes = std::clamp(m->info.planecount, 1, PXM_MATRIX_MAX_PLANECOUNT);
    t_pxm_matrix_conv_info map;
    std::memset(&map, 0, sizeof map);
    for (int32_t i = 0; i < std::max(planes, 4); ++i) map.planemap[i % planes] = i;
    pxm_object_method(m, _pxm_sym_frommatrix, source, planes != 4 ? &map : nullptr);
    pxm_object_free(source);
}

bool quit_asked() { return quittask_requested() != 0; }

}  // namespace

bool movie_picture_fits(pxm_qt_movie *x, const std::string &full) {
    const mv::PictureHeader h = mv::picture_header(full);
    if (h.kind == mv::PictureHeader::kNotPicture) return true;
    if (refused(x, full, h)) return false;
    if (mv::world_holds(x->pixelformat, h.width, h.height)) return true;
    pxm_object_error(x,
                     "pxm.qt.movie: %s: a picture of %lld x %lld pixels, larger than a movie's frame can be (\"importmovie\" "
                     "reads it into a matrix)",
                     full.c_str(), static_cast<long long>(h.width), static_cast<long long>(h.height));
    return false;
}

PictureImport movie_importpicture(void *owner, const char *name, double time, pxm_matrix *matrix, bool adapt) {
    char leaf[MAX_PATH_CHARS];
    short path = 0;
    t_fourcc type = 0;
    if (!name || !name[0] || std::strlen(name) >= sizeof leaf) return PictureImport::kNotPicture;
    std::strcpy(leaf, name);
    if (locatefile_extended(leaf, &path, &type, nullptr, 0) != 0) return PictureImport::kNotPicture;
    // A file inside a collective is read whole; another is read as it is decoded.
    std::unique_ptr<mv::PictureBytes> bytes;
    std::string full;
    if (path > 0) {
        auto whole = std::make_shared<std::string>();
        if (!movie_collective_bytes(owner, leaf, path, whole.get())) return PictureImport::kFailed;
        bytes = std::make_unique<mv::PictureBytes>(std::move(whole));
        full = leaf;
    } else {
        if (!movie_native_path(path, leaf, &full)) return PictureImport::kNotPicture;
        bytes = std::make_unique<mv::PictureBytes>(full);
    }
    const mv::PictureHeader h = mv::picture_header(*bytes);
    // A GIF's later pictures are the movie's to find.
    if (h.kind == mv::PictureHeader::kNotPicture || (h.format == mv::PictureFormat::kGif && time != 0))
        return PictureImport::kNotPicture;
    if (path <= 0 && path_mayreadfile(full.c_str(), PATH_KIND_MEDIA) != 0) return PictureImport::kFailed;
    if (refused(owner, full, h)) return PictureImport::kFailed;

    pxm_matrix_info info = matrix->info;
    if (!adapt) pxm_matrix_info_default(&info);
    Decoded cells;
    if (!picture_cells(info, h.width, h.height) || !cells.make(info)) {
        pxm_object_error(owner, "pxm.qt.movie: %s: no memory for a picture of %lld x %lld pixels", full.c_str(),
                         static_cast<long long>(h.width), static_cast<long long>(h.height));
        return PictureImport::kFailed;
    }
    mv::StillTarget target;
    target.base = reinterpret_cast<uint8_t *>(cells.data());
    target.rowbytes = info.dimstride[1];
    target.width = info.dim[0];
    target.height = info.dim[1];
    switch (mv::still_decode(*bytes, h, target, quit_asked)) {
    case mv::StillResult::kOk: break;
    case mv::StillResult::kDamaged:
        pxm_object_error(owner, "pxm.qt.movie: %s: a damaged picture, its decoder cannot read its data", full.c_str());
        return PictureImport::kFailed;
    case mv::StillResult::kStopped:
        pxm_object_error(owner, "pxm.qt.movie: %s: reading stopped: the program is quitting", full.c_str());
        return PictureImport::kFailed;
    case mv::StillResult::kMemory:
        pxm_object_error(owner, "pxm.qt.movie: %s: no memory to decode a picture of %lld x %lld pixels", full.c_str(),
                         static_cast<long long>(h.width), static_cast<long long>(h.height));
        return PictureImport::kFailed;
    }
    cells.clear_padding();
    // The matrix takes the decoded cells as they are when it is to have them; else they are
    // copied in as a frame is.
    if (!adapt || !cells.hand_to(matrix)) {
        if (adapt) pxm_object_method(matrix, _pxm_sym_setinfo, &info);
        copy_into(matrix, cells);
    }
    return PictureImport::kRead;
}

}  // namespace pxm
