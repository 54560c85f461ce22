#include "tools/jed_least.h"

extern "C" void jed_openfile(const char *, short) {}
extern "C" void jed_openbinbuf(t_binbuf *) {}
