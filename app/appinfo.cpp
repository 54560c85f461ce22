// The running program's file and names. The application name is a build-time constant; the
// suffixes are the first ones registered for applications ('APPL': ".exe", which programs here
// do not carry) and for collectives ('vq@c': ".vqf").
#include "app/appinfo.h"

#include <strings.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/plat_file.h"
#include "system/fileformat.h"
#include "system/sysinfo_appname.h"

namespace {

const char kAppName[] = "Rux";
// The first suffix registered for the type, or "".
std::string first_suffix(t_fourcc type) {
    std::vector<t_fileformat *> formats = rux::fileformat_fortype(type, false);
    return formats.empty() ? std::string() : std::string(formats.front()->suffix->name);
}
// The buffers that callers of collective_getappname pass hold this much.
const size_t kBufferSize = 512;

}  // namespace

extern "C" {

const char *main_get_appfilename(void) {
    static std::once_flag once;
    static std::string name;
    std::call_once(once, [] { name = plat::executable_path(); });
    return name.empty() ? nullptr : name.c_str();
}

const char *main_get_appname(void) { return kAppName; }

void collective_getappname(char *buffer) {
    if (!buffer) return;
    std::string name = rux::sysinfo_exefilename();
    std::string app = first_suffix(FOURCC('A', 'P', 'P', 'L'));
    size_t slen = app.size();
    if (slen && name.size() > slen && strcasecmp(name.c_str() + name.size() - slen, app.c_str()) == 0)
        name.resize(name.size() - slen);
    name += first_suffix(FOURCC('v', 'q', '@', 'c'));
    size_t n = name.size() < kBufferSize - 1 ? name.size() : kBufferSize - 1;
    std::memcpy(buffer, name.data(), n);
    buffer[n] = 0;
}

}
