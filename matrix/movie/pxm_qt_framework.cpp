// The exported records of the movie interface have the framework's layout.
#include <cstddef>

#include "matrix/movie/pxm_qt_framework.h"

namespace {

using plat::movie::PixMap;
using plat::movie::Rect16;

// qt_of casts rectangle pointers without copying, so a field at another offset would be read as
// the wrong edge. A mismatch stops the build here instead.
static_assert(sizeof(t_pxm_qt_rect) == sizeof(Rect16) && offsetof(t_pxm_qt_rect, top) == offsetof(Rect16, top) &&
                  offsetof(t_pxm_qt_rect, left) == offsetof(Rect16, left) &&
                  offsetof(t_pxm_qt_rect, bottom) == offsetof(Rect16, bottom) &&
                  offsetof(t_pxm_qt_rect, right) == offsetof(Rect16, right),
              "rectangles");
// Pixel maps are cast both ways by qt_of and pxm_of, so each side reads and writes the other's
// memory directly. Several fields pair up under different names: baseaddr with base, pmversion
// with version, pmtable with ctable and pmext with ext. Size and offsets are compared, not field
// types, so a changed type needs a look at both records. A field added to one record must be added
// to the other, with its own line here.
static_assert(sizeof(t_pxm_qt_pixmap) == sizeof(PixMap) && offsetof(t_pxm_qt_pixmap, baseaddr) == offsetof(PixMap, base) &&
                  offsetof(t_pxm_qt_pixmap, rowbytes) == offsetof(PixMap, rowbytes) &&
                  offsetof(t_pxm_qt_pixmap, bounds) == offsetof(PixMap, bounds) &&
                  offsetof(t_pxm_qt_pixmap, pmversion) == offsetof(PixMap, version) &&
                  offsetof(t_pxm_qt_pixmap, packtype) == offsetof(PixMap, packtype) &&
                  offsetof(t_pxm_qt_pixmap, packsize) == offsetof(PixMap, packsize) &&
                  offsetof(t_pxm_qt_pixmap, hres) == offsetof(PixMap, hres) &&
                  offsetof(t_pxm_qt_pixmap, vres) == offsetof(PixMap, vres) &&
                  offsetof(t_pxm_qt_pixmap, pixeltype) == offsetof(PixMap, pixeltype) &&
                  offsetof(t_pxm_qt_pixmap, pixelsize) == offsetof(PixMap, pixelsize) &&
                  offsetof(t_pxm_qt_pixmap, cmpcount) == offsetof(PixMap, cmpcount) &&
                  offsetof(t_pxm_qt_pixmap, cmpsize) == offsetof(PixMap, cmpsize) &&
                  offsetof(t_pxm_qt_pixmap, pixelformat) == offsetof(PixMap, pixelformat) &&
                  offsetof(t_pxm_qt_pixmap, pmtable) == offsetof(PixMap, ctable) &&
                  offsetof(t_pxm_qt_pixmap, pmext) == offsetof(PixMap, ext),
              "pixel maps");

}  // namespace
