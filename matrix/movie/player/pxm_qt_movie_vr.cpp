// The panorama and object-movie (VR) attributes and queries: the view of the movie's first VR
// track (pan, tilt and field of view in degrees, the current node, the panorama's imaging
// correction and quality), the list of its nodes and the frame counts of the current node. The
// movie framework over FFmpeg plays no VR track: there the getters answer 0, the setters change
// nothing, the node list is refused and the frame counts are 0 0.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "pxm_atom.h"
#include "pxm_library.h"
#include "matrix/movie/player/pxm_qt_movie.h"
#include "matrix/movie/player/pxm_qt_movie_methods.h"
#include "rux_atom.h"
#include "rux_object.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

// Attributes and queries alike start from instance_of, which finds the VR track and may create the
// movie's controller on the way. Getters first make room for one atom, then fill it with a value
// that stays 0 when there is no instance; setters use the first atom only and quietly return
// without one. The imaging attributes go through panorama, which also checks the current node's
// type. The node functions walk the world's atom container, which each of them must dispose once
// it has been obtained. The frame query turns the node's id into a position and uses that to find
// its sample.
constexpr mv::FourCC kNodeList = mv::fourcc('v', 'r', 'n', 'p');
constexpr mv::FourCC kNode = mv::fourcc('v', 'r', 'n', 'i');
constexpr mv::FourCC kPanorama = mv::fourcc('p', 'a', 'n', 'o');
constexpr mv::FourCC kObject = mv::fourcc('o', 'b', 'j', 'e');
constexpr mv::FourCC kPanoramaData = mv::fourcc('p', 'd', 'a', 't');
constexpr mv::FourCC kObjectData = mv::fourcc('o', 'b', 'j', 'i');
constexpr int16_t kImagingMode = 100;
constexpr uint32_t kCorrection = 1;
constexpr uint32_t kQuality = 2;
// The index into this table is the quality level the user sees, 0 to 4. The setter's clamp must
// follow the table's length.
const int32_t kQualities[] = {0, 256, 512, 768, 1023};

// Attribute methods return a pointer-sized word, so an error code is widened to fit; nullptr means
// success.
void *word(t_pxm_result r) { return reinterpret_cast<void *>(static_cast<intptr_t>(r)); }

// The VR instance of the movie's first VR track (its controller made when needed), or null.
mv::VRInstance instance_of(pxm_qt_movie *x, mv::Track *track = nullptr) {
    // This return leaves *track unwritten, so callers set their track to null beforehand.
    if (!x->movie) return nullptr;
    mv::Track t = qt().vr_track(x->movie, 1);
    // The track is handed out before the instance is tried, so a caller can hold a track although
    // the result is null.
    if (track) *track = t;
    if (!t) return nullptr;
    // The instance is asked for through the controller, so the controller has to exist before the
    // next call.
    if (!x->controller) pxm_qt_movie_newcontroller(x);
    mv::VRInstance v = nullptr;
    if (qt().vr_instance(t, x->controller, &v) != mv::kOk) return nullptr;
    return v;
}

// 0 pan, 1 tilt, 2 field of view, by the attribute's name.
int angle_of(void *attr) {
    // One getter and one setter serve three attributes, and the attribute object is asked which of
    // them it is. Pan is the fallback, so it also covers a null attribute.
    auto *name = attr ? static_cast<t_symbol *>(object_method(attr, _pxm_sym_getname)) : nullptr;
    if (name == gensym("vrtilt")) return 1;
    if (name == gensym("vrfov")) return 2;
    return 0;
}

void *angle_get(pxm_qt_movie *x, void *attr, long *ac, t_atom **av) {
    // Room for the answer must be had before *av is written; on failure the code is returned and
    // nothing else runs.
    if (t_pxm_result r = movie_answer(ac, av, 1)) return word(r);
    float value = 0;
    if (mv::VRInstance v = instance_of(x)) {
        // The unit is state kept by the instance, so it is set to degrees before each read, and
        // likewise before each write.
        qt().vr_set_angular_units(v, 0);
        value = qt().vr_angle(v, angle_of(attr));
    }
    atom_setfloat(*av, value);
    return nullptr;
}

void *angle_set(pxm_qt_movie *x, void *attr, long ac, t_atom *av) {
    mv::VRInstance v = ac > 0 && av ? instance_of(x) : nullptr;
    if (!v) return nullptr;
    qt().vr_set_angular_units(v, 0);
    qt().vr_set_angle(v, angle_of(attr), pxm_atom_getfloat(av));
    return nullptr;
}

// The count of the world's node atoms (0 when the world cannot be had).
long pxm_qt_vr_nodecount(mv::VRInstance v) {
    mv::AtomContainer world = nullptr;
    // No container has been obtained on this path, so there is nothing to dispose.
    if (qt().vr_world(v, &world) != mv::kOk || !world) return 0;
    mv::Atom list = 0;
    long n = 0;
    // The node atoms are children of one list atom at the top of the container. Without that list
    // the count stays 0.
    if (qt().atoms_next(world, 0, kNodeList, 0, &list) == mv::kOk && list) n = qt().atoms_count(world, list, kNode);
    qt().atoms_dispose(world);
    return n;
}

// The 1-based position of the node among the node atoms, 0 when it is not there.
long pxm_qt_vr_nodeindex(mv::VRInstance v, uint32_t node) {
    mv::AtomContainer world = nullptr;
    if (qt().vr_world(v, &world) != mv::kOk || !world) return 0;
    long found = 0;
    mv::Atom list = 0;
    if (qt().atoms_next(world, 0, kNodeList, 0, &list) == mv::kOk && list) {
        long count = 0;
        mv::Atom a = 0;
        // Passing a as both the previous atom and the result steps through the siblings; a null
        // atom or an error ends the walk.
        while (qt().atoms_next(world, list, kNode, a, &a) == mv::kOk && a) {
            // The position is counted before the id is read, so a node whose id cannot be had
            // still takes its place. With the ids 130 and 127, node 127 is at 2.
            ++count;
            int32_t id = 0;
            if (qt().atoms_type_id(world, a, nullptr, &id) == mv::kOk && static_cast<uint32_t>(id) == node) {
                found = count;
                break;
            }
        }
    }
    qt().atoms_dispose(world);
    return found;
}

void *vrnode_get(pxm_qt_movie *x, void *, long *ac, t_atom **av) {
    if (t_pxm_result r = movie_answer(ac, av, 1)) return word(r);
    mv::VRInstance v = instance_of(x);
    atom_setlong(*av, v ? static_cast<t_atom_long>(qt().vr_current_node(v)) : 0);
    return nullptr;
}

void *vrnode_set(pxm_qt_movie *x, void *, long ac, t_atom *av) {
    mv::VRInstance v = ac > 0 && av ? instance_of(x) : nullptr;
    if (!v) return nullptr;
    const long node = pxm_atom_getlong(av);
    // With a single node, or when the count cannot be had, there is nowhere to go and the value is
    // ignored. The id is passed on without being looked up in the list.
    if (pxm_qt_vr_nodecount(v) > 1) qt().vr_go_to_node(v, static_cast<uint32_t>(node));
    return nullptr;
}

// The instance when its current node is a panorama, else null.
mv::VRInstance panorama(pxm_qt_movie *x) {
    mv::VRInstance v = instance_of(x);
    mv::FourCC type = 0;
    // Null covers three cases: no instance, a node type that cannot be read, and a node of another
    // type. Getters then answer 0 and setters do nothing.
    if (!v || qt().vr_node_type(v, qt().vr_current_node(v), &type) != mv::kOk || type != kPanorama) return nullptr;
    return v;
}

void *vrquality_get(pxm_qt_movie *x, void *, long *ac, t_atom **av) {
    if (t_pxm_result r = movie_answer(ac, av, 1)) return word(r);
    long level = 0;
    if (mv::VRInstance v = panorama(x)) {
        int32_t value = 0;
        // On an error the message is posted and the answer is level 0, still with a success
        // result.
        if (mv::Err err = qt().vr_imaging_property(v, kImagingMode, kQuality, &value)) {
            pxm_object_error(x, "pxm.qt.movie: error %d getting quality", static_cast<int>(err));
        } else {
            // The framework's values of the five levels; any other is answered as it is.
            const auto *it = std::find(std::begin(kQualities), std::end(kQualities), value);
            // A stored 512 is the third entry and answers 2, while 600 is not in the table and
            // answers 600.
            level = it != std::end(kQualities) ? static_cast<long>(it - std::begin(kQualities)) : value;
        }
    }
    atom_setlong(*av, level);
    return nullptr;
}

void *vrquality_set(pxm_qt_movie *x, void *, long ac, t_atom *av) {
    mv::VRInstance v = ac > 0 && av ? panorama(x) : nullptr;
    if (!v) return nullptr;
    // The clamp keeps the table index in bounds: 7 becomes 4 and writes 1023, and -3 becomes 0.
    const long level = std::clamp<long>(pxm_atom_getlong(av), 0, 4);
    if (mv::Err err = qt().vr_set_imaging_property(v, kImagingMode, kQuality, kQualities[level]))
        pxm_object_error(x, "pxm.qt.movie: error %d setting quality", static_cast<int>(err));
    return nullptr;
}

void *vrcorrection_get(pxm_qt_movie *x, void *, long *ac, t_atom **av) {
    if (t_pxm_result r = movie_answer(ac, av, 1)) return word(r);
    int32_t value = 0;
    if (mv::VRInstance v = panorama(x)) {
        if (mv::Err err = qt().vr_imaging_property(v, kImagingMode, kCorrection, &value)) {
            pxm_object_error(x, "pxm.qt.movie: error %d getting correction", static_cast<int>(err));
            // The failed call may have written to value, so it is put back to 0 before it is
            // answered.
            value = 0;
        }
    }
    atom_setlong(*av, value);
    return nullptr;
}

void *vrcorrection_set(pxm_qt_movie *x, void *, long ac, t_atom *av) {
    mv::VRInstance v = ac > 0 && av ? panorama(x) : nullptr;
    if (!v) return nullptr;
    // Only 0 to 2 are passed on; a value outside is moved to the nearer end rather than refused.
    const long value = std::clamp<long>(pxm_atom_getlong(av), 0, 2);
    if (mv::Err err = qt().vr_set_imaging_property(v, kImagingMode, kCorrection, static_cast<int32_t>(value)))
        pxm_object_error(x, "pxm.qt.movie: error %d setting correction", static_cast<int>(err));
    return nullptr;
}

long pxm_qt_movie_getvrnodelist(pxm_qt_movie *x, t_symbol *, long, t_atom *, t_atom *rv) {
    mv::Track track = nullptr;
    mv::VRInstance v = instance_of(x, &track);
    // Unlike the frame query, this one fails when there is no VR view, and rv is left untouched.
    if (!x->movie || !track || !v || !rv) return PXM_ERR_GENERIC;
    // The count opens and disposes its own copy of the world, so the container fetched next is a
    // separate one for this function to release.
    const long count = pxm_qt_vr_nodecount(v);
    mv::AtomContainer world = nullptr;
    if (qt().vr_world(v, &world) != mv::kOk || !world) return PXM_ERR_GENERIC;
    mv::Atom list = 0;
    if (qt().atoms_next(world, 0, kNodeList, 0, &list) != mv::kOk || !list) {
        qt().atoms_dispose(world);
        return PXM_ERR_GENERIC;
    }
    std::vector<t_atom> ids;
    mv::Atom a = 0;
    // The loop stops at the count or at the last sibling, whichever comes first. A count of 0
    // gives an empty list, still with success.
    for (long i = 0; i < count && qt().atoms_next(world, list, kNode, a, &a) == mv::kOk && a; ++i) {
        int32_t id = 0;
        // If the id cannot be read, 0 is listed, so later nodes keep their positions.
        qt().atoms_type_id(world, a, nullptr, &id);
        t_atom at;
        atom_setlong(&at, id);
        ids.push_back(at);
    }
    qt().atoms_dispose(world);
    // The array holds the node ids alone, with no leading index as in the track answers.
    atom_setobj(rv, static_cast<t_object *>(object_new(movie_syms().nobox, movie_syms().atomarray,
                                                      static_cast<long>(ids.size()), ids.data())));
    return PXM_ERR_NONE;
}

// Two 16-bit values of a node's panorama data (bytes 56 and 58), or two 32-bit values of its
// object data (bytes 16 and 20), in the machine's order; 0 0 unless the sample holds them.
void node_frames(mv::Movie m, mv::Track vr, long n, long out[2]) {
    // The node's sample time in the VR track's media: the first sample, then n - 1 more.
    mv::TimeValue t = 0;
    if (mv::Media md = qt().track_media(vr)) {
        mv::TimeValue next = -1;
        // The search starts at time 0 with the edge flag, so a sample that begins exactly there is
        // found.
        if (qt().media_next_time(md, mv::kNextEdgeOK | mv::kNextMediaSample, 0, mv::kFixedOne, &next) == mv::kOk && next >= 0) {
            t = next;
            for (long i = 1; i < n; ++i) {
                // The edge flag is left out here, since with it the search would return the sample
                // it starts from. For n = 3 the loop takes two steps. If the samples run out, t
                // stays at the last one found.
                if (qt().media_next_time(md, mv::kNextMediaSample, t, mv::kFixedOne, &next) != mv::kOk || next < 0) break;
                t = next;
            }
        }
    }
    // Each row gives a track type, the atom type expected in its sample, the offset of the first
    // value and the width of each value.
    const struct {
        mv::FourCC type, data;
        size_t at, width;
    } kinds[] = {{kPanorama, kPanoramaData, 56, 2}, {kObject, kObjectData, 16, 4}};
    for (const auto &k : kinds) {
        mv::Track track = nullptr;
        const int32_t count = qt().movie_track_count(m);
        // The first track of the wanted type ends the search.
        for (int32_t i = 1; i <= count && !track; ++i) {
            mv::Media tm = qt().track_media(qt().movie_track(m, i));
            if (tm && qt().media_type(tm) == k.type) track = qt().movie_track(m, i);
        }
        // Only a missing track moves on to the object row. Once a panorama track is found the
        // function returns after it, even if its sample could not be used.
        if (!track) continue;
        // The sample at the node's time, read with its description.
        std::string sample;
        mv::Handle desc = nullptr;
        // The description handle is only needed for the sample call and is disposed before the
        // sample is parsed.
        qt().handle_new(nullptr, 4, &desc);
        const bool read = qt().media_sample(qt().track_media(track), t, &sample, desc) == mv::kOk;
        if (desc) qt().handle_dispose(desc);
        mv::AtomContainer c = nullptr;
        if (read && qt().atoms_from_bytes(sample, &c) == mv::kOk && c) {
            mv::Atom first = 0;
            mv::FourCC type = 0;
            std::string data;
            // Every condition must hold before out is written, so the caller's zeros survive any
            // failure. The size test asks for 56 + 2 * 2 = 60 bytes for a panorama and 16 + 2 * 4
            // = 24 for an object.
            if (qt().atoms_next(c, 0, 0, 0, &first) == mv::kOk && first && qt().atoms_type_id(c, first, &type, nullptr) == mv::kOk &&
                type == k.data && qt().atoms_data(c, first, &data) == mv::kOk && data.size() >= k.at + 2 * k.width) {
                for (int j = 0; j < 2; ++j) {
                    if (k.width == 2) {
                        uint16_t v = 0;
                        // The bytes are copied because the offset in the string need not be
                        // aligned for a direct read.
                        std::memcpy(&v, data.data() + k.at + j * 2, 2);
                        out[j] = v;
                    } else {
                        int32_t v = 0;
                        std::memcpy(&v, data.data() + k.at + j * 4, 4);
                        out[j] = v;
                    }
                }
            }
            qt().atoms_dispose(c);
        }
        return;
    }
}

long pxm_qt_movie_getvrframes(pxm_qt_movie *x, t_symbol *, long, t_atom *, t_atom *rv) {
    // Only a missing movie or a missing rv is an error. With no VR view the query still succeeds
    // and answers the two zeros.
    if (!x->movie || !rv) return PXM_ERR_GENERIC;
    long counts[2] = {0, 0};
    mv::Track track = nullptr;
    if (mv::VRInstance v = instance_of(x, &track)) {
        // The samples are found by position, not by id, so the id is converted first; 0 means the
        // node is not listed and the counts stay 0.
        const long n = pxm_qt_vr_nodeindex(v, qt().vr_current_node(v));
        if (n > 0) node_frames(x->movie, track, n, counts);
    }
    t_atom a[2];
    atom_setlong(a, counts[0]);
    atom_setlong(a + 1, counts[1]);
    atom_setobj(rv, static_cast<t_object *>(object_new(movie_syms().nobox, movie_syms().atomarray, 2L, a)));
    return PXM_ERR_NONE;
}

}  // namespace

void movie_vr_attrs(MovieAttrs &a) {
    // The three share one pair of methods, which tell them apart by these names. A new angle would
    // need a case in angle_of, or it would act as pan.
    for (const char *name : {"vrtilt", "vrpan", "vrfov"})
        a[name] = movie_attr(name, _pxm_sym_float32, kMovieAttrUser, angle_get, angle_set);
    a["vrnode"] = movie_attr("vrnode", _pxm_sym_long, kMovieAttrUser, vrnode_get, vrnode_set);
    a["vrcorrection"] = movie_attr("vrcorrection", _pxm_sym_long, kMovieAttrUser, vrcorrection_get, vrcorrection_set);
    a["vrquality"] = movie_attr("vrquality", _pxm_sym_long, kMovieAttrUser, vrquality_get, vrquality_set);
}

void pxm_qt_movie_vr_init(t_class *c) {
    // Both queries are bound as a plain method and as a typed wrapper, the wrapper handing back
    // what was put into rv.
    pxm_class_addmethod(c, as_method(pxm_qt_movie_getvrframes), "getvrframes", A_CANT, 0);
    pxm_class_addtypedwrapper(c, as_method(pxm_qt_movie_getvrframes), "getvrframes", A_GIMMEBACK, 0);
    pxm_class_addmethod(c, as_method(pxm_qt_movie_getvrnodelist), "getvrnodelist", A_CANT, 0);
    pxm_class_addtypedwrapper(c, as_method(pxm_qt_movie_getvrnodelist), "getvrnodelist", A_GIMMEBACK, 0);
}

}  // namespace pxm
