// The AIFF and AIFF-C header reader, with copies of the instrument and marker chunks.
#include <algorithm>
#include <cstring>

#include "rux_post.h"
#include "rux_sysmem.h"
#include "sndfile_read.h"

namespace rux::snd {

namespace {

constexpr t_fourcc kForm = FOURCC('F', 'O', 'R', 'M');
constexpr t_fourcc kAiff = FOURCC('A', 'I', 'F', 'F');
constexpr t_fourcc kAifc = FOURCC('A', 'I', 'F', 'C');
constexpr t_fourcc kComm = FOURCC('C', 'O', 'M', 'M');
constexpr t_fourcc kSsnd = FOURCC('S', 'S', 'N', 'D');
constexpr t_fourcc kMark = FOURCC('M', 'A', 'R', 'K');
constexpr t_fourcc kInst = FOURCC('I', 'N', 'S', 'T');

// COMM: channels, frames, sample size, rate (18 bytes), then AIFF-C's compression type.
constexpr size_t kCommRead = 24;
constexpr size_t kInstMin = 28;
constexpr size_t kMarkMin = 272;

void put16(char *p, uint16_t v) { std::memcpy(p, &v, 2); }
void put32(char *p, uint32_t v) { std::memcpy(p, &v, 4); }
const unsigned char *bytes(const char *p) { return reinterpret_cast<const unsigned char *>(p); }

struct Compression {
    t_fourcc type;
    t_fourcc format;
    int32_t samplesize;  // 0: the COMM chunk's sample size
    bool little;
};

const Compression kCompressions[] = {
    {FOURCC('F', 'L', '3', '2'), FOURCC('F', 'L', '3', '2'), 4, false},
    {FOURCC('f', 'l', '3', '2'), FOURCC('F', 'L', '3', '2'), 4, false},
    {FOURCC('I', 'N', '3', '2'), FOURCC('N', 'O', 'N', 'E'), 4, false},
    {FOURCC('i', 'n', '3', '2'), FOURCC('N', 'O', 'N', 'E'), 4, false},
    {FOURCC('I', 'N', '2', '4'), FOURCC('N', 'O', 'N', 'E'), 3, false},
    {FOURCC('i', 'n', '2', '4'), FOURCC('N', 'O', 'N', 'E'), 3, false},
    {FOURCC('F', 'L', '6', '4'), FOURCC('F', 'L', '6', '4'), 8, false},
    {FOURCC('f', 'l', '6', '4'), FOURCC('F', 'L', '6', '4'), 8, false},
    {FOURCC('N', 'O', 'N', 'E'), FOURCC('N', 'O', 'N', 'E'), 0, false},
    {FOURCC('A', 'L', 'A', 'W'), FOURCC('A', 'L', 'A', 'W'), 1, false},
    {FOURCC('a', 'l', 'a', 'w'), FOURCC('A', 'L', 'A', 'W'), 1, false},
    {FOURCC('U', 'L', 'A', 'W'), FOURCC('U', 'L', 'A', 'W'), 1, false},
    {FOURCC('u', 'l', 'a', 'w'), FOURCC('U', 'L', 'A', 'W'), 1, false},
    {FOURCC('s', 'o', 'w', 't'), FOURCC('N', 'O', 'N', 'E'), 2, true},
};

void parse_comm(const unsigned char *comm, bool aifc, t_sndfile_info *info) {
    info->channels = get_be16(comm);
    const uint16_t bits = get_be16(comm + 6);
    info->samplesize = bits / 8;
    info->sr = ext80_to_int(comm + 8);
    info->format = FOURCC('N', 'O', 'N', 'E');
    info->bigendian = 1;
    if (!aifc) return;
    const t_fourcc type = get_code(comm + 18);
    for (const Compression &c : kCompressions) {
        if (c.type != type) continue;
        info->format = c.format;
        // Uncompressed AIFF-C keeps the sample size of its COMM chunk (2 bytes when it gives none).
        info->samplesize = c.samplesize ? c.samplesize : (info->samplesize ? info->samplesize : 2);
        info->bigendian = c.little ? 0 : 1;
        return;
    }
    info->format = type;
    post("Unsupported AIFF format");
}

// A copy of a whole chunk, header included, at least `minimum` bytes (zero-filled beyond the
// chunk). Only the part of the chunk that lies inside the file is copied; `avail` is its size.
char *copy_chunk(HeaderReader &r, const unsigned char *header, uint64_t body, uint32_t size, size_t minimum,
                 size_t &avail) {
    avail = static_cast<size_t>(std::min<uint64_t>(size, r.size() > body ? r.size() - body : 0));
    const size_t total = std::max(avail + 8, minimum);
    char *block = sysmem_newptrclear(total);
    if (!block) return nullptr;
    std::memcpy(block, header, 4);
    put32(block + 4, size);
    avail = r.read_at(body, block + 8, avail);
    return block;
}

char *copy_instrument(HeaderReader &r, const unsigned char *header, uint64_t body, uint32_t size) {
    size_t avail = 0;
    char *block = copy_chunk(r, header, body, size, kInstMin, avail);
    if (!block) return nullptr;
    // Gain and the sustain loop's play mode, begin and end marker.
    for (size_t at : {14, 16, 18, 20}) put16(block + at, get_be16(bytes(block + at)));
    return block;
}

// The marker walk stays inside the chunk as read: a count that promises more markers than the
// chunk holds is lowered to the markers actually there.
char *copy_markers(HeaderReader &r, const unsigned char *header, uint64_t body, uint32_t size) {
    size_t avail = 0;
    char *block = copy_chunk(r, header, body, size, kMarkMin, avail);
    if (!block) return nullptr;
    const size_t end = 8 + avail;
    const uint16_t count = avail >= 2 ? get_be16(bytes(block + 8)) : 0;
    size_t at = 10;
    uint16_t done = 0;
    while (done < count) {
        // id (2), position (4), then the name's count byte and characters, padded to even.
        if (at + 7 > end) break;
        const size_t namelen = static_cast<unsigned char>(block[at + 6]);
        size_t next = at + 6 + 1 + namelen;
        if ((1 + namelen) & 1) ++next;
        if (at + 6 + 1 + namelen > end) break;
        put16(block + at, get_be16(bytes(block + at)));
        put32(block + at + 2, get_be32(bytes(block + at + 2)));
        ++done;
        at = next;
    }
    if (done < count) error("sndfile_info: the marker chunk holds %d of its %d markers", done, count);
    put16(block + 8, done);
    return block;
}

void replace_block(char *&slot, char *block) {
    if (slot) sysmem_freeptr(slot);
    slot = block;
}

}  // namespace

bool read_aiff(HeaderReader &r, t_sndfile_info *info) {
    t_fourcc form = 0;
    uint64_t pos = 0;
    while (pos < r.size()) {
        unsigned char header[8];
        if (!r.read_exact(pos, header, 8)) break;
        const t_fourcc id = get_code(header);
        const uint32_t size = get_be32(header + 4);
        pos += 8;
        if (id == kForm) {
            unsigned char type[4];
            if (!r.read_exact(pos, type, 4)) return false;
            form = get_code(type);
            if (form != kAiff && form != kAifc) return false;
            pos += 4;
            continue;
        }
        if (id == kComm) {
            unsigned char comm[kCommRead] = {};
            r.read_at(pos, comm, std::min<size_t>(size, kCommRead));
            parse_comm(comm, form == kAifc || size > 18, info);
        } else if (id == kSsnd) {
            // The offset field says where in the chunk's data the first sample frame starts.
            unsigned char fields[8] = {};
            uint32_t offset = 0;
            if (size >= 8 && r.read_exact(pos, fields, 8)) offset = get_be32(fields);
            const uint32_t data = size >= 8 ? size - 8 : 0;
            offset = std::min(offset, data);
            info->datasize = data - offset;
            info->dataoffset = static_cast<uint32_t>(pos + 8 + offset);
        } else if (id == kMark) {
            replace_block(info->markers, copy_markers(r, header, pos, size));
        } else if (id == kInst) {
            replace_block(info->instrument, copy_instrument(r, header, pos, size));
        }
        pos += padded(size);
    }
    return true;
}

}  // namespace rux::snd
