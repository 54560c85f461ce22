// Font files are read with pread instead of through FreeType's mapping of the whole file. The
// toolkit opens every installed face to list them (and our line-height reader does so again)
// on threads that run while start-up does; a mapping taken and dropped for each face locks the
// program's address space and makes every processor running one of its threads flush its
// translations, which cost the main thread more than the reading itself. The program is linked
// with every call of FT_New_Face sent here (--wrap), so the toolkit's own calls come too.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "plat_font_describe.h"
#include "plat_font_watch.h"

namespace {

// A stream over one open file; the face owns it and closes it with the face.
struct FileStream {
    FT_StreamRec rec{};
    int fd = -1;
};

unsigned long read_at(FT_Stream stream, unsigned long offset, unsigned char *buffer, unsigned long count) {
    const int fd = static_cast<int>(stream->descriptor.value);
    if (count == 0) return offset <= stream->size ? 0 : 1;  // a seek: nonzero when out of the file
    unsigned long done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<unsigned long>(n);
    }
    return done;
}

void close_stream(FT_Stream stream) {
    auto *s = reinterpret_cast<FileStream *>(stream);
    ::close(s->fd);
    delete s;
}

thread_local bool t_watching = false;
thread_local FT_Face t_watched = nullptr;

void watch_opened(FT_Face face) {
    if (t_watching) t_watched = face;
}

}  // namespace

namespace plat {

FontOpenWatch::FontOpenWatch() : outer_(!t_watching) {
    if (outer_) {
        t_watching = true;
        t_watched = nullptr;
    }
}

FontOpenWatch::~FontOpenWatch() {
    if (outer_) {
        t_watching = false;
        t_watched = nullptr;
    }
}

FT_Face FontOpenWatch::face() const { return t_watched; }

void font_watch_closed(FT_Face face) {
    if (t_watching && face == t_watched) t_watched = nullptr;
}

}  // namespace plat

extern "C" FT_Error __wrap_FT_New_Face(FT_Library library, const char *path, FT_Long index, FT_Face *face) {
    if (!path) return FT_Err_Invalid_Argument;
    if (plat::font_describe(path, index, face)) return 0;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return FT_Err_Cannot_Open_Resource;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return FT_Err_Cannot_Open_Resource;
    }
    auto *s = new (std::nothrow) FileStream;
    if (!s) {
        ::close(fd);
        return FT_Err_Out_Of_Memory;
    }
    s->fd = fd;
    s->rec.size = static_cast<unsigned long>(st.st_size);
    s->rec.descriptor.value = fd;
    s->rec.read = read_at;
    s->rec.close = close_stream;
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = &s->rec;
    // FreeType closes the stream itself when the opening fails, and with the face otherwise.
    const FT_Error error = FT_Open_Face(library, &args, index, face);
    if (error == 0) {
        plat::font_learn(path, index, *face, st);
        watch_opened(*face);
    }
    return error;
}
