// The running program's file and names. The application name is a build-time constant; the
// suffixes are those registered for applications (".exe", which programs here do not carry)
// and for collectives (".vqf").
#include "app/appinfo.h"

#include <strings.h>

#include <cstring>
#include <mutex>
#include <string>

#include "platform/plat_file.h"
#include "system/sysinfo_appname.h"

namespace {

const char kAppName[] = "Rux";
const char kAppSuffix[] = ".exe";
const char kCollectiveSuffix[] = ".vqf";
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
    size_t slen = std::strlen(kAppSuffix);
    if (name.size() > slen && strcasecmp(name.c_str() + name.size() - slen, kAppSuffix) == 0)
        name.resize(name.size() - slen);
    name += kCollectiveSuffix;
    size_t n = name.size() < kBufferSize - 1 ? name.size() : kBufferSize - 1;
    std::memcpy(buffer, name.data(), n);
    buffer[n] = 0;
}

}
