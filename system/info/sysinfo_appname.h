// The executable's file name and the application's name, recorded at start-up.
#pragma once

#include <string>

namespace rux {

// The executable's file name without its folder ("ruxrt"); empty before sysinfo_initappname.
const std::string &sysinfo_exefilename();
const std::string &sysinfo_appname();

}  // namespace rux
