// What the still-picture decoders share: where the rows go, how often they ask whether to stop,
// and the picture's bytes read a block at a time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/movie/plat_movie_still.h"

namespace plat::movie::still {

// Rows decoded between two questions whether to stop: a few milliseconds of work at most.
constexpr int32_t kRowsBetweenStops = 32;
// Bytes read from the picture at a time.
constexpr size_t kReadBlock = size_t{1} << 16;

inline uint8_t *row_of(const StillTarget &t, int64_t y) { return t.base + y * t.rowbytes; }

// The picture's bytes in order from an offset, read a block at a time.
class Stream {
public:
    explicit Stream(const PictureBytes &bytes, uint64_t from = 0) : bytes_(bytes), buffer_(kReadBlock), at_(from) {}
    // The bytes not yet taken of the current block, a new block read when it is used up: their
    // count, 0 at the end.
    size_t fill() {
        if (pos_ == end_) {
            end_ = bytes_.read(at_, buffer_.data(), buffer_.size());
            at_ += end_;
            pos_ = 0;
        }
        return end_ - pos_;
    }
    const unsigned char *data() const { return buffer_.data() + pos_; }
    void consume(size_t n) { pos_ += std::min(n, end_ - pos_); }
    void skip(uint64_t n) {
        const size_t here = std::min<uint64_t>(n, end_ - pos_);
        pos_ += here;
        at_ += n - here;
    }
    // Up to `n` bytes: how many there were.
    size_t some(void *out, size_t n) {
        auto *o = static_cast<unsigned char *>(out);
        size_t got = 0;
        while (got < n) {
            const size_t have = fill();
            if (have == 0) break;
            const size_t k = std::min(have, n - got);
            std::memcpy(o + got, data(), k);
            consume(k);
            got += k;
        }
        return got;
    }
    // Exactly `n` bytes; false when the bytes end first.
    bool take(void *out, size_t n) { return some(out, n) == n; }

private:
    const PictureBytes &bytes_;
    std::vector<unsigned char> buffer_;
    uint64_t at_ = 0;
    size_t pos_ = 0, end_ = 0;
};

StillResult decode_bmp(const PictureBytes &bytes, const StillTarget &t, const std::function<bool()> &stop);
StillResult decode_gif(const PictureBytes &bytes, const StillTarget &t, const std::function<bool()> &stop);

}  // namespace plat::movie::still
