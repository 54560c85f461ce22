// sndfile_writeheader: AIFF and AIFF-C, WAVE (with the extensible form above two channels) and
// ".snd" headers, built whole in memory and written in one call.
#include <cstdint>

#include "rux_post.h"
#include "rux_sndfile.h"
#include "sndfile_bytes.h"

namespace {

using rux::snd::HeaderBuilder;

// Builds the header of a sound file in memory and writes it in one call. sndfile_writeheader picks
// a builder by container code and hands it the sample format code, which decides the encoding
// fields. Each builder appends its fields in file order to a HeaderBuilder, made with false for
// little-endian WAVE and true for the big-endian AIFF and ".snd" forms. The size fields are
// computed from datasize up front, so the caller must know the length of the sample data before
// the header is written.
constexpr t_fourcc kNone = FOURCC('N', 'O', 'N', 'E');
constexpr t_fourcc kAlaw = FOURCC('A', 'L', 'A', 'W');
constexpr t_fourcc kUlaw = FOURCC('U', 'L', 'A', 'W');
constexpr t_fourcc kFl32 = FOURCC('F', 'L', '3', '2');
constexpr t_fourcc kFl64 = FOURCC('F', 'L', '6', '4');

// The version stamp of AIFF-C version 1.
constexpr uint32_t kAifcVersion1 = 0xA2805140;

// Formats other than A-law, mu-law and the two floats keep tag 1, plain PCM.
std::string wave_header(uint32_t datasize, uint32_t channels, uint32_t samplesize, uint32_t sr, t_fourcc format) {
    const bool extensible = channels > 2;
    uint16_t tag = 1;
    if (format == kAlaw) tag = 6;
    else if (format == kFl32 || format == kFl64) tag = 3;
    else if (format == kUlaw) tag = 7;
    const uint32_t bits = samplesize * 8;

    HeaderBuilder h(false);
    h.code(FOURCC('R', 'I', 'F', 'F'));
    // The RIFF size leaves out its own 8-byte chunk head: 4 for "WAVE", 8 + 18 for "fmt " and 8
    // for the data chunk's head make 38; the extensible "fmt " body is 22 bytes longer, hence 60.
    h.u32(datasize + (extensible ? 60 : 38));
    h.code(FOURCC('W', 'A', 'V', 'E'));
    h.code(FOURCC('f', 'm', 't', ' '));
    h.u32(extensible ? 40 : 18);
    // 0xFFFE announces the extensible form; the real tag then moves into the sub-format GUID
    // below.
    h.u16(extensible ? 0xFFFE : tag);
    h.u16(channels);
    h.u32(sr);
    h.u32(channels * samplesize * sr);
    h.u16(channels * samplesize);
    h.u16(bits);
    h.u16(extensible ? 22 : 0);
    if (extensible) {
        h.u16(bits);                                              // valid bits
        // Three channels give (1 << 3) - 1 = 7, the three lowest speaker bits. Shifting a 32-bit
        // value by 32 or more is undefined, so those counts take the full mask.
        h.u32(channels >= 32 ? 0xFFFFFFFFu : (1u << channels) - 1);  // one speaker per channel
        // The sub-format GUID {0000000N-0000-0010-8000-00AA00389B71}, first fields little-endian.
        h.u32(tag);
        h.u16(0);
        h.u16(0x0010);
        // The last eight GUID bytes are a plain byte sequence, so they go out raw, untouched by
        // byte order.
        static const unsigned char tail[8] = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        h.raw(tail, sizeof tail);
    }
    h.code(FOURCC('d', 'a', 't', 'a'));
    h.u32(datasize);
    return h.bytes();
}

// Only called for AIFF-C; codes without a case here are written unchanged.
t_fourcc aifc_compression(t_fourcc format) {
    switch (format) {
    case kAlaw:
        return FOURCC('a', 'l', 'a', 'w');
    case kFl32:
        return FOURCC('f', 'l', '3', '2');
    case kFl64:
        return FOURCC('f', 'l', '6', '4');
    case kUlaw:
        return FOURCC('u', 'l', 'a', 'w');
    default:
        return format;
    }
}

std::string aiff_header(uint32_t datasize, uint32_t channels, uint32_t samplesize, long sr, t_fourcc format) {
    const bool aifc = format != kNone;
    HeaderBuilder h(true);
    h.code(FOURCC('F', 'O', 'R', 'M'));
    // 46 is 4 for the form type, 8 + 18 for COMM and 8 + 8 for the start of SSND. AIFF-C adds 12
    // for the FVER chunk and 6 for the longer COMM, which makes 64.
    h.u32(datasize + (aifc ? 64 : 46));
    h.code(aifc ? FOURCC('A', 'I', 'F', 'C') : FOURCC('A', 'I', 'F', 'F'));
    if (aifc) {
        h.code(FOURCC('F', 'V', 'E', 'R'));
        h.u32(4);
        h.u32(kAifcVersion1);
    }
    h.code(FOURCC('C', 'O', 'M', 'M'));
    h.u32(aifc ? 24 : 18);
    h.u16(channels);
    const uint32_t framesize = channels * samplesize;
    // COMM counts sample frames, not samples: 1000 bytes of 16-bit stereo are 1000 / 4 = 250
    // frames. The test avoids dividing by zero when channels or samplesize is 0.
    h.u32(framesize ? datasize / framesize : 0);
    h.u16(aifc ? 16 : samplesize * 8);
    unsigned char rate[10];
    rux::snd::ext80_from_int(sr, rate);
    h.raw(rate, sizeof rate);
    if (aifc) {
        h.code(aifc_compression(format));
        h.u16(0);  // an empty compression name: its count byte and a pad byte
    }
    h.code(FOURCC('S', 'S', 'N', 'D'));
    // The chunk size covers the offset and block size fields as well as the samples.
    h.u32(datasize + 8);
    h.u32(0);  // offset
    h.u32(0);  // block size
    return h.bytes();
}

std::string snd_header(uint32_t datasize, uint32_t channels, uint32_t samplesize, uint32_t sr, t_fourcc format) {
    uint32_t encoding;
    // The format is tested before the sample size, so one-byte mu-law gets 1 and not the 2 of
    // linear 8-bit data. Two-byte samples reach the final 3.
    if (format == kFl32) encoding = 6;
    else if (format == kFl64) encoding = 7;
    else if (format == kUlaw) encoding = 1;
    else if (samplesize == 1) encoding = 2;
    else if (samplesize == 3) encoding = 4;
    else if (samplesize == 4) encoding = 5;
    else encoding = 3;
    HeaderBuilder h(true);
    h.code(FOURCC('.', 's', 'n', 'd'));
    // The sample data starts after six 32-bit fields, 24 bytes in.
    h.u32(24);
    h.u32(datasize);
    h.u32(encoding);
    h.u32(sr);
    h.u32(channels);
    return h.bytes();
}

}  // namespace

extern "C" RUX_API short sndfile_writeheader(t_sysfile **file, t_fourcc format, uint32_t datasize, long channels,
                                             long samplesize, long sr, t_fourcc sampleformat) {
    const auto ch = static_cast<uint32_t>(channels);
    const auto bytes = static_cast<uint32_t>(samplesize);
    std::string header;
    switch (format) {
    case FOURCC('A', 'I', 'F', 'F'):
        header = aiff_header(datasize, ch, bytes, sr, sampleformat);
        break;
    case FOURCC('W', 'A', 'V', 'E'):
        header = wave_header(datasize, ch, bytes, static_cast<uint32_t>(sr), sampleformat);
        break;
    // As a container code this value selects the ".snd" header; the encoding inside still comes
    // from sampleformat.
    case FOURCC('U', 'L', 'A', 'W'):
        header = snd_header(datasize, ch, bytes, static_cast<uint32_t>(sr), sampleformat);
        break;
    default:
        return -1;
    }
    if (!file || !*file) {
        error("sndfile_writeheader: no file");
        return -1;
    }
    // count goes in as the wanted length and comes back as the length written, so a short write
    // fails even when no error is reported.
    t_ptr_size count = header.size();
    t_rux_err err = sysfile_write(*file, &count, header.data());
    if (!err && count != header.size()) err = -1;
    if (err) {
        error("sndfile_writeheader: could not write the header (error %ld)", static_cast<long>(err));
        // An error that does not fit a short becomes -1; a plain cast could turn 65536 into 0,
        // which means success.
        return static_cast<short>(err == static_cast<short>(err) ? err : -1);
    }
    return 0;
}
