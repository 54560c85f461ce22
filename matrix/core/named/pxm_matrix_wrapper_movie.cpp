// The named matrix wrapper's pictures and movies: "importmovie" reads a frame of a movie (or a
// picture) into the matrix through a movie object, "exportimage" writes the matrix as an image
// file through one, and "exportmovie" records the matrix as a one-frame movie through a
// recorder. Each answers [file name, status]: 1 done, 0 cancelled or failed.
#include <cstdint>

#include "pxm_attr.h"
#include "pxm_library.h"
#include "pxm_linklist.h"
#include "matrix/core/named/pxm_matrix_wrapper.h"
#include "matrix/movie/player/pxm_qt_movie_picture.h"
#include "rux_dialog.h"
#include "rux_path.h"
#include "rux_atom.h"
#include "rux_atomarray.h"
#include "rux_object.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

constexpr long kMostArguments = 256;

struct MovieSyms {
    t_symbol *movie = gensym("pxm_qt_movie");
    t_symbol *record = gensym("pxm_qt_record");
    t_symbol *rate = gensym("rate");
    t_symbol *read = gensym("read");
    t_symbol *time = gensym("time");
    t_symbol *movie_dim = gensym("movie_dim");
    t_symbol *dim = gensym("dim");
    t_symbol *matrix_calc = gensym("matrix_calc");
    t_symbol *matrix_to_image = gensym("matrix_to_image");
    t_symbol *write = gensym("write");
    t_symbol *stop = gensym("stop");
};

const MovieSyms &syms() {
    static const MovieSyms s;
    return s;
}

// A movie object or a recorder the size of the matrix's first two dimensions.
void *sized_like(t_symbol *cls, const pxm_matrix *m) {
    const long height = m->info.dimcount > 1 ? m->info.dim[1] : 1;
    return pxm_object_new(cls, static_cast<long>(m->info.dim[0]), height);
}

// The atoms of an answer object (an atom array) and the object freed afterwards.
class Answer {
public:
    explicit Answer(const t_atom &rv) : object_(rv.a_type == A_OBJ ? rv.a_w.w_obj : nullptr) {
        if (object_) atomarray_getatoms(reinterpret_cast<t_atomarray *>(object_), &count_, &atoms_);
    }
    ~Answer() {
        if (object_) object_free(object_);
    }
    Answer(const Answer &) = delete;
    Answer &operator=(const Answer &) = delete;
    long count() const { return atoms_ ? count_ : 0; }
    const t_atom *at(long i) const { return atoms_ + i; }

private:
    t_object *object_;
    long count_ = 0;
    t_atom *atoms_ = nullptr;
};

}  // namespace

t_rux_err matrix_wrapper_importmovie(MatrixWrapper *x, t_symbol *, long ac, t_atom *av, t_atom *rv) {
    const MovieSyms &s = syms();
    t_symbol *file = _pxm_sym_nothing, *named = nullptr;
    long status = 0, i = 0;
    if (ac > 0 && av && atom_gettype(av) == A_SYM) file = atom_getsym(av), i = 1;
    const double time = av && i < ac ? atom_getfloat(av + i) : 0;
    // The file is chosen here rather than by the movie object, so that a still picture goes
    // straight into the matrix whether it was named or chosen; the answer names it as chosen.
    t_symbol *chosen = nullptr;
    if (file == _pxm_sym_nothing && x->matrix) {
        char name[MAX_PATH_CHARS] = "", full[MAX_PATH_CHARS] = "";
        short path = 0;
        t_fourcc type = 0;
        if (open_dialog(name, &path, &type, nullptr, 0) != 0 || path_topotentialname(path, name, full, 0) != 0) {
            matrix_wrapper_answer(rv, nullptr, 0);
            return 0;
        }
        chosen = gensym(name);
        file = gensym(full);
    }
    const PictureImport picture =
        x->matrix ? movie_importpicture(x, file->name, time, x->matrix, x->adapt != 0) : PictureImport::kNotPicture;
    if (picture != PictureImport::kNotPicture) {
        matrix_wrapper_answer(rv, chosen ? chosen : file, picture == PictureImport::kRead ? 1 : 0);
        return 0;
    }
    void *movie = x->matrix ? sized_like(s.movie, x->matrix) : nullptr;
    if (movie) {
        pxm_attr_setfloat(movie, s.rate, 0);
        t_atom arg, back;
        atom_setsym(&arg, file);
        back.a_type = A_NOTHING;
        object_method_typed(movie, s.read, 1, &arg, &back);
        const Answer got(back);
        if (got.count() > 0) {
            if (atom_gettype(got.at(0)) == A_SYM) named = atom_getsym(got.at(0));
            if (got.count() > 1 && atom_getlong(got.at(1)) != 0) {
                pxm_attr_setfloat(movie, s.time, static_cast<float>(time));
                if (x->adapt) {
                    t_atom_long wh[2] = {0, 0};
                    pxm_attr_getlong_array(movie, s.movie_dim, 2, wh);
                    pxm_object_method(movie, s.dim, static_cast<long>(wh[0]), static_cast<long>(wh[1]));
                    pxm_matrix_info info = x->matrix->info;
                    info.type = _pxm_sym_char;
                    info.planecount = 4;
                    info.dimcount = 2;
                    info.dim[0] = static_cast<int32_t>(wh[0]);
                    info.dim[1] = static_cast<int32_t>(wh[1]);
                    pxm_object_method(x->matrix, _pxm_sym_setinfo, &info);
                }
                if (!pxm_object_method(movie, s.matrix_calc, nullptr, x->matrix)) status = 1;
            }
        }
        pxm_object_free(movie);
    }
    matrix_wrapper_answer(rv, chosen && named ? chosen : named, status);
    return 0;
}

t_rux_err matrix_wrapper_exportimage(MatrixWrapper *x, t_symbol *, long ac, t_atom *av, t_atom *rv) {
    t_symbol *file = nullptr;
    long status = 0;
    void *movie = x->matrix && ac <= kMostArguments ? sized_like(syms().movie, x->matrix) : nullptr;
    if (movie) {
        // The movie object writes the file it made into the first atom.
        t_atom args[kMostArguments];
        const long n = av && ac > 0 ? ac : 0;
        for (long i = 0; i < n; ++i) args[i] = av[i];
        if (!pxm_object_method(movie, syms().matrix_to_image, x->matrix, n, args, &x->image_settings)) {
            status = 1;
            if (n > 0 && atom_gettype(args) == A_SYM) file = atom_getsym(args);
        }
        pxm_object_free(movie);
    }
    matrix_wrapper_answer(rv, file, status);
    return 0;
}

t_rux_err matrix_wrapper_exportmovie(MatrixWrapper *x, t_symbol *, long ac, t_atom *av, t_atom *rv) {
    const MovieSyms &s = syms();
    t_symbol *file = nullptr;
    long status = 0;
    void *recorder = x->matrix ? sized_like(s.record, x->matrix) : nullptr;
    if (recorder) {
        pxm_object_method(recorder, s.write, s.write, av ? ac : 0L, av);
        // One frame: the matrix as the recorder's only input.
        if (t_pxm_linklist *inputs = pxm_linklist_new()) {
            pxm_linklist_append(inputs, x->matrix);
            pxm_object_method(recorder, s.matrix_calc, inputs, nullptr);
            pxm_linklist_chuck(inputs);
        }
        t_atom back;
        back.a_type = A_NOTHING;
        object_method_typed(recorder, s.stop, 0, nullptr, &back);
        const Answer got(back);
        if (got.count() > 0 && atom_gettype(got.at(0)) == A_SYM) file = atom_getsym(got.at(0));
        if (got.count() > 1) status = atom_getlong(got.at(1));
        pxm_object_free(recorder);
    }
    matrix_wrapper_answer(rv, file, status);
    return 0;
}

}  // namespace pxm
