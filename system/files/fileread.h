// Opening named files for reading. A reader of a named file never waits on it and never reads
// without end: only plain files are opened (a named pipe would wait for a writer, a device such
// as /dev/zero reads for ever), without blocking, and only when they are no larger than any real
// file of the kind the reader expects. A refusal is told on the console, naming the file.
// Writers that put a new file in the place of an old one have the same check the other way: they
// replace plain files only, never a pipe or a device that a rename would swap for a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rux_sysfile.h"
#include "platform/plat_file.h"

namespace rux {

// A kind of file a reader opens: what the console calls it and the largest one read.
struct FileKind {
    const char *what;
    uint64_t limit;  // bytes; 0: any size
};

// Patchers, presets, settings and the other documents read whole into memory.
extern const FileKind kDocumentFile;
// Texts shown or edited in a text window.
extern const FileKind kTextFile;
// Pictures: images of pixels.
extern const FileKind kPictureFile;
// Vector pictures, which are laid out whole each time they load.
extern const FileKind kVectorPictureFile;
// Shader descriptions and the program texts they name.
extern const FileKind kShaderFile;
// Movies, sounds and other media that their readers take in pieces: any size.
extern const FileKind kMediaFile;

// Why the file seen by `st` may not be read as that kind, or empty when it may.
std::string file_refusal(const std::string &fullname, const plat::FileStat &st, const FileKind &kind);

// Opens a file by its native full name for reading (close-on-exec, blocking reads). A file
// that is missing answers -1 with `err` set and nothing said; one that is no plain file or too
// large answers -1, having said why on the console.
int file_openforreading(const std::string &fullname, const FileKind &kind, int &err);

// The same through the path system: the file `name` in folder `path`, an entry of a collective
// included (its length is checked). Null when it cannot be opened, with `err` (when given) set
// to the platform's error or -1; a refusal is told.
t_sysfile *file_openforreading(const char *name, short path, const FileKind &kind, int *err = nullptr);

// Reads a whole file of that kind by its native full name into `out`; false when it cannot be
// opened (a refusal told) or read, or when a quit request stopped the reading.
bool file_readwhole(const std::string &fullname, const FileKind &kind, std::vector<char> &out);

// For a reader that opens the file itself (a movie's decoder): true when a file of that native
// name may be read, a missing one included (its reader says so); false, told, when it may not.
bool file_mayread(const std::string &fullname, const FileKind &kind);

// For a writer that puts a new file in the place of the one of that native full name (written
// to a temporary file and renamed over it): follows a symbolic link, so that `fullname` becomes
// the file the link names and the link keeps pointing at the saved file (a link that leads
// nowhere gets the file it names made) as far as the system follows links in one name, and
// refuses a link that leads round in a loop or through more links than that, and a target that
// exists and is no plain file (a folder, a pipe, a device, a socket), which the rename would
// replace. 0 when it may be written; else ELOOP, EISDIR or ENODEV, having said why on the console.
int file_writetarget(std::string &fullname);

}  // namespace rux
