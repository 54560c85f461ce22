// Drawing a movie's picture at a time: its enabled visual tracks back to front by layer, each
// where its size and matrix put it in the movie's box (itself moved by the movie's matrix), laid
// over what lies behind by its media's graphics mode and within its clipping rectangle.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "platform/movie/plat_movie_decode.h"
#include "platform/movie/plat_movie_internal.h"

namespace plat::movie {

namespace {

// Draws what a movie shows at one time into its world and gets its decoders ready for that.
// movie_draw unites the boxes of the visual tracks in the movie's own space, maps that union onto
// the movie's box as its matrix moves it, and paints a layer per track from back to front.
// Unclipped copy layers are scaled straight into the world; others go through an ARGB buffer and
// compose when the world is ARGB. The decoders live in the movie, so movie_decode_first,
// movie_prepare and movie_draw share them. A text key of the last picture lets movie_draw return
// early when nothing has changed.
struct Box {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
};

// A track's rectangle in the movie's own space: its size through its matrix's scale and move.
Box track_box(const TrackRec &t) {
    // Sizes and matrix entries are 16.16 fixed point. A width of 320 (20971520 as stored) at scale
    // 0.5 (32768) moved by 10 spans 10 to 170.
    const Matrix &mx = t.matrix;
    const double sx = mx.m[0] / 65536.0, sy = mx.m[4] / 65536.0, tx = mx.m[6] / 65536.0, ty = mx.m[7] / 65536.0;
    Box b{tx, ty, tx + (t.width / 65536.0) * sx, ty + (t.height / 65536.0) * sy};
    // A negative scale puts the right edge left of the left one; swapping keeps widths positive
    // for the union and the mapping.
    if (b.right < b.left) std::swap(b.left, b.right);
    if (b.bottom < b.top) std::swap(b.top, b.bottom);
    return b;
}

// The media is tested before its type is read, as a track may have none.
bool visual(const TrackRec &t) {
    return t.enabled && t.media && media_characteristic(t.media->type) == kVisual && t.width > 0 && t.height > 0;
}

// Matches by the address of the data, so tracks and segments showing the same data share one
// decoder, with the thread count of the first request. The movie owns the result. A failure is not
// remembered: the next call tries again.
FrameDecoder *decoder_for(MovieRec &m, const std::shared_ptr<MediaData> &data, int threads) {
    for (const auto &d : m.decoders)
        if (&d->data() == data.get()) return d.get();
    std::unique_ptr<FrameDecoder> made = FrameDecoder::make(data, threads);
    if (!made) return nullptr;
    m.decoders.push_back(std::move(made));
    return m.decoders.back().get();
}

// Track and decoder are borrowed from the movie, so a layer is good only within one movie_draw
// call.
struct Layer {
    const TrackRec *track;
    FrameDecoder *decoder;
    long index;
    Rect16 box;  // in the world
};

Rect16 rect_of(const Box &b) {
    // Clamped before the cast, since converting a double outside the range of int16_t is
    // undefined: 40000 becomes 32767, while 10.6 becomes 11.
    auto r = [](double v) { return static_cast<int16_t>(std::clamp(v + 0.5, -32768.0, 32767.0)); };
    return Rect16{r(b.top), r(b.left), r(b.bottom), r(b.right)};
}

void fill(WorldRec &w, const Rect16 &box) {
    world_draw(w, box, [&](uint8_t *dst, int stride, int width, int height) {
        const bool uyvy = w.format == k2vuy;
        for (int y = 0; y < height; ++y) {
            uint8_t *row = dst + static_cast<ptrdiff_t>(y) * stride;
            for (int x = 0; x < width; ++x) {
                if (uyvy) {
                    // In this format a pixel has two bytes, chroma then luma. Black is neutral
                    // chroma 0x80 and luma 0x10, the same pair for even and odd pixels.
                    static const uint8_t black[2][2] = {{0x80, 0x10}, {0x80, 0x10}};
                    std::memcpy(row + x * 2, black[x & 1], 2);
                } else {
                    const uint8_t black[4] = {0xff, 0, 0, 0};
                    std::memcpy(row + x * 4, black, 4);
                }
            }
        }
        return kOk;
    });
}

// Lays the picture (ARGB, the layer's box) over the world's pixels in the mode.
void compose(WorldRec &w, const Layer &l, const std::vector<uint8_t> &pic, const Rect16 &clip) {
    const MediaRec &md = *l.track->media;
    const int bw = l.box.right - l.box.left;
    // The overlap of box, port and clip keeps both pointers inside their buffers. With lefts of
    // -10, 0 and 5 drawing starts at 5, column 15 of the picture. Without an overlap the loops do
    // not run.
    const int top = std::max({l.box.top, w.port.top, clip.top}), bottom = std::min({l.box.bottom, w.port.bottom, clip.bottom});
    const int left = std::max({l.box.left, w.port.left, clip.left}), right = std::min({l.box.right, w.port.right, clip.right});
    const int rowbytes = w.pixmap.rowbytes & kRowBytesMask;
    auto *base = static_cast<uint8_t *>(w.pixmap.base);
    const int mode = md.gmode;
    // Colours have 16 bits a channel and pixels 8, so the high byte is what gets compared.
    const uint8_t op[3] = {static_cast<uint8_t>(md.opcolor[0] >> 8), static_cast<uint8_t>(md.opcolor[1] >> 8),
                           static_cast<uint8_t>(md.opcolor[2] >> 8)};
    for (int y = top; y < bottom; ++y) {
        uint8_t *dst = base + static_cast<ptrdiff_t>(y - w.port.top) * rowbytes + static_cast<ptrdiff_t>(left - w.port.left) * 4;
        const uint8_t *src = pic.data() + (static_cast<size_t>(y - l.box.top) * bw + static_cast<size_t>(left - l.box.left)) * 4;
        for (int x = left; x < right; ++x, dst += 4, src += 4) {
            switch (mode) {
            // The colour is a weight per channel: at 32768, 200 over 100 gives 150.
            case kGraphicsModeBlend:
                for (int c = 0; c < 3; ++c)
                    dst[1 + c] = static_cast<uint8_t>((src[1 + c] * md.opcolor[c] + dst[1 + c] * (65535u - md.opcolor[c])) / 65535u);
                dst[0] = 0xff;
                break;
            case kGraphicsModeTransparent:
                if (src[1] != op[0] || src[2] != op[1] || src[3] != op[2]) std::memcpy(dst, src, 4);
                break;
            // Alpha is the first byte and the colours are not premultiplied: 200 at alpha 51 over
            // 100 gives (10200 + 20400) / 255 = 120.
            case kGraphicsModeStraightAlpha:
                for (int c = 1; c < 4; ++c) dst[c] = static_cast<uint8_t>((src[c] * src[0] + dst[c] * (255 - src[0])) / 255);
                dst[0] = 0xff;
                break;
            // Clipped layers in a copy mode end here too.
            default: std::memcpy(dst, src, 4);
            }
        }
    }
}

}  // namespace

Err movie_draw(MovieRec &m, TimeValue now, int threads) {
    WorldRec &w = *m.world;
    // The movie's own space: the union of its visual tracks' rectangles.
    Box natural;
    bool any = false;
    // Tracks with no material at this time still count, so the scale of the picture does not jump
    // when a segment begins or ends.
    for (const auto &t : m.tracks) {
        if (!visual(*t)) continue;
        const Box b = track_box(*t);
        // The first box is taken as it is; uniting it with the zero box would pull in the origin.
        natural = !any ? b : Box{std::min(natural.left, b.left), std::min(natural.top, b.top), std::max(natural.right, b.right),
                                 std::max(natural.bottom, b.bottom)};
        any = true;
    }
    if (!any) return kOk;
    // The box the movie is shown in, moved and scaled by the movie's matrix.
    const Matrix &mx = m.matrix;
    const double sx = mx.m[0] / 65536.0, sy = mx.m[4] / 65536.0, tx = mx.m[6] / 65536.0, ty = mx.m[7] / 65536.0;
    const Box shown{m.box.left * sx + tx, m.box.top * sy + ty, m.box.right * sx + tx, m.box.bottom * sy + ty};
    // Past this test both boxes have a positive width and height, which the divisions in place
    // need.
    if (shown.empty() || natural.empty()) return kErrParam;
    // A linear map from the movie's own space to the shown box: with 0..320 shown at 100..740, a
    // left edge of 40 lands at 180.
    auto place = [&](const Box &b) {
        const double kx = (shown.right - shown.left) / (natural.right - natural.left);
        const double ky = (shown.bottom - shown.top) / (natural.bottom - natural.top);
        return Box{shown.left + (b.left - natural.left) * kx, shown.top + (b.top - natural.top) * ky,
                   shown.left + (b.right - natural.left) * kx, shown.top + (b.bottom - natural.top) * ky};
    };
    std::vector<Layer> layers;
    // The key holds samples, modes, layers and clips but not a track's matrix or size, so whoever
    // changes those must clear m.drawn.
    std::string key;
    for (const auto &t : m.tracks) {
        if (!visual(*t)) continue;
        const Segment *s = segment_at(*t, now);
        if (!s || !s->data) continue;
        FrameDecoder *d = decoder_for(m, s->data, threads);
        if (!d) continue;
        const long index = std::max(0L, data_sample_at(*s->data, segment_media_time(*s, now)));
        layers.push_back(Layer{t.get(), d, index, rect_of(place(track_box(*t)))});
        char part[160];
        const MediaRec &md = *t->media;
        std::snprintf(part, sizeof part, "%d:%p:%ld:%d:%u,%u,%u:%d:%d,%d,%d,%d;", t->id, static_cast<void *>(s->data.get()),
                      index, md.gmode, md.opcolor[0], md.opcolor[1], md.opcolor[2], t->layer, t->clip.top, t->clip.left,
                      t->clipped ? t->clip.bottom : -1, t->clip.right);
        key += part;
    }
    const Rect16 whole = rect_of(shown);
    char where[64];
    std::snprintf(where, sizeof where, "@%d,%d,%d,%d", whole.top, whole.left, whole.bottom, whole.right);
    key += where;
    // Tested before any decoding, so repeated calls within one sample cost little. The world is
    // compared too, as another one does not hold the picture.
    if (key == m.drawn && m.world == m.drawn_world && std::memcmp(&m.box, &m.drawn_box, sizeof m.box) == 0) return kOk;
    // Back to front: higher layers first; of one layer, the later track in front.
    std::stable_sort(layers.begin(), layers.end(), [](const Layer &a, const Layer &b) { return a.track->layer > b.track->layer; });
    auto plain = [](const Layer &l) {
        const int mode = l.track->media->gmode;
        return !l.track->clipped && (mode == kGraphicsModeCopy || mode == kGraphicsModeDitherCopy);
    };
    // Black is needed unless the rearmost layer overwrites the whole box by itself.
    if (layers.empty() || !plain(layers.front()) || std::memcmp(&layers.front().box, &whole, sizeof whole) != 0) fill(w, whole);
    for (const Layer &l : layers) {
        // Fetched just before it is drawn: layers may share a decoder, and this way no picture has
        // to outlast the next frame_at.
        const AVFrame *frame = l.decoder->frame_at(static_cast<size_t>(l.index));
        if (!frame) return kErrBadMovieData;
        const int bw = l.box.right - l.box.left, bh = l.box.bottom - l.box.top;
        if (bw <= 0 || bh <= 0) continue;
        // compose handles ARGB pixels only, so in another world format the layer is drawn as a
        // copy.
        if (plain(l) || w.format != k32ARGB) {
            if (Err err = world_draw(w, l.box, [&](uint8_t *dst, int stride, int width, int height) {
                    return l.decoder->draw(frame, dst, stride, width, height, w.format);
                }))
                return err;
            continue;
        }
        std::vector<uint8_t> pic;
        try {
            // Widened before multiplying, as the product of two 16-bit spans can exceed an int.
            pic.resize(static_cast<size_t>(bw) * static_cast<size_t>(bh) * 4);
        } catch (const std::bad_alloc &) {
            return kErrMemory;
        }
        if (Err err = l.decoder->draw(frame, pic.data(), bw * 4, bw, bh, k32ARGB)) return err;
        Rect16 clip = l.box;
        if (l.track->clipped) {
            // The clipping rectangle is in the track's own coordinates.
            const double kx = bw / std::max(1.0, l.track->width / 65536.0), ky = bh / std::max(1.0, l.track->height / 65536.0);
            clip = rect_of(Box{l.box.left + l.track->clip.left * kx, l.box.top + l.track->clip.top * ky,
                               l.box.left + l.track->clip.right * kx, l.box.top + l.track->clip.bottom * ky});
        }
        compose(w, l, pic, clip);
    }
    // Recorded after the last layer, so a call that failed on the way draws again when repeated.
    m.drawn = key;
    m.drawn_world = m.world;
    m.drawn_box = m.box;
    if (w.window) return port_show(w);
    return kOk;
}

// Tests that each visual track can show the first segment that has data; a visual track without
// data or decoder fails as well. The decoders made here stay for later draws.
Err movie_decode_first(MovieRec &m, int threads) {
    for (const auto &track : m.tracks) {
        if (!visual(*track)) continue;
        const auto s = std::find_if(track->segments.begin(), track->segments.end(), [](const Segment &g) { return g.data; });
        FrameDecoder *d = s != track->segments.end() ? decoder_for(m, s->data, threads) : nullptr;
        if (!d || !d->frame_at(static_cast<size_t>(std::max(0L, data_sample_at(*s->data, s->mediatime)))))
            return kErrBadMovieData;
    }
    return kOk;
}

// Brings the decoders to the samples of time t without touching the world or the key. Failures are
// passed over here; movie_draw reports a missing picture itself.
void movie_prepare(MovieRec &m, TimeValue t, int threads) {
    for (const auto &track : m.tracks) {
        if (!visual(*track)) continue;
        const Segment *s = segment_at(*track, t);
        if (!s || !s->data) continue;
        if (FrameDecoder *d = decoder_for(m, s->data, threads))
            d->frame_at(static_cast<size_t>(std::max(0L, data_sample_at(*s->data, segment_media_time(*s, t)))));
    }
}

}  // namespace plat::movie
