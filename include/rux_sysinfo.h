/* System information: the operating-system kind, dates for display, the mouse pointer and the
 * state of the modifier keys and mouse buttons. Without a display no key is down and the
 * pointer does not move. */
#ifndef RUX_SYSINFO_H
#define RUX_SYSINFO_H

#include "rux_types.h"
#include "rux_systime.h"

RUX_BEGIN_DECLS

/* Dates use t_datetime of the system time services. */

/* A point: vertical, then horizontal. Passed packed in 32 bits, vertical in the low half. */
typedef struct t_syspoint {
    int16_t v;
    int16_t h;
} t_syspoint;

typedef struct t_sysrect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
} t_sysrect;

/* Modifier bits of CurrentOptionKeysDown. */
enum {
    SYSKEY_CTRL = 0x0100,
    SYSKEY_SHIFT = 0x0200,
    SYSKEY_CAPSLOCK = 0x0400,
    SYSKEY_ALT = 0x0800,
    SYSKEY_RIGHTBUTTON = 0x1000
};

/* Key codes of IsKeyDown. */
enum {
    SYSKEYCODE_CTRL = 0x37,
    SYSKEYCODE_SHIFT = 0x38,
    SYSKEYCODE_CAPSLOCK = 0x39,
    SYSKEYCODE_ALT = 0x3A,
    SYSKEYCODE_RIGHTBUTTON = 0x3B
};

/* Date-format flag: "Today" or "Yesterday" for the date when it is one of them. */
#define SYSDATEFORMAT_RELATIVE 0x10

/* Records the executable's file name and the application's name (start-up). */
RUX_API void sysinfo_initappname(void);

RUX_API long sysinfo_get_osversion(short *kind, short *unused);
RUX_API long sysinfo_iswinxp(void);
RUX_API long sysinfo_iswin2k(void);
RUX_API long sysinfo_is_supported_os(void);
RUX_API long sysinfo_query(t_atom_long selector, t_atom_long *result);

RUX_API void sysdateformat_strftimetodatetime(const char *text, t_datetime *dt);
RUX_API void sysdateformat_formatdatetime(t_datetime *dt, long flags, long unused, char *buf, long size);

RUX_API long OptionKeyDown(void);
RUX_API long ShiftKeyDown(void);
RUX_API long CmdKeyDown(void);
RUX_API long CtrlKeyDown(void);
RUX_API long AnyKeyDown(void);
RUX_API short CurrentOptionKeysDown(void);
RUX_API long IsKeyDown(short code);

RUX_API void movecursor(int32_t packed);
RUX_API void MoveMouseTo(t_syspoint *pt);
RUX_API void MoveToCenter(t_sysrect *r);

/* Obsolete: each reports that it is no longer supported. */
RUX_API void plug_setloopfun(void *fun);
RUX_API void CopyFromGWorld(void);
RUX_API void drawstr(const char *text);
RUX_API void wind_setcursor(short kind);

RUX_END_DECLS

#endif
