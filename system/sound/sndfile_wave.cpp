// The WAVE (RIFF) header reader, with the extensible format's sub-format GUIDs.
#include <algorithm>
#include <cstring>

#include "rux_post.h"
#include "sndfile_read.h"

namespace rux::snd {

namespace {

constexpr t_fourcc kRiff = FOURCC('R', 'I', 'F', 'F');
constexpr t_fourcc kWave = FOURCC('W', 'A', 'V', 'E');
constexpr t_fourcc kFmt = FOURCC('f', 'm', 't', ' ');
constexpr t_fourcc kData = FOURCC('d', 'a', 't', 'a');

// The fields of "fmt " that the reader needs, the extensible form's GUID last.
constexpr size_t kFmtNeeded = 40;
// The GUID's 16 bytes fill offsets 24 to 39, which is why 40 bytes are needed.
constexpr size_t kGuidAt = 24;

// The sub-format GUID {0000000N-0000-0010-8000-00AA00389B71} as stored: with its first three
// fields little-endian (as the format says) or, as some writers store it, big-endian.
void subformat_guid(uint32_t data1, bool swapped, unsigned char out[16]) {
    // These eight bytes are a plain byte array in a GUID, so they are the same in both layouts.
    static const unsigned char tail[8] = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    const uint16_t data3 = 0x0010;
    if (!swapped) {
        // For data1 = 1 this gives 01 00 00 00 00 00 10 00; the swapped branch gives 00 00 00 01
        // 00 00 00 10.
        unsigned char head[8] = {static_cast<unsigned char>(data1), static_cast<unsigned char>(data1 >> 8),
                                 static_cast<unsigned char>(data1 >> 16), static_cast<unsigned char>(data1 >> 24),
                                 0, 0, static_cast<unsigned char>(data3), static_cast<unsigned char>(data3 >> 8)};
        std::memcpy(out, head, 8);
    } else {
        unsigned char head[8] = {static_cast<unsigned char>(data1 >> 24), static_cast<unsigned char>(data1 >> 16),
                                 static_cast<unsigned char>(data1 >> 8), static_cast<unsigned char>(data1),
                                 0, 0, static_cast<unsigned char>(data3 >> 8), static_cast<unsigned char>(data3)};
        std::memcpy(out, head, 8);
    }
    std::memcpy(out + 8, tail, 8);
}

// The sample format of an extensible "fmt " chunk, by its sub-format GUID.
t_fourcc extensible_format(const unsigned char *guid, int32_t samplesize) {
    for (bool swapped : {false, true}) {
        // Codes 1 and 3 cover several formats, so the sample size in bytes decides: one-byte PCM
        // is unsigned, wider PCM is not, and 8-byte floats are told from 4-byte ones.
        const struct {
            uint32_t data1;
            t_fourcc format;
        } subformats[] = {
            {1, samplesize == 1 ? FOURCC('U', 'N', 'S', 'N') : FOURCC('N', 'O', 'N', 'E')},
            {3, samplesize == 8 ? FOURCC('F', 'L', '6', '4') : FOURCC('F', 'L', '3', '2')},
            {6, FOURCC('A', 'L', 'A', 'W')},
            {7, FOURCC('U', 'L', 'A', 'W')},
        };
        for (const auto &s : subformats) {
            unsigned char expected[16];
            subformat_guid(s.data1, swapped, expected);
            if (std::memcmp(guid, expected, 16) == 0) return s.format;
        }
    }
    // An unknown GUID only marks the format; the channels, rate and sample size already parsed
    // stay in the record.
    return FOURCC('?', '?', '?', '?');
}

// Reads up to offset 39 whatever the chunk's real size, so the caller must pass a buffer of
// kFmtNeeded bytes.
void parse_fmt(const unsigned char *fmt, t_sndfile_info *info) {
    const uint16_t tag = get_le16(fmt);
    const uint16_t bits = get_le16(fmt + 14);
    info->channels = get_le16(fmt + 2);
    info->sr = static_cast<int32_t>(get_le32(fmt + 4));
    info->samplesize = bits / 8;
    switch (tag) {
    case 1:
        // The range 8 to 15 is exactly where bits / 8 is 1, matching the samplesize test in
        // extensible_format; likewise 64 to 71 below stands for 8 bytes.
        info->format = bits >= 8 && bits <= 15 ? FOURCC('U', 'N', 'S', 'N') : FOURCC('N', 'O', 'N', 'E');
        break;
    case 3:
        info->format = bits >= 64 && bits <= 71 ? FOURCC('F', 'L', '6', '4') : FOURCC('F', 'L', '3', '2');
        break;
    case 6:
        info->format = FOURCC('A', 'L', 'A', 'W');
        break;
    case 7:
        info->format = FOURCC('U', 'L', 'A', 'W');
        break;
    case 0xFFFE:
        // The extensible tag says nothing about the encoding itself, which the GUID holds.
        // samplesize must be set before this call.
        info->format = extensible_format(fmt + kGuidAt, info->samplesize);
        break;
    default:
        error("wave_parse: unknown WAVE_FORMAT_EXTENSIBLE SubFormat");
        info->format = FOURCC('?', '?', '?', '?');
        break;
    }
}

}  // namespace

// Walks the chunks in file order. "fmt " and "data" may come either way round, since each fills
// its own fields, and a repeated chunk overwrites the earlier one's values.
bool read_wave(HeaderReader &r, t_sndfile_info *info) {
    info->bigendian = 0;
    uint64_t pos = 0;
    while (pos < r.size()) {
        unsigned char header[8];
        // Fewer than 8 bytes left ends the walk but keeps what was gathered; sndfile_info then
        // judges whether it suffices.
        if (!r.read_exact(pos, header, 8)) break;
        // Chunk names are read first character first, although the sizes beside them are
        // little-endian.
        const t_fourcc id = get_code(header);
        const uint32_t size = get_le32(header + 4);
        pos += 8;
        if (id == kRiff) {
            unsigned char form[4];
            if (!r.read_exact(pos, form, 4) || get_code(form) != kWave) return false;
            // Steps over the form type only, not the RIFF size, so that the next pass reads the
            // first chunk nested inside.
            pos += 4;
            continue;
        }
        if (id == kFmt) {
            // Longer chunks carry fields this reader does not need: it reads its own and skips the rest.
            unsigned char fmt[kFmtNeeded] = {};
            // The smaller of the two sizes keeps a 16-byte chunk from pulling in bytes of the next
            // one; fields not read stay zero.
            r.read_at(pos, fmt, std::min<size_t>(size, kFmtNeeded));
            parse_fmt(fmt, info);
        } else if (id == kData) {
            info->datasize = size;
            // pos is already past the 8-byte chunk header, so it points at the first sample byte.
            info->dataoffset = static_cast<uint32_t>(pos);
        }
        // A 5-byte chunk advances pos by 6. As pos is 64 bits wide, a size near 4 GB carries it
        // past a shorter file and ends the loop instead of wrapping.
        pos += padded(size);
    }
    return true;
}

}  // namespace rux::snd
