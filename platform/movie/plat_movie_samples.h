// The samples added to a media made in a movie: their bytes wait in an unnamed temporary file,
// so that a long recording costs disk, not memory, until the movie file is written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/movie/plat_movie.h"

struct AVCodecParameters;

namespace plat::movie {

struct SpooledSample {
    int64_t offset = 0;
    int32_t size = 0;
    TimeValue time = 0;  // media units
    TimeValue duration = 0;
    int32_t description = 0;  // index into the spool's descriptions
    bool sync = true;
};

struct SampleSpool {
    std::FILE *file = nullptr;
    int64_t end = 0;
    std::vector<SpooledSample> samples;
    std::vector<std::string> descriptions;  // the description handles' bytes, each kept once
    SampleSpool() = default;
    SampleSpool(const SampleSpool &) = delete;
    SampleSpool &operator=(const SampleSpool &) = delete;
    ~SampleSpool() {
        if (file) std::fclose(file);
    }
    // Reads a sample's bytes back.
    bool read(const SpooledSample &s, std::string *out) const;
};

struct MediaData;

// The codec parameters of spooled video samples, from their first description; false when they
// name no codec this framework has.
bool describe_samples(const SampleSpool &sp, AVCodecParameters *par);
// The bytes of sample i of a file's media data; false when they cannot be read.
bool read_file_sample(const MediaData &d, size_t i, std::string *out);

// The record at the start of an image description's bytes, and the codec's private data after
// it; false when the bytes hold none.
bool description_parse(const std::string &bytes, ImageDescription *d, std::string *extra);

}  // namespace plat::movie
