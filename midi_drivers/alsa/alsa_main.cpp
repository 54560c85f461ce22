// The plug-in's entry point, exported under the name "main".
#include "alsa_driver.h"

extern "C" __attribute__((visibility("default"))) void alsa_entry(void *module) __asm__("main");

void alsa_entry(void *module) { midi_alsa_main(module); }
