// Saving a file without risking the old one: the new contents go to a temporary file beside
// the target, which replaces the target only when everything was written.
#pragma once

#include <string>

#include "rux_sysfile.h"

namespace rux {

class SafeSave {
public:
    SafeSave() = default;
    ~SafeSave();
    SafeSave(const SafeSave &) = delete;
    SafeSave &operator=(const SafeSave &) = delete;

    // Finds the target as a file is created there (a full name, or a name in the folder
    // `path`; a symbolic link followed to the file it names) and creates the temporary file
    // beside it. 0, or the platform's error number: EISDIR or ENODEV, told on the console, when
    // the target is a folder, a pipe or a device, which is never replaced.
    int open(const char *name, short path);
    // The temporary file; it stays this object's unless released.
    t_sysfile *file() const { return file_; }
    // Hands the temporary file to the caller, who closes it before commit().
    t_sysfile *release();
    // Closes the file (when still held) and puts the temporary file in the target's place, with
    // the permissions (and owner and group, where this user may give them) of the file it
    // replaces. 0, or the platform's error number (the target is then as it was).
    int commit();
    // The target's full name, once open() succeeded.
    const std::string &target() const { return target_; }

private:
    void discard();

    t_sysfile *file_ = nullptr;
    std::string target_;
    std::string temp_;
    bool committed_ = false;
};

}  // namespace rux
