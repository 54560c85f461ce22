// A movie framework for tests: the FFmpeg back end with knobs (a failing client layer, another
// version, missing entry points and encoders, media of an unknown type) and counts of the calls
// that start, end and ask it. Installed for the life of a Use.
#pragma once

#include <cstring>
#include <set>
#include <string>

#include "platform/movie/plat_movie_ffmpeg.h"

namespace qttest {

using namespace plat::movie;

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

    int initialized = 0, terminated = 0, entered = 0, exited = 0, world_calls = 0, closed = 0;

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
    Err media_new(Track t, FourCC type, TimeScale scale, Handle ref, FourCC reftype, Media *out) override {
        if (type != odd_type) return FfmpegFramework::media_new(t, type, scale, ref, reftype, out);
        Err err = FfmpegFramework::media_new(t, kVideoMedia, scale, ref, reftype, out);
        if (!err) {
            (*out)->type = odd_type;
            (*out)->handler = odd_handler;
        }
        return err;
    }
    Component component_next(Component previous, const ComponentDescription &d) override {
        // The odd type is handled like video.
        if (d.type == kMediaHandler && d.subtype == odd_type) {
            ComponentDescription video = d;
            video.subtype = kVideoMedia;
            return FfmpegFramework::component_next(previous, video);
        }
        return FfmpegFramework::component_next(previous, d);
    }

protected:
    bool encoder_present(const char *name) override {
        return !missing_encoders.count(name) && FfmpegFramework::encoder_present(name);
    }
};

// Puts a framework in place while it lives.
class Use {
public:
    explicit Use(MovieFramework &f) : previous_(movie_framework_set(&f)) {}
    ~Use() { movie_framework_set(previous_); }
    Use(const Use &) = delete;
    Use &operator=(const Use &) = delete;

private:
    MovieFramework *previous_;
};

}  // namespace qttest
