// The temporary file of a writer that replaces a file, for writers outside the runtime: made
// beside its target and put in its place the way the runtime's own writers do it.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "rux_path.h"
#include "platform/plat_file_beside.h"
#include "sysfile.h"

extern "C" {

RUX_API short path_createbeside(const char *target, char *temp, long size, t_sysfile **file) {
    if (file) *file = nullptr;
    if (!target || !*target || !temp || size <= 0 || !file) return EINVAL;
    std::string made;
    int err = 0;
    const int fd = plat::file_create_beside(target, made, err);
    if (fd < 0) return static_cast<short>(err);
    if (made.size() >= static_cast<size_t>(size) || !(*file = rux::sysfile_fromfd(fd))) {
        ::close(fd);
        ::unlink(made.c_str());
        return made.size() >= static_cast<size_t>(size) ? ENAMETOOLONG : ENOMEM;
    }
    std::memcpy(temp, made.c_str(), made.size() + 1);
    return 0;
}

RUX_API short path_replacewith(const char *temp, const char *target) {
    if (!temp || !*temp || !target || !*target) return EINVAL;
    return static_cast<short>(plat::file_put_in_place(temp, target));
}

}  // extern "C"
