// "makeamp": the device file of a patcher, a 20-byte header ('ampf', 4, the device kind, 'ptch',
// the patcher's length; integers little-endian) followed by the patcher file unchanged, written
// beside it under its name with the suffix ".amp".
#include "rux_control_makeamp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "rux_atom.h"
#include "rux_dialog.h"
#include "rux_locatefile.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_control_methods.h"
#include "system/files/fileread.h"
#include "system/paths/toolfile_save.h"

namespace rux {

namespace {

// Makes a device file in two stages. The message handler reads an optional kind and file name,
// locates the patcher or asks for it in a dialog, and resolves a native full path. makeamp_write
// then reads the patcher into one buffer behind room left for the header, fills in that header,
// and saves the buffer in a single write. Errors in the second stage are posted there, so the
// handler ignores its result.
constexpr t_fourcc kPatcherTypes[] = {FOURCC('J', 'S', 'O', 'N'), FOURCC('r', 'u', 'x', 'b'), FOURCC('T', 'E', 'X', 'T')};

// Shifting makes the bytes independent of the machine's own order: 0x01020304 is stored as 04 03
// 02 01.
void put32(unsigned char *p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// A four-character code as its characters in reading order.
void putcode(unsigned char *p, t_fourcc code) {
    // The top byte goes first, the reverse of put32: the shifts run 24, 16, 8, 0.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(code >> (24 - 8 * i));
}

// The kind a word names: 0 for a word that names none.
t_fourcc kind_of(t_symbol *word) {
    // A missing or empty word means audio. Only a non-empty unknown word gives 0, on which the
    // caller keeps its default and does not consume the word.
    if (!word || !word->name[0]) return kAmpAudio;
    const char *w = word->name;
    if (!std::strcmp(w, "audio") || !std::strcmp(w, "a")) return kAmpAudio;
    if (!std::strcmp(w, "midi") || !std::strcmp(w, "m")) return kAmpMidi;
    if (!std::strcmp(w, "instrument") || !std::strcmp(w, "i")) return kAmpInstrument;
    return 0;
}

// Reads the whole file into `out` after `offset` bytes of room.
int read_whole(int fd, size_t length, size_t offset, std::vector<unsigned char> &out) {
    // The first `offset` bytes are zero after this and stay so until the caller writes the header
    // over them.
    out.resize(offset + length);
    size_t done = 0;
    // One read may deliver less than asked for, so reading goes on from `done` until the whole
    // length is in; an interrupted call is simply repeated.
    while (done < length) {
        const ssize_t n = ::read(fd, out.data() + offset + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;  // it shrank while read
        done += static_cast<size_t>(n);
    }
    return 0;
}

}  // namespace

std::string makeamp_outputname(const std::string &name) {
    const size_t slash = name.find_last_of('/');
    const size_t dot = name.find_last_of('.');
    // A full stop before the last slash belongs to a folder: "/a.b/song" becomes "/a.b/song.amp",
    // while "/a.b/song.txt" loses its suffix and gives the same name.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name + ".amp";
    return name.substr(0, dot) + ".amp";
}

int makeamp_write(const std::string &source, t_fourcc kind, std::string *written) {
    const std::string target = makeamp_outputname(source);
    // This happens when the source already ends in ".amp"; going on would put the device file in
    // place of the patcher.
    if (target == source) {
        error("makeamp: %s would replace itself", source.c_str());
        return EINVAL;
    }
    // Its own size limit follows: the header's length is 32 bits.
    static const FileKind kAmpSource{"application source", 0};
    int openerr = 0;
    const int fd = file_openforreading(source, kAmpSource, openerr);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        // The error is taken before the close, which may change errno.
        const int err = fd < 0 ? openerr : errno;
        if (fd >= 0) ::close(fd);
        error("makeamp: could not read %s", source.c_str());
        return err;
    }
    // Checked before the buffer is allocated, and it keeps the later cast to 32 bits exact. The
    // unsigned cast also turns a negative size into a huge one, which is refused.
    if (static_cast<uint64_t>(st.st_size) > kMostAmpSource) {
        ::close(fd);
        error("makeamp: %s is too large", source.c_str());
        return EFBIG;
    }
    std::vector<unsigned char> block;
    const int readerr = read_whole(fd, static_cast<size_t>(st.st_size), kAmpHeaderBytes, block);
    ::close(fd);
    if (readerr) {
        error("makeamp: could not read %s", source.c_str());
        return readerr;
    }
    unsigned char *h = block.data();
    putcode(h, FOURCC('a', 'm', 'p', 'f'));
    put32(h + 4, 4);
    putcode(h + 8, kind);
    putcode(h + 12, FOURCC('p', 't', 'c', 'h'));
    put32(h + 16, static_cast<uint32_t>(st.st_size));
    SafeSave out;
    int err = out.open(target.c_str(), 0);
    t_ptr_size count = block.size();
    if (!err && sysfile_write(out.file(), &count, block.data()) != RUX_ERR_NONE) err = EIO;
    // Committed only after a successful write; once err is set the remaining steps are skipped, so
    // the first error is the one returned.
    if (!err) err = out.commit();
    if (err) {
        object_error(nullptr, "Could not open %s for writing", target.c_str());
        return err;
    }
    if (written) *written = target;
    return 0;
}

namespace ctl {

void *makeamp(t_object *, t_symbol *, long ac, t_atom *av) {
    // A null argument vector counts as no arguments, which leads to the dialog.
    if (!av) ac = 0;
    t_fourcc kind = kAmpAudio;
    long i = 0;
    if (ac > 0 && av[0].a_type == A_SYM) {
        if (const t_fourcc named = kind_of(av[0].a_w.w_sym)) {
            kind = named;
            i = 1;
        }
    }
    char name[MAX_PATH_CHARS] = "";
    short path = 0;
    t_fourcc type = 0;
    t_symbol *file = ac >= 2 && i < ac && av[i].a_type == A_SYM ? av[i].a_w.w_sym : nullptr;
    if (file && file->name[0]) {
        // strcpy has no bound of its own. A name of exactly the buffer's size is refused too, as
        // its terminating zero needs a byte.
        if (std::strlen(file->name) >= sizeof(name)) {
            error("makeamp: %s: file not found", file->name);
            return nullptr;
        }
        std::strcpy(name, file->name);
        if (locatefile_extended(name, &path, &type, kPatcherTypes, 3) != 0) {
            error("makeamp: %s: file not found", file->name);
            return nullptr;
        }
    } else if (open_dialog(name, &path, &type, const_cast<t_fourcc *>(kPatcherTypes), 3) != 0) {
        return nullptr;
    }
    char full[MAX_PATH_CHARS];
    // A file inside a collective has no folder to write beside it.
    if (path > 0 || path_topathname(path, name, full) != 0) {
        error("makeamp: %s: no folder to write the device file in", name);
        return nullptr;
    }
    char native[MAX_PATH_CHARS];
    // If the conversion fails the unconverted name is used; both buffers have the same size, so
    // the copy fits.
    if (path_nameconform(full, native, PATH_STYLE_NATIVE, PATH_TYPE_ABSOLUTE) != 0) std::strcpy(native, full);
    makeamp_write(native, kind, nullptr);
    return nullptr;
}

}  // namespace ctl
}  // namespace rux
