// The running program's file and names. The application name is a build-time constant; the
// suffixes are the first ones registered for applications ('APPL': ".exe", which programs here
// do not carry) and for collectives ('vq@c': ".vqf").
#include "app/appinfo.h"

#include <dlfcn.h>
#include <strings.h>

#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/plat_file.h"
#include "system/files/fileformat.h"
#include "system/info/sysinfo_appname.h"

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

RUX_API const char *main_get_appfilename(void) {
    static std::once_flag once;
    static std::string name;
    std::call_once(once, [] { name = plat::executable_path(); });
    return name.empty() ? nullptr : name.c_str();
}

RUX_API const char *main_get_appname(void) { return kAppName; }

// The program's arguments as one line: words joined by blanks, a word holding blanks quoted.
RUX_API const char *main_get_commandline(void) {
    static std::once_flag once;
    static std::string line;
    std::call_once(once, [] {
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        std::stringstream raw;
        raw << in.rdbuf();
        std::string all = raw.str(), word;
        std::istringstream words(all);
        while (std::getline(words, word, '\0')) {
            if (!line.empty()) line += ' ';
            line += word.find(' ') == std::string::npos ? word : '"' + word + '"';
        }
    });
    return line.empty() ? nullptr : line.c_str();
}

// The program's folder holds the plug-in folders; "support" beside the program holds the
// libraries that plug-ins load by full name.
RUX_API const char *main_get_supportfolder(void) {
    static std::once_flag once;
    static std::string folder;
    std::call_once(once, [] {
        std::string program = plat::executable_path();
        size_t slash = program.rfind('/');
        if (slash != std::string::npos) folder = program.substr(0, slash) + "/support";
    });
    return folder.empty() ? nullptr : folder.c_str();
}

RUX_API void *main_get_instance(void) {
    static void *self = dlopen(nullptr, RTLD_NOW | RTLD_NOLOAD);
    return self;
}

// No document window has a native window of its own yet.
RUX_API void *main_get_frame(void) { return nullptr; }
RUX_API void *main_get_client(void) { return main_get_frame(); }

RUX_API t_handle newhandle(long size) { return sysmem_newhandle(size < 0 ? 0 : static_cast<t_ptr_size>(size)); }

RUX_API short growhandle(t_handle h, long size) {
    if (!h || size < 0) return 1;
    return sysmem_resizehandle(h, static_cast<t_ptr_size>(size)) == RUX_ERR_NONE ? 0 : 1;
}

RUX_API void disposhandle(t_handle h) {
    if (h) sysmem_freehandle(h);
}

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
