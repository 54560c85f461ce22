// The plug-in's entry: it registers the database classes.
#include "sqlite_class.h"

extern "C" __attribute__((visibility("default"))) void sqlite_entry(void *) __asm__("main");

void sqlite_entry(void *) { ruxsqlite::initclasses(); }
