// The plug-in's entry point, exported under the name "main".
#include "loopback_driver.h"

extern "C" __attribute__((visibility("default"))) void loopback_entry(void *module) __asm__("main");

void loopback_entry(void *module) { midi_loopback_main(module); }
