// The ".snd" header reader.
#include "sndfile_read.h"

namespace rux::snd {

bool read_snd(HeaderReader &r, t_sndfile_info *info) {
    unsigned char h[24];
    if (!r.read_exact(0, h, sizeof h) || get_code(h) != FOURCC('.', 's', 'n', 'd')) return false;
    info->dataoffset = get_be32(h + 4);
    info->datasize = get_be32(h + 8);
    const uint32_t encoding = get_be32(h + 12);
    info->sr = static_cast<int32_t>(get_be32(h + 16));
    info->channels = static_cast<int32_t>(get_be32(h + 20));
    info->bigendian = 1;
    // All ones: the data runs to the end of the file.
    if (info->datasize == 0xFFFFFFFFu)
        info->datasize = r.size() > info->dataoffset ? static_cast<uint32_t>(r.size() - info->dataoffset) : 0;
    const struct {
        int32_t samplesize;
        t_fourcc format;
    } encodings[] = {
        {0, FOURCC('N', 'O', 'N', 'E')}, {1, FOURCC('U', 'L', 'A', 'W')}, {1, FOURCC('N', 'O', 'N', 'E')},
        {2, FOURCC('N', 'O', 'N', 'E')}, {3, FOURCC('N', 'O', 'N', 'E')}, {4, FOURCC('N', 'O', 'N', 'E')},
        {4, FOURCC('F', 'L', '3', '2')}, {8, FOURCC('F', 'L', '6', '4')},
    };
    if (encoding < sizeof encodings / sizeof encodings[0]) {
        info->samplesize = encodings[encoding].samplesize;
        info->format = encodings[encoding].format;
    } else {
        info->samplesize = 0;  // unknown encodings leave no sample size, so the file fails
    }
    return true;
}

}  // namespace rux::snd
