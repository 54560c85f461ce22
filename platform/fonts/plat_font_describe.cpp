#include "plat_font_describe.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <mutex>
#include <new>
#include <sstream>
#include <string>
#include <unordered_map>

#include "plat_font_watch.h"
#include "../plat_file.h"

extern "C" FT_Error __real_FT_Done_Face(FT_Face face);

namespace plat {

namespace {

struct Description {
    long long size = 0, mtime = 0;
    long num_faces = 0, flags = 0;
    long ascender = 0, descender = 0, em = 0;
    std::string family, style;
};

// A face handed out from a description: the record FreeType's callers read, and its names.
struct DescribedFace {
    FT_FaceRec rec{};
    std::string family, style;
};

// Marks a described face: its client field (unused by FreeType's callers here) holds the face
// and this finalizer, which nothing calls (such a face never reaches FreeType).
void described_finalizer(void *) {}

thread_local bool t_describing = false;
thread_local bool t_learnt = false;

std::mutex g_lock;
bool g_loaded = false;
std::unordered_map<std::string, Description> g_cache;

std::string key_of(const char *path, long index) { return std::to_string(index) + '\t' + path; }

std::string cache_file() {
    const char *cache = std::getenv("XDG_CACHE_HOME");
    std::string folder;
    if (cache && *cache == '/') {
        folder = cache;
    } else {
        const char *home = std::getenv("HOME");
        if (!home || *home != '/') return {};
        folder = std::string(home) + "/.cache";
    }
    return folder + "/ruxrt/font-faces";
}

bool plain_text(const std::string &s) { return s.find_first_of("\t\n\r") == std::string::npos; }

// A whole decimal number that fits; false for anything else.
template <typename Number>
bool read_number(const std::string &text, Number *out) {
    if (text.empty()) return false;
    char *end = nullptr;
    errno = 0;
    const long long n = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != 0 || n < std::numeric_limits<Number>::min() || n > std::numeric_limits<Number>::max())
        return false;
    *out = static_cast<Number>(n);
    return true;
}

// One face a line: size, time, face count, flags, ascender, descender, em, family, style, index
// and path, separated by tabs. A line that does not read whole, or whose metrics no face could
// have, is left out. A cache that is no plain file (a pipe would keep start-up waiting) or is
// larger than any real one is not read: every face is opened and the cache written anew.
void load_locked() {
    g_loaded = true;
    const std::string file = cache_file();
    if (file.empty()) return;
    std::string text;
    if (file_read(file, kFontCacheLimit, text) != 0) return;
    std::istringstream in(text);
    text = std::string();
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string f[11];
        int n = 0;
        while (n < 11 && std::getline(fields, f[n], n < 10 ? '\t' : '\n')) ++n;
        if (n != 11 || f[10].empty() || f[10][0] != '/') continue;
        Description d;
        long index = -1;
        FT_Short ascender = 0, descender = 0;
        FT_UShort em = 0;
        const bool ok = read_number(f[0], &d.size) && read_number(f[1], &d.mtime) && read_number(f[2], &d.num_faces) &&
                        read_number(f[3], &d.flags) && read_number(f[4], &ascender) &&
                        read_number(f[5], &descender) && read_number(f[6], &em) && read_number(f[9], &index);
        if (!ok || index < 0 || d.num_faces <= 0) continue;
        d.ascender = ascender;
        d.descender = descender;
        d.em = em;
        d.family = f[7];
        d.style = f[8];
        g_cache[key_of(f[10].c_str(), index)] = std::move(d);
    }
}

// Written whole to a temporary file beside it, then renamed over it. Faces of files that are gone
// are left out, so that fonts installed for a while (or by a test) do not stay for ever.
void save_locked() {
    const std::string file = cache_file();
    if (file.empty()) return;
    for (auto it = g_cache.begin(); it != g_cache.end();) {
        struct stat st {};
        if (::stat(it->first.c_str() + it->first.find('\t') + 1, &st) != 0)
            it = g_cache.erase(it);
        else
            ++it;
    }
    const std::string folder = file.substr(0, file.rfind('/'));
    const std::string parent = folder.substr(0, folder.rfind('/'));
    ::mkdir(parent.c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
    const std::string temp = file + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(temp, std::ios::trunc);
        if (!out) return;
        for (const auto &[key, d] : g_cache) {
            const size_t tab = key.find('\t');
            out << d.size << '\t' << d.mtime << '\t' << d.num_faces << '\t' << d.flags << '\t' << d.ascender << '\t'
                << d.descender << '\t' << d.em << '\t' << d.family << '\t' << d.style << '\t' << key.substr(0, tab)
                << '\t' << key.substr(tab + 1) << '\n';
        }
        if (!out.flush()) {
            out.close();
            ::unlink(temp.c_str());
            return;
        }
    }
    if (::rename(temp.c_str(), file.c_str()) != 0) ::unlink(temp.c_str());
}

void stamp_of(const struct stat &st, long long *size, long long *mtime) {
    *size = static_cast<long long>(st.st_size);
    *mtime = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

// How many faces the file says it holds: a collection's count from its header, else 1; 0 when it
// cannot be read.
long faces_in_file(const char *path) {
    unsigned char header[12];
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    const ssize_t n = ::read(fd, header, sizeof header);
    ::close(fd);
    if (n != static_cast<ssize_t>(sizeof header)) return 0;
    if (std::memcmp(header, "ttcf", 4) != 0) return 1;
    return static_cast<long>((static_cast<unsigned long>(header[8]) << 24) | (header[9] << 16) | (header[10] << 8) |
                             header[11]);
}

FT_Face described_face(const Description &d) {
    auto *f = new (std::nothrow) DescribedFace;
    if (!f) return nullptr;
    f->family = d.family;
    f->style = d.style;
    f->rec.family_name = f->family.empty() ? nullptr : &f->family[0];
    f->rec.style_name = f->style.empty() ? nullptr : &f->style[0];
    f->rec.num_faces = d.num_faces;
    f->rec.face_flags = d.flags;
    f->rec.ascender = static_cast<FT_Short>(d.ascender);
    f->rec.descender = static_cast<FT_Short>(d.descender);
    f->rec.units_per_EM = static_cast<FT_UShort>(d.em);
    f->rec.generic.data = f;
    f->rec.generic.finalizer = described_finalizer;
    return &f->rec;
}

}  // namespace

void font_describe_only(bool on) {
    if (!on && t_describing && t_learnt) {
        std::lock_guard<std::mutex> guard(g_lock);
        save_locked();
    }
    t_describing = on;
    t_learnt = false;
}

void font_descriptions_forget() {
    std::lock_guard<std::mutex> guard(g_lock);
    g_cache.clear();
    g_loaded = false;
}

// Answers a describing thread from the cache; otherwise opens the face, and a describing thread
// keeps what it said. False when the caller must open the face itself.
bool font_describe(const char *path, long index, FT_Face *face) {
    if (!t_describing || !path || !face || index < 0) return false;
    struct stat st {};
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    long long size = 0, mtime = 0;
    stamp_of(st, &size, &mtime);
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_loaded) load_locked();
    auto it = g_cache.find(key_of(path, index));
    if (it == g_cache.end() || it->second.size != size || it->second.mtime != mtime) return false;
    // The listing tries every face the first one counts: a count the file itself does not give
    // (a damaged cache) would have it open faces for ever.
    if (it->second.num_faces != 1 && it->second.num_faces != faces_in_file(path)) return false;
    *face = described_face(it->second);
    return *face != nullptr;
}

void font_learn(const char *path, long index, FT_Face face, const struct stat &opened) {
    if (!t_describing || !face || !path || index < 0) return;
    Description d;
    stamp_of(opened, &d.size, &d.mtime);
    d.num_faces = face->num_faces;
    d.flags = face->face_flags & ~static_cast<long>(FT_FACE_FLAG_EXTERNAL_STREAM);
    d.ascender = face->ascender;
    d.descender = face->descender;
    d.em = face->units_per_EM;
    d.family = face->family_name ? face->family_name : "";
    d.style = face->style_name ? face->style_name : "";
    if (!plain_text(d.family) || !plain_text(d.style) || !plain_text(path) || d.num_faces <= 0) return;
    std::lock_guard<std::mutex> guard(g_lock);
    g_cache[key_of(path, index)] = std::move(d);
    t_learnt = true;
}

}  // namespace plat

extern "C" FT_Error __wrap_FT_Done_Face(FT_Face face) {
    if (face && face->generic.finalizer == plat::described_finalizer) {
        delete static_cast<plat::DescribedFace *>(face->generic.data);
        return 0;
    }
    plat::font_watch_closed(face);
    return __real_FT_Done_Face(face);
}
