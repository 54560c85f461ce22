// The names of the running program, recorded once at start-up for the collective of a
// standalone application.
#include "sysinfo_appname.h"

#include "rux_sysinfo.h"
#include "app/appinfo.h"

namespace {

std::string g_exefilename;
std::string g_appname;

}  // namespace

namespace rux {

const std::string &sysinfo_exefilename() { return g_exefilename; }
const std::string &sysinfo_appname() { return g_appname; }

}  // namespace rux

extern "C" RUX_API void sysinfo_initappname(void) {
    const char *full = main_get_appfilename();
    std::string name = full ? full : "";
    size_t slash = name.find_last_of('/');
    g_exefilename = slash == std::string::npos ? name : name.substr(slash + 1);
    const char *app = main_get_appname();
    g_appname = app ? app : "";
}
