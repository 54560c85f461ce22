// sndfile_info: opens a sound file, chooses the header reader by the file's type and fills the
// info record.
#include <cstdint>
#include <cstring>

#include "rux_path.h"
#include "rux_sndfile.h"
#include "rux_sysmem.h"
#include "system/dialogs/filedialog_least.h"
#include "sndfile_read.h"

namespace {

using namespace rux::snd;

using Reader = bool (*)(HeaderReader &, t_sndfile_info *);

// A null answer makes sndfile_info fail before it opens the file.
Reader reader_for(t_fourcc type) {
    switch (type) {
    case FOURCC('.', 'W', 'A', 'V'):
    case FOURCC('W', 'A', 'V', 'E'):
        return read_wave;
    case FOURCC('A', 'I', 'F', 'C'):
    case FOURCC('A', 'I', 'F', 'F'):
        return read_aiff;
    case FOURCC('N', 'x', 'T', 'S'):
    case FOURCC('U', 'L', 'A', 'W'):
        return read_snd;
    default:
        return nullptr;
    }
}

// The pointers are nulled so that a failed call leaves no dangling blocks in the caller's record.
void free_blocks(t_sndfile_info *info) {
    if (info->instrument) sysmem_freeptr(info->instrument);
    if (info->markers) sysmem_freeptr(info->markers);
    info->instrument = nullptr;
    info->markers = nullptr;
}

}  // namespace

extern "C" RUX_API short sndfile_info(const char *name, short path, t_fourcc type, t_sndfile_info *info) {
    if (!name || !info) return -1;
    // The readers fill only what they find, so a file without a format chunk keeps channels at 0
    // and fails the check below. replace_block and free_blocks also rely on the block pointers
    // starting null.
    std::memset(info, 0, sizeof *info);
    if (!type) {
        if (short err = fileformat_typeinpath(path, name, &type)) return err;
    }
    Reader reader = reader_for(type);
    if (!reader) return -1;
    t_sysfile *file = nullptr;
    if (short err = path_opensysfile(name, path, &file, PATH_READ_PERM)) return err;
    HeaderReader r(file);
    info->filetype = type;
    const bool understood = reader(r, info);
    sysfile_close(file);

    // The product is taken in 64 bits because a .snd header can give a channel count near 2^31.
    // Ruling out zero here also protects the division below.
    const int64_t framesize = int64_t(info->samplesize) * int64_t(info->channels);
    if (!understood || info->samplesize <= 0 || info->channels <= 0 || framesize > INT32_MAX) {
        free_blocks(info);
        return -1;
    }
    info->framesize = static_cast<int32_t>(framesize);
    // Only whole frames count: 1003 bytes of 4-byte frames give 250.
    info->frames = static_cast<uint32_t>(info->datasize / static_cast<uint64_t>(framesize));
    std::strncpy(info->name, name, sizeof info->name - 1);
    // strncpy writes no terminator when the name fills the field.
    info->name[sizeof info->name - 1] = 0;
    return 0;
}
