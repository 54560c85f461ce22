/* The running program: its entry, its command line and files, the event serial of the main
 * loop, the older memory-handle calls, and entries kept for plug-ins that do nothing. */
#ifndef RUX_MAIN_H
#define RUX_MAIN_H

#include "rux_sysmem.h"
#include "rux_types.h"

RUX_BEGIN_DECLS

/* The program's entry: hands a file to an instance that already runs (and answers 0), or runs
 * the application until it quits; answers the exit status. */
RUX_API int main_run(int argc, char **argv);

/* The module of the program, the native window of the active document window (null when
 * none), the command line (UTF-8), the program's full file name, the application's name and
 * the folder "support" beside the program. The texts are made once and kept. */
RUX_API void *main_get_instance(void);
RUX_API void *main_get_frame(void);
RUX_API void *main_get_client(void);
RUX_API const char *main_get_commandline(void);
RUX_API const char *main_get_appfilename(void);
RUX_API const char *main_get_appname(void);
RUX_API const char *main_get_supportfolder(void);

/* The event serial: 1 before the first tick of the main loop, one more after each tick. */
RUX_API int32_t serialno(void);
/* Runs one tick of the main loop. */
RUX_API void milf_idle(void);

/* Handles of the older interface: newhandle makes one; growhandle resizes it (0, or 1 when it
 * cannot); disposhandle frees it (null is ignored). */
RUX_API t_handle newhandle(long size);
RUX_API short growhandle(t_handle h, long size);
RUX_API void disposhandle(t_handle h);

/* Kept for plug-ins built against older versions; they do nothing. */
RUX_API void plug_init(void);
RUX_API void plug_free(void);
RUX_API void milf_init(void);

RUX_END_DECLS

#endif
