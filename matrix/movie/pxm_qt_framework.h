// The movie framework as pxmlib's movie code reaches it, and the casts between the references
// of the exported interface and the framework's own.
#pragma once

#include "pxm_qt_types.h"
#include "platform/movie/plat_movie.h"

namespace pxm {

namespace mv = plat::movie;

// Fetched anew at each use, so callers keep no framework pointer of their own.
inline mv::MovieFramework &qt() { return mv::movie_framework(); }

// The overloads from here on turn exported references into the framework's, chosen by argument
// type. They only relabel the pointer: nothing is copied, retained or checked, and null stays
// null. Each exported reference must remain a distinct type, or two overloads would collide.
inline mv::Movie qt_of(t_pxm_qt_movie m) { return reinterpret_cast<mv::Movie>(m); }
inline mv::Track qt_of(t_pxm_qt_track t) { return reinterpret_cast<mv::Track>(t); }
inline mv::Media qt_of(t_pxm_qt_media m) { return reinterpret_cast<mv::Media>(m); }
inline mv::Handle qt_of(t_pxm_qt_handle h) { return reinterpret_cast<mv::Handle>(h); }
inline mv::World qt_of(t_pxm_qt_gworld w) { return reinterpret_cast<mv::World>(w); }
inline mv::Component qt_of(t_pxm_qt_component c) { return reinterpret_cast<mv::Component>(c); }
inline mv::Instance qt_of(t_pxm_qt_instance i) { return reinterpret_cast<mv::Instance>(i); }
inline mv::AtomContainer qt_of(t_pxm_qt_atomcontainer c) { return reinterpret_cast<mv::AtomContainer>(c); }

// The way back; pxm_of(qt_of(m)) gives m again.
inline t_pxm_qt_movie pxm_of(mv::Movie m) { return reinterpret_cast<t_pxm_qt_movie>(m); }
inline t_pxm_qt_track pxm_of(mv::Track t) { return reinterpret_cast<t_pxm_qt_track>(t); }
inline t_pxm_qt_media pxm_of(mv::Media m) { return reinterpret_cast<t_pxm_qt_media>(m); }
inline t_pxm_qt_handle pxm_of(mv::Handle h) { return reinterpret_cast<t_pxm_qt_handle>(h); }
inline t_pxm_qt_gworld pxm_of(mv::World w) { return reinterpret_cast<t_pxm_qt_gworld>(w); }
inline t_pxm_qt_component pxm_of(mv::Component c) { return reinterpret_cast<t_pxm_qt_component>(c); }
inline t_pxm_qt_instance pxm_of(mv::Instance i) { return reinterpret_cast<t_pxm_qt_instance>(i); }
inline t_pxm_qt_atomcontainer pxm_of(mv::AtomContainer c) { return reinterpret_cast<t_pxm_qt_atomcontainer>(c); }

// The pixel map and rectangle of the exported interface are the framework's own records.
inline t_pxm_qt_pixmap *pxm_of(mv::PixMap *p) { return reinterpret_cast<t_pxm_qt_pixmap *>(p); }
// Unlike the references above, this pointer's fields are read on both sides, so the cast relies on
// the layout checks in pxm_qt_framework.cpp.
inline mv::PixMap *qt_of(t_pxm_qt_pixmap *p) { return reinterpret_cast<mv::PixMap *>(p); }
// Const on both sides: a rectangle handed over through this cast is input for the framework, not a
// place for results.
inline const mv::Rect16 *qt_of(const t_pxm_qt_rect *r) { return reinterpret_cast<const mv::Rect16 *>(r); }

}  // namespace pxm
