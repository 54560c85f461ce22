// A movie framework for tests: the FFmpeg back end with knobs (a failing client layer, another
// version, missing entry points and encoders, media of an unknown type) and counts of the calls
// that start, end and ask it; and what the back end lacks: panorama (VR) tracks, effects and
// flash media, each recording what it was asked. Installed for the life of a Use.
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/movie/plat_movie_ffmpeg.h"
#include "platform/movie/plat_movie_records.h"

namespace plat::movie {
// The viewer of a VR track: its view and imaging properties, its nodes in the order of the
// world's atoms with their types.
struct VRRec {
    // Held in degrees whatever units says; vr_angle and vr_set_angle convert on the way out and
    // in, so changing the units leaves the view where it was.
    float angles[3] = {0, 0, 60};
    int16_t units = 1;  // radians until set
    uint32_t node = 0;
    std::vector<std::pair<uint32_t, FourCC>> nodes;
    std::map<uint32_t, int32_t> properties;  // correction (1) and quality (2)
    // When set, both imaging calls answer it and leave properties alone. The mode is checked
    // first, so a wrong mode still gets kErrParam.
    Err property_error = kOk;
    // Grows with each vr_go_to_node, in order and with repeats, so a test can tell a second visit
    // from none.
    std::vector<uint32_t> visited;
};
}  // namespace plat::movie

namespace qttest {

using namespace plat::movie;

// Overrides act on their own knobs and made-up types, and hand what is left to FfmpegFramework, so
// ordinary movies still go through the real back end.
class Double : public FfmpegFramework {
public:
    Err init_result = kOk;
    int32_t version_value = kFrameworkVersion;
    std::set<std::string> missing_entries;
    std::set<std::string> missing_encoders;
    // Media made with this type get the handler name below (a type no table knows).
    FourCC odd_type = fourcc('z', 'a', 'n', 'y');
    std::string odd_handler = "Zany Media Handler";

    // Data references to new files fail with this when it is not 0.
    Err new_file_error = kOk;

    // The counts go up on entry, so calls that then fail are counted too. terminate, enter_movies
    // and exit_movies stop here; the counted world and close calls go on to the back end.
    int initialized = 0, terminated = 0, entered = 0, exited = 0, world_calls = 0, closed = 0;

    // A non-zero init_result is returned in place of the back end's answer, and the back end is
    // then not initialized.
    Err initialize(int32_t flags) override {
        ++initialized;
        return init_result ? init_result : FfmpegFramework::initialize(flags);
    }
    void terminate() override { ++terminated; }
    Err enter_movies() override {
        ++entered;
        return kOk;
    }
    void exit_movies() override { ++exited; }
    Err version(FourCC selector, int32_t *value) override {
        if (selector != kVersionSelector || !value) return kErrUnknownSelector;
        *value = version_value;
        return kOk;
    }
    void *extension(const char *name) override {
        return missing_entries.count(name) ? nullptr : FfmpegFramework::extension(name);
    }
    Err dataref_new_file(const std::string &path, Handle *ref, FourCC *type) override {
        return new_file_error ? new_file_error : FfmpegFramework::dataref_new_file(path, ref, type);
    }
    int32_t component_call(Instance i, int16_t selector, void *param) override {
        if (selector == kCallGetWorld) ++world_calls;
        return FfmpegFramework::component_call(i, selector, param);
    }
    void component_close(Instance i) override {
        ++closed;
        FfmpegFramework::component_close(i);
    }
    // The back end is asked for a video media in place of a type it lacks. On success the type is
    // written into both the media and its data, so that either one answers with the type asked
    // for; on failure *out is not touched here.
    Err media_new(Track t, FourCC type, TimeScale scale, Handle ref, FourCC reftype, Media *out) override {
        if (type != odd_type && !extra_media(type)) return FfmpegFramework::media_new(t, type, scale, ref, reftype, out);
        Err err = FfmpegFramework::media_new(t, kVideoMedia, scale, ref, reftype, out);
        if (!err) {
            (*out)->type = type;
            (*out)->data->type = type;
            (*out)->handler = type == odd_type ? odd_handler : "Extra Media Handler";
        }
        return err;
    }

    // ---- VR: a movie's tracks of media 'qtvr' are its VR tracks, each with one viewer ----
    std::map<Track, std::unique_ptr<VRRec>> viewers;
    // Made on first request and kept per track, so a test can fill in a viewer beforehand and
    // vr_instance then hands out that same record.
    VRRec &viewer(Track t) {
        auto &v = viewers[t];
        if (!v) v = std::make_unique<VRRec>();
        return *v;
    }
    // The index counts from 1 and over 'qtvr' tracks alone: with tracks video, qtvr, qtvr, index 2
    // gives the third track. Index 0 or one past the last gives null.
    Track vr_track(Movie m, int32_t index) override {
        int32_t seen = 0;
        for (int32_t i = 1; i <= movie_track_count(m); ++i) {
            Track t = movie_track(m, i);
            if (t->media && t->media->type == fourcc('q', 't', 'v', 'r') && ++seen == index) return t;
        }
        return nullptr;
    }
    // The controller must be there but is not used further; a second request for the same track
    // gets the same viewer.
    Err vr_instance(Track t, Controller c, VRInstance *out) override {
        if (!t || !c || !out) return kErrParam;
        *out = &viewer(t);
        return kOk;
    }
    Err vr_set_angular_units(VRInstance v, int16_t units) override {
        v->units = units;
        return kOk;
    }
    // Units of 0 mean degrees and other values radians: the default 60 reads as about 1.047 until
    // the units are set to 0. The index must be 0 to 2, as nothing checks it.
    float vr_angle(VRInstance v, int what) override { return v->units == 0 ? v->angles[what] : v->angles[what] * 3.14159265f / 180; }
    Err vr_set_angle(VRInstance v, int what, float value) override {
        v->angles[what] = v->units == 0 ? value : value * 180 / 3.14159265f;
        return kOk;
    }
    uint32_t vr_current_node(VRInstance v) override { return v->node; }
    // Takes node numbers that are not in nodes as well; a test has to look at node or visited to
    // judge the request.
    Err vr_go_to_node(VRInstance v, uint32_t node) override {
        v->node = node;
        v->visited.push_back(node);
        return kOk;
    }
    Err vr_node_type(VRInstance v, uint32_t node, FourCC *type) override {
        for (const auto &n : v->nodes)
            if (n.first == node) {
                *type = n.second;
                return kOk;
            }
        return kErrParam;
    }
    // A property never set reads as 0, and the lookup adds it to the map with that value.
    Err vr_imaging_property(VRInstance v, int16_t mode, uint32_t property, int32_t *value) override {
        if (mode != 100) return kErrParam;
        if (v->property_error) return v->property_error;
        *value = v->properties[property];
        return kOk;
    }
    Err vr_set_imaging_property(VRInstance v, int16_t mode, uint32_t property, int32_t value) override {
        if (mode != 100) return kErrParam;
        if (v->property_error) return v->property_error;
        v->properties[property] = value;
        return kOk;
    }
    // Builds a new container at each call: one 'vrnp' atom with a 'vrni' child for each node, the
    // node's number as its id. The atoms hold no data; a node's type comes from vr_node_type.
    Err vr_world(VRInstance v, AtomContainer *out) override {
        if (Err err = atoms_new(out)) return err;
        Atom list = 0;
        atoms_insert(*out, 0, fourcc('v', 'r', 'n', 'p'), 1, 0, nullptr, 0, &list);
        for (const auto &n : v->nodes) atoms_insert(*out, list, fourcc('v', 'r', 'n', 'i'), static_cast<int32_t>(n.first), 0, nullptr, 0, nullptr);
        return kOk;
    }

    // ---- effects: one effect component of a subtype, with its number of sources ----
    std::unique_ptr<ComponentRec> effect;
    // effect_parameters copies this out as 4 raw bytes, so it must stay 32 bits wide; the bytes
    // are in the machine's own order.
    uint32_t effect_sources = 2;
    // Replaces the effect offered before, whose record is freed: a Component got from the earlier
    // offer must not be used afterwards.
    void offer_effect(FourCC subtype, uint32_t sources) {
        effect = std::make_unique<ComponentRec>();
        effect->description = ComponentDescription{fourcc('i', 'm', 'd', 'c'), subtype, 0, 0, 0};
        effect->name = "Test Effect";
        effect_sources = sources;
    }
    // The picture is described as 320 x 240 at 32 bits whatever the movie's size.
    Err effect_description(FourCC type, Handle *desc) override {
        if (!effect || type != effect->description.subtype) return kErrNoComponent;
        ImageDescription d;
        d.codec = type;
        d.width = 320;
        d.height = 240;
        d.depth = 32;
        return handle_new(&d, sizeof d, desc);
    }
    // The instance must be one opened on the offered effect, compared by address; others get
    // kErrParam.
    Err effect_parameters(Instance i, AtomContainer *out) override {
        if (!i || i->component != effect.get()) return kErrParam;
        if (Err err = atoms_new(out)) return err;
        return atoms_insert(*out, 0, fourcc('s', 'r', 'c', 's'), 1, 0, &effect_sources, 4, nullptr);
    }

    // ---- flash: variables kept by name, events recorded, the actions run counted ----
    std::map<std::string, std::string> flash_vars;  // "path|name" -> value
    std::vector<std::string> flash_events;           // the events' kinds
    std::vector<FlashEvent> flash_event_log;
    int actions_run = 0;
    Err flash_set_variable(Media md, const char *path, const char *name, const char *value, bool) override {
        if (!md || md->type != fourcc('f', 'l', 's', 'h')) return kErrInvalidMedia;
        flash_vars[std::string(path) + "|" + name] = value;
        return kOk;
    }
    // A variable never set answers kErrParam and leaves *value as it was, which tells it apart
    // from one set to an empty text.
    Err flash_get_variable(Media md, const char *path, const char *name, std::string *value) override {
        if (!md || md->type != fourcc('f', 'l', 's', 'h')) return kErrInvalidMedia;
        auto it = flash_vars.find(std::string(path) + "|" + name);
        if (it == flash_vars.end()) return kErrParam;
        *value = it->second;
        return kOk;
    }
    Err flash_event_actions(Media md, const FlashEvent &event, AtomContainer *out, Atom *atom) override {
        if (!md || md->type != fourcc('f', 'l', 's', 'h')) return kErrInvalidMedia;
        // The kind is unpacked from its highest byte down, so 0x61626364 is logged as "abcd"; the
        // fifth byte ends the string.
        char kind[5] = {static_cast<char>(event.kind >> 24), static_cast<char>(event.kind >> 16),
                        static_cast<char>(event.kind >> 8), static_cast<char>(event.kind), 0};
        flash_events.push_back(kind);
        flash_event_log.push_back(event);
        // The event is logged before this, and the answer is an empty container with atom 0: no
        // actions to run.
        if (Err err = atoms_new(out)) return err;
        *atom = 0;
        return kOk;
    }
    // Counts the request and runs nothing; other actions are refused and do not reach the back
    // end.
    Err controller_action(Controller c, int16_t action, void *params) override {
        if (!c || action != kControllerExecuteActions || !params) return kErrParam;
        ++actions_run;
        return kOk;
    }
    Component component_next(Component previous, const ComponentDescription &d) override {
        // The offered effect is a list of one: a search that starts gets it, and one that goes on
        // from it gets null. This must come before the back end's own search.
        if (d.type == fourcc('i', 'm', 'd', 'c') && effect && d.subtype == effect->description.subtype)
            return previous ? nullptr : effect.get();
        // The search goes on among the video handlers, to match media_new, which makes these types
        // as video.
        if (d.type == kMediaHandler && extra_media(d.subtype)) {
            ComponentDescription video = d;
            video.subtype = kVideoMedia;
            return FfmpegFramework::component_next(previous, video);
        }
        // The odd type is handled like video.
        if (d.type == kMediaHandler && d.subtype == odd_type) {
            ComponentDescription video = d;
            video.subtype = kVideoMedia;
            return FfmpegFramework::component_next(previous, video);
        }
        return FfmpegFramework::component_next(previous, d);
    }

protected:
    static bool extra_media(FourCC type) {
        return type == fourcc('q', 't', 'v', 'r') || type == fourcc('p', 'a', 'n', 'o') || type == fourcc('o', 'b', 'j', 'e') ||
               type == fourcc('f', 'l', 's', 'h');
    }
    // Naming an encoder as missing hides it; leaving it out does not promise it, since the back
    // end must still have it.
    bool encoder_present(const char *name) override {
        return !missing_encoders.count(name) && FfmpegFramework::encoder_present(name);
    }
};

// Puts a framework in place while it lives.
class Use {
public:
    // Keeps a pointer only, so the framework must outlive this object. Nested uses must end in
    // reverse order for each to put back the right one.
    explicit Use(MovieFramework &f) : previous_(movie_framework_set(&f)) {}
    ~Use() { movie_framework_set(previous_); }
    // A copy would put the previous framework back a second time, perhaps in the middle of another
    // use.
    Use(const Use &) = delete;
    Use &operator=(const Use &) = delete;

private:
    MovieFramework *previous_;
};

}  // namespace qttest
