// A file written in place of another: written to a temporary file beside the target, which takes
// the target's place only when everything was written, so a failed write keeps the old file and
// leaves no partial one.
#pragma once

#include <string>

#include "rux_fileformat.h"
#include "rux_path.h"
#include "rux_sysfile.h"

namespace pxm {

class ReplaceFile {
public:
    ReplaceFile() = default;
    ~ReplaceFile();
    ReplaceFile(const ReplaceFile &) = delete;
    ReplaceFile &operator=(const ReplaceFile &) = delete;

    // Creates the temporary file for the target `name` in the folder `path` (a symbolic link
    // followed to the file it names): false when it cannot be made, or when the target is a
    // folder, a pipe or a device, which is never replaced (told on the console).
    bool open(const char *name, short path);
    // The same for the target of that native full name (which starts with "/").
    bool open_at(const char *fullname);
    t_sysfile *file() const { return file_; }
    // Closes the temporary file and renames it over the target: false (and the temporary file
    // removed) when either fails.
    bool commit();
    // Closes and removes the temporary file.
    void discard();
    // The system's error number of the last open or commit that failed; 0 when the target was
    // refused (told already) or no reason is known.
    int error() const { return error_; }

private:
    t_sysfile *file_ = nullptr;
    std::string temp_, target_;
    int error_ = 0;
};

}  // namespace pxm
