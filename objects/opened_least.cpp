/*
 * Meets calls to the opened-file notice with an empty body, ignoring all arguments.
 */
#include "objects/opened_least.h"

extern "C" void opened_notifyall(short, t_fourcc, const char *) {}
