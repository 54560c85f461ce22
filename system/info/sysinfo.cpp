// The operating-system kind, the system query and the obsolete drawing and cursor entries.
#include "rux_sysinfo.h"

#include <sys/utsname.h>

#include "post.h"

namespace {

// The kind codes classify the versions of one other platform; every system here is "not
// classified" (0). A failed query keeps nothing, so the next call asks again.
short g_oskind = 0;

bool query_platform() {
    utsname info;
    return uname(&info) == 0;
}

short classify() { return 0; }

}  // namespace

extern "C" {

RUX_API long sysinfo_get_osversion(short *kind, short *unused) {
    if (g_oskind == 0 && query_platform()) g_oskind = classify();
    if (kind) *kind = g_oskind;
    if (unused) *unused = 0;
    return static_cast<unsigned short>(g_oskind);
}

RUX_API long sysinfo_iswinxp(void) { return sysinfo_get_osversion(nullptr, nullptr) == 1; }
RUX_API long sysinfo_iswin2k(void) { return sysinfo_get_osversion(nullptr, nullptr) == 2; }

RUX_API long sysinfo_is_supported_os(void) {
    long kind = sysinfo_get_osversion(nullptr, nullptr);
    return kind == 1 || kind == 2;
}

// The movie framework answers system queries; without one every query fails.
RUX_API long sysinfo_query(t_atom_long, t_atom_long *result) {
    if (result) *result = 0;
    return -1;
}

RUX_API void plug_setloopfun(void *) { post_bug("plug_setloopfun: no longer supported in rux 5."); }
RUX_API void CopyFromGWorld(void) { post_bug("CopyFromGWorld: no longer supported on windows"); }
RUX_API void drawstr(const char *) { post_bug("drawstr: no longer supported"); }

RUX_API void wind_setcursor(short kind) {
    static const char *const names[] = {"arrowcursor", "waitcursor",   "editcursor",     "handcursor",
                                        "crosscursor", "pencilcursor", "blankcursor",    "fourgrowcursor",
                                        "twogrowcursor", "diaggrowcursor"};
    if (kind < 1 || kind > 10) return;
    post_bug("%s: not supported", names[kind - 1]);
}

}  // extern "C"
