// Tracks: their type, name and media; tracks made with a new media, media put into the track,
// and tracks disposed with their media.
#include <algorithm>
#include <cstring>
#include <string>

#include "pxm_qt_utils.h"
#include "matrix/movie/pxm_qt_utils_internal.h"
#include "rux_symbol.h"

using namespace pxm;

namespace {

// Reads and edits movie tracks through the framework object. A track is built in order:
// pxm_qt_utils_trackmedia_add makes the track and an empty media, the caller fills the media, and
// pxm_qt_utils_trackmedia_close places it in the track. Names live in the track's user data under
// this type, cut to the same limit when read and when written.
constexpr mv::FourCC kName = mv::fourcc('n', 'a', 'm', 'e');
constexpr size_t kNameMax = 255;

t_symbol *empty() { return gensym(""); }

}  // namespace

extern "C" {

// Types the media table doesn't know fall back to the media handler's name. A track without media
// asks for code 0, which no row has, and so answers "unknown".
PXM_API t_symbol *pxm_qt_utils_tracktype_get(t_pxm_qt_track track) {
    mv::Media md = qt().track_media(qt_of(track));
    if (!md) return pxm_qt_utils_mediatype2sym(0);
    t_symbol *s = pxm_qt_utils_mediatype2sym(qt().media_type(md));
    if (s != gensym("unknown")) return s;
    std::string handler = qt().media_handler_name(md);
    if (handler.size() > kNameMax) handler.resize(kNameMax);
    return gensym(handler.c_str());
}

t_symbol *pxm_qt_utils_mediatypecode_get(t_pxm_qt_track track) {
    mv::Media md = qt().track_media(qt_of(track));
    char text[5];
    pxm_qt_utils_type2str(md ? qt().media_type(md) : 0, text);
    return gensym(text);
}

PXM_API t_symbol *pxm_qt_utils_trackname_get(t_pxm_qt_track track) {
    mv::UserData ud = qt().track_userdata(qt_of(track));
    std::string data;
    if (!ud || qt().userdata_get(ud, kName, 1, &data) != mv::kOk) return empty();
    if (data.size() > kNameMax) data.resize(kNameMax);
    return gensym(data.c_str());  // up to the first zero byte
}

PXM_API long pxm_qt_utils_trackname_set(t_pxm_qt_track track, t_symbol *name) {
    mv::UserData ud = qt().track_userdata(qt_of(track));
    // Item 1 is removed until the call fails, so that the name added next is the item 1 that
    // pxm_qt_utils_trackname_get reads.
    while (qt().userdata_remove(ud, kName, 1) == mv::kOk) {
    }
    const char *text = name && name->name ? name->name : "";
    return qt().userdata_add(ud, text, std::min(std::strlen(text), kNameMax), kName);
}

PXM_API t_pxm_qt_media pxm_qt_utils_trackmedia_get(t_pxm_qt_track track) {
    return pxm_of(qt().track_media(qt_of(track)));
}

PXM_API t_pxm_qt_track pxm_qt_utils_trackmedia_add(t_pxm_qt_movie movie, uint32_t mediatype, const t_pxm_qt_rect *rect,
                                                   int16_t volume, long timescale) {
    mv::Component handler = qt().component_next(nullptr, mv::ComponentDescription{mv::kMediaHandler, mediatype, 0, 0, 0});
    if (!handler) return nullptr;
    const bool visual = qt().component_has_characteristic(handler, mv::kVisual);
    mv::Fixed width = 0, height = 0;
    if (visual && rect) {
        // Sizes are 16.16 fixed point: a width of 320 becomes 320 << 16, or 20971520. The unsigned
        // cast keeps the shift defined for a negative difference.
        width = static_cast<mv::Fixed>(static_cast<uint32_t>(rect->right - rect->left) << 16);
        height = static_cast<mv::Fixed>(static_cast<uint32_t>(rect->bottom - rect->top) << 16);
    }
    mv::Track track = nullptr;
    // A visual track gets volume 0 whatever was passed; a track that isn't visual keeps a size of
    // 0 by 0.
    if (qt().track_new(qt_of(movie), width, height, visual ? 0 : volume, &track) != mv::kOk || !track) return nullptr;
    mv::Media md = nullptr;
    // A long can be wider than 32 bits, so the value is clamped rather than cut by the cast.
    const mv::TimeScale scale = static_cast<mv::TimeScale>(std::clamp<long>(timescale, INT32_MIN, INT32_MAX));
    if (qt().media_new(track, mediatype, scale, nullptr, 0, &md) != mv::kOk || !md) {
        // The track is already in the movie, so it is taken out again when its media can't be
        // made.
        qt().track_dispose(track);
        return nullptr;
    }
    return pxm_of(track);
}

PXM_API long pxm_qt_utils_trackmedia_close(t_pxm_qt_track track, long trackstart, long mediatime) {
    mv::Media md = qt().track_media(qt_of(track));
    if (!track || !md) return 0;
    // The length is the media's whole duration, at normal rate.
    return qt().track_insert_media(qt_of(track), static_cast<mv::TimeValue>(trackstart),
                                   static_cast<mv::TimeValue>(mediatime), qt().media_duration(md), mv::kFixedOne);
}

PXM_API long pxm_qt_utils_trackmedia_dispose(t_pxm_qt_track track) {
    if (!track) return 0;
    if (mv::Media md = qt().track_media(qt_of(track))) {
        // The media goes first, while the track can still be asked for it. On an error the track
        // stays.
        if (mv::Err err = qt().media_dispose(md)) return err;
    }
    qt().track_dispose(qt_of(track));
    return 0;
}

}  // extern "C"
