// Content sniffers: recognise a file's type by its first bytes when its name does not tell.
#include <algorithm>
#include <cstring>
#include <vector>

#include "rux_linklist.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_sysfile.h"
#include "rux_sysmem.h"
#include "fileformat.h"
#include "platform/plat_file.h"

namespace {

t_linklist *g_sniffers = nullptr;  // t_fileformat_sniffer records in registration order

// Every available byte is printable or white space (as the C library's isprint and isspace
// answer in the "C" locale).
long sniff_text(t_sysfile *, const unsigned char *bytes, long, long available, long, void *) {
    for (long i = 0; i < available; ++i) {
        unsigned char c = bytes[i];
        bool print = c >= 0x20 && c <= 0x7e;
        bool space = c == ' ' || (c >= '\t' && c <= '\r');
        if (!print && !space) return 0;
    }
    return 1;
}

// Old binary patchers start with the format's version, 2 or 3, as a 16-bit number.
long sniff_binbuf(t_sysfile *, const unsigned char *bytes, long, long available, long, void *) {
    return available >= 2 && (bytes[0] == 2 || bytes[0] == 3) && bytes[1] == 0;
}

// Compares each available byte with the pattern (-1 matches any byte); a file shorter than
// the pattern is compared over its own length.
long sniff_pattern(t_sysfile *, const unsigned char *bytes, long, long available, long, void *data) {
    const int16_t *pattern = static_cast<const int16_t *>(data);
    for (long i = 0; i < available; ++i)
        if (pattern[i] != -1 && pattern[i] != bytes[i]) return 0;
    return 1;
}

const int16_t kCollective[] = {'v', 'q', '@', 'c'};
const int16_t kAiff[] = {'F', 'O', 'R', 'M', -1, -1, -1, -1, 'A', 'I', 'F'};
const int16_t kNext[] = {'.', 's', 'n', 'd'};
const int16_t kWave[] = {'R', 'I', 'F', 'F', -1, -1, -1, -1, 'W', 'A', 'V', 'E'};
const int16_t kMidi[] = {'M', 'T', 'h', 'd'};
const int16_t kGif[] = {'G', 'I', 'F'};
// The JPEG start-of-image marker followed by a marker segment (JFIF, Exif and the others).
const int16_t kJpeg[] = {0xff, 0xd8, 0xff, -1, -1, -1, -1, -1, -1, -1};
const int16_t kMovie[] = {-1, -1, -1, -1, 'm', 'o', 'o', 'v'};

template <size_t N>
void install_pattern(t_fourcc type, const int16_t (&pattern)[N]) {
    fileformat_installsniffer(type, sniff_pattern, static_cast<long>(N), const_cast<int16_t *>(pattern));
}

std::vector<t_fileformat_sniffer *> snapshot() {
    std::vector<t_fileformat_sniffer *> out;
    long n = linklist_getsize(g_sniffers);
    if (n <= 0) return out;
    out.resize(static_cast<size_t>(n));
    long got = linklist_makearray(g_sniffers, reinterpret_cast<void **>(out.data()), n);
    out.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return out;
}

// The state of one sniff: the file is opened when a sniffer first needs it, and its leading
// bytes are read as far as the sniffers ask.
class SniffState {
public:
    SniffState(const char *name, short path) : name_(name), path_(path) {}
    ~SniffState() {
        if (file_) sysfile_close(file_);
    }
    SniffState(const SniffState &) = delete;
    SniffState &operator=(const SniffState &) = delete;

    // Runs the sniffer; false with `failed` set when the file cannot be opened.
    bool test(const t_fileformat_sniffer *s, bool &failed) {
        if (!opened_) {
            opened_ = true;
            // Only a plain file is opened: a named pipe would wait for a writer for ever, a
            // device could answer without end.
            char full[MAX_PATH_CHARS];
            bool plain = true;
            if (path_topathname(path_, name_, full) == 0) {
                const plat::FileStat st = plat::file_stat(full);
                plain = !st.exists || st.regular;
            }
            if (!plain || path_opensysfile(name_, path_, &file_, PATH_READ_PERM) != 0 || !file_) {
                file_ = nullptr;
                failed_ = true;
            } else {
                t_ptr_size size = 0;
                sysfile_geteof(file_, &size);
                size_ = size;
            }
        }
        if (failed_) {
            failed = true;
            return false;
        }
        long want = std::min<long>(s->bytes, FILEFORMAT_SNIFF_MAXBYTES);
        if (want > count_ && static_cast<t_ptr_size>(count_) < size_) {
            // Read the missing bytes after those already read.
            t_ptr_size n = static_cast<t_ptr_size>(want - count_);
            sysfile_read(file_, &n, buffer_ + count_);
            count_ += static_cast<long>(n);
        }
        long available = std::min(count_, static_cast<long>(s->bytes));
        return s->test(file_, buffer_, 0, available, static_cast<long>(size_), s->data) != 0;
    }

private:
    const char *name_;
    short path_;
    bool opened_ = false;
    bool failed_ = false;
    t_sysfile *file_ = nullptr;
    t_ptr_size size_ = 0;
    unsigned char buffer_[FILEFORMAT_SNIFF_MAXBYTES] = {};
    long count_ = 0;
};

}  // namespace

namespace rux {

std::vector<t_fileformat_sniffer *> fileformat_sniffers() { return snapshot(); }

void fileformat_removesniffer(t_fourcc type, t_fileformat_sniffproc test) {
    for (t_fileformat_sniffer *s : snapshot())
        if (s->type == type && s->test == test) {
            linklist_chuckobject(g_sniffers, s);
            freebytes(s, sizeof(t_fileformat_sniffer));
        }
}

void fileformat_installbuiltinsniffers() {
    fileformat_installsniffer(FOURCC('T', 'E', 'X', 'T'), sniff_text, 16, nullptr);
    fileformat_installsniffer(FOURCC('r', 'u', 'x', 'b'), sniff_binbuf, 16, nullptr);
    install_pattern(FOURCC('v', 'q', '@', 'c'), kCollective);
    install_pattern(FOURCC('A', 'I', 'F', 'F'), kAiff);
    install_pattern(FOURCC('N', 'x', 'T', 'S'), kNext);
    install_pattern(FOURCC('W', 'A', 'V', 'E'), kWave);
    install_pattern(FOURCC('M', 'i', 'd', 'i'), kMidi);
    install_pattern(FOURCC('G', 'I', 'F', 'f'), kGif);
    install_pattern(FOURCC('J', 'P', 'E', 'G'), kJpeg);
    install_pattern(FOURCC('M', 'o', 'o', 'V'), kMovie);
}

}  // namespace rux

extern "C" {

RUX_API void fileformat_installsniffer(t_fourcc type, t_fileformat_sniffproc test, long bytes, void *data) {
    if (!test || bytes < 0 || bytes > FILEFORMAT_SNIFF_MAXBYTES) {
        error("fileformat_installsniffer: a sniffer needs a test and at most %d bytes", FILEFORMAT_SNIFF_MAXBYTES);
        return;
    }
    if (!g_sniffers) {
        // Make the list first, so that the start-up's own installs come back here and land in
        // it before this one.
        g_sniffers = linklist_new();
        if (!g_sniffers) return;
        linklist_flags(g_sniffers, ITEM_FLAG_DATA);
        fileformat_init();
    }
    for (t_fileformat_sniffer *s : snapshot())
        if (s->type == type) return;  // a type keeps its first sniffer
    auto *s = reinterpret_cast<t_fileformat_sniffer *>(getbytes(sizeof(t_fileformat_sniffer)));
    if (!s) return;
    s->type = type;
    s->bytes = static_cast<int32_t>(bytes);
    s->test = test;
    s->data = data;
    linklist_append(g_sniffers, s);
}

RUX_API long fileformat_sniff(const char *name, short path, t_fourcc *type, t_fourcc *types, long numtypes) {
    if (!name || !type) return 0;
    std::vector<t_fileformat_sniffer *> sniffers = snapshot();
    SniffState state(name, path);
    bool failed = false;
    long rounds = numtypes > 0 && types ? numtypes : 1;
    for (long i = 0; i < rounds && !failed; ++i)
        for (t_fileformat_sniffer *s : sniffers) {
            if (numtypes > 0 && types && s->type != types[i]) continue;
            if (state.test(s, failed)) {
                *type = s->type;
                return 1;
            }
            if (failed) break;
        }
    return 0;
}

}  // extern "C"
