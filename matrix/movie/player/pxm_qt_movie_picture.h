// A still picture read straight into a matrix ("importmovie"), at any size the matrix can hold.
#pragma once

#include "pxm_matrix.h"

namespace pxm {

enum class PictureImport {
    kNotPicture,  // no still picture (or not found): the movie object reads it
    kRead,        // the picture is in the matrix
    kFailed       // refused or not readable, told on the console naming the file; the matrix kept
};

// Reads the named file into the matrix when it is a still picture (found as a movie object finds
// its files; a GIF's first picture, at time 0): with `adapt` the matrix becomes 4 planes of char
// of the picture's size, else the picture is scaled into the matrix as a movie's frame is. The
// picture is decoded before the matrix changes, and the decoding stops when the program is asked
// to quit. `owner` posts the errors.
PictureImport movie_importpicture(void *owner, const char *name, double time, pxm_matrix *matrix, bool adapt);

}  // namespace pxm
