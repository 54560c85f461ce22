// The test operator's box class as a plug-in: "main" defines the class inside the loader's
// class definition; two more entries make and free boxes for the test program.
#include "pxm_testbox.h"

#include "rux_oldclass.h"

extern "C" __attribute__((visibility("default"))) void pxm_testbox_main(void *module) __asm__("main");
extern "C" __attribute__((visibility("default"))) void *pxmtest_plugin_new(short ac, t_atom *av);
extern "C" __attribute__((visibility("default"))) void pxmtest_plugin_free(void *box);

void pxm_testbox_main(void *) { pxmtest::testbox_define(0); }

void *pxmtest_plugin_new(short ac, t_atom *av) { return pxmtest::testbox_new(0, ac, av); }

void pxmtest_plugin_free(void *box) { pxmtest::testbox_free(box); }
