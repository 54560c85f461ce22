// The plug-in's entry: it registers the probe view.
#include "probeview_class.h"

extern "C" __attribute__((visibility("default"))) void matrixprobe_entry(void *) __asm__("main");

void matrixprobe_entry(void *) { ruxprobe::initclass(); }
