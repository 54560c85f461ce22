// The least form of the one-copy document opener: patchers cannot be loaded yet, so nothing is
// opened.
#include "app/onecopy.h"

extern "C" void *onecopy_fileload(const char *, short) { return nullptr; }
