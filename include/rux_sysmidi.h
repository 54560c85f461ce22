/* MIDI ports and drivers: the records that driver plug-ins share with the runtime, and the
 * calls through which drivers create ports and deliver incoming bytes. */
#ifndef RUX_SYSMIDI_H
#define RUX_SYSMIDI_H

#include <stdint.h>

#include "rux_types.h"
#include "rux_object.h"

RUX_BEGIN_DECLS

/* Creation flags of a port. */
enum {
    SYSMIDI_PORT_ENABLED = 1, /* the port starts enabled */
    SYSMIDI_PORT_DYNAMIC = 2, /* made on request: restored from the driver's settings file */
    SYSMIDI_PORT_SAVED = 4    /* its numbering is written to the driver's settings file */
};

/* The flags byte of a packet in the input ring: set when the packet has no time stamp. */
#define SYSMIDI_PACKET_NOSTAMP 0x80

#pragma pack(push, 1)

/* One MIDI port. Drivers read and write it, so its fields are packed with no gaps. */
typedef struct t_sysmidi_port {
    t_symbol *name;
    t_object *driver;   /* the driver object that owns the port */
    int32_t driverref;  /* the driver's own value for the port */
    int16_t id;         /* from sysmidi_uniqueid; 0 means no port */
    int16_t abbrev;     /* 1 for "a", 2 for "b", ...; 0 none */
    int16_t offset;     /* channel offset, a multiple of 16 */
    int8_t enabled;
    int8_t dynamic;
    int8_t saved;
    int8_t deleted;     /* set when the driver agreed to delete the port */
    int32_t reserved[4];
    /* The input parser's state, carried from one packet to the next. */
    int32_t p_kind;     /* message kind of the running status, 0 to 7 */
    int32_t p_channel;  /* absolute channel less one */
    int32_t p_sysex;    /* inside a system-exclusive message */
    int32_t p_length;   /* length of the packet being parsed */
    int32_t p_zero;
    int32_t p_minus1;
    unsigned char *p_data;  /* data of the packet being parsed */
} t_sysmidi_port;

struct t_mididriver;
/* Sends the first `count` (1 to 3) of the three bytes on the port. */
typedef void (*t_mididriver_sendfn)(struct t_mididriver *driver, t_sysmidi_port *port, long count, long b1, long b2,
                                    long b3);
/* Called each time a packet of the port has been taken out of the input ring. */
typedef void (*t_mididriver_ackfn)(struct t_mididriver *driver, t_sysmidi_port *port);

/* The start of every driver object's record. */
typedef struct t_mididriver {
    t_object ob;
    t_symbol *name;        /* the driver's file name without its suffix */
    char accepted;         /* set by the driver's "mididriverinfo" */
    char spare;
    t_mididriver_sendfn send;
    t_mididriver_ackfn ack; /* may be null */
} t_mididriver;

#pragma pack(pop)

/* Makes a port and appends it to the input list (is-input nonzero) or the output list. */
RUX_API t_sysmidi_port *sysmidi_createport(short id, int32_t driverref, t_symbol *name, t_object *driver, short isinput,
                                           long flags);
/* Appends one packet to the input ring; safe from any thread. A packet of a port that is not an
 * input port of a driver, or that does not fit into the ring, is dropped and counted. */
RUX_API void sysmidi_enqbigpacket(t_sysmidi_port *port, const unsigned char *data, double stamp, long length,
                                  short nostamp);
RUX_API t_sysmidi_port *sysmidi_idtoport(short id, short isinput);
/* Calls fn(port, arg) for every port of the list in order. */
RUX_API void *sysmidi_iterate(t_method fn, void *arg, short isinput);
RUX_API long sysmidi_deletemarked(short isinput);
RUX_API short sysmidi_uniqueid(void);
RUX_API t_symbol *sysmidi_indextoname(long index, short isinput);
RUX_API long sysmidi_numinports(void);
RUX_API long sysmidi_numoutports(void);

RUX_END_DECLS

#endif
