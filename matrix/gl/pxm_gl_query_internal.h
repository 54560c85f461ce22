// The extension and version tests of the GL layer on given strings.
#pragma once

namespace pxm::gl {

// True when a word of the blank-separated list begins with the name.
bool extension_found(const char *list, const char *name);
// Major, minor and release of a "%d.%d.%d" version string; missing parts are 0.
void read_version(const char *version, long out[3]);
// True when the version string is at least major.minor.release.
bool version_at_least(const char *version, long major, long minor, long release);

}  // namespace pxm::gl
