// The plug-in's entry: it registers the search field.
#include "searchentry_class.h"

extern "C" __attribute__((visibility("default"))) void searchentry_entry(void *) __asm__("main");

void searchentry_entry(void *) { ruxsearchentry::initclass(); }
