// File names from path ids, in the least form the callers need until the path table exists:
// path id 0 takes the name as a full name.
#include "system/path.h"

#include <unistd.h>

#include <cstring>

extern "C" {

short path_topathname(short path, const char *file, char *name) {
    if (!file || !name || path != 0) return -1;
    size_t len = std::strlen(file);
    if (len == 0 || len >= RUX_PATH_MAX_CHARS) return -1;
    std::memcpy(name, file, len + 1);
    return 0;
}

short path_copytotempfile(short, const char *, short *, char *) { return -1; }

short path_deletefile(const char *name, short path) {
    char full[RUX_PATH_MAX_CHARS];
    if (path_topathname(path, name, full) != 0) return -1;
    return unlink(full) == 0 ? 0 : -1;
}

}
