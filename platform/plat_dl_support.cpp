#include "platform/plat_dl_support.h"

#include <sys/stat.h>

#include "platform/plat_dl.h"

namespace plat {

namespace {

// The name of the missing library in the dynamic linker's message ("libx.so: cannot open shared
// object file: ..."); empty when the message is of another kind or names a path.
std::string missing_library(const std::string &why) {
    const std::string marker = ": cannot open shared object file";
    const size_t end = why.find(marker);
    if (end == std::string::npos || end == 0) return {};
    std::string name = why.substr(0, end);
    return name.find('/') == std::string::npos ? name : std::string();
}

bool is_file(const std::string &path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

void *dl_open_supported(const std::string &fullname, const std::string &supportfolder, std::string *why,
                        bool resident) {
    std::string reason;
    // Each round can bring in one more library; a plug-in needs only a few.
    for (int round = 0; round < 8; ++round) {
        if (void *h = dl_open(fullname, &reason, resident)) return h;
        const std::string name = missing_library(reason);
        const std::string candidate = supportfolder + "/" + name;
        if (name.empty() || supportfolder.empty() || !is_file(candidate)) break;
        // Kept open for the life of the process: the plug-ins that need it stay bound to it.
        if (!dl_open(candidate, &reason)) break;
    }
    if (why) *why = reason;
    return nullptr;
}

}  // namespace plat
