// The MIDI layer's internals: the MIDI system object bound to "#SM", its input ring, driver
// loading and settings, and the services that the MIDI objects use.
#pragma once

#include <cstdint>

#include "rux_sysmidi.h"
#include "rux_critical.h"
#include "rux_fileformat.h"
#include "rux_linklist.h"
#include "rux_sysmenu.h"

namespace rux {

// The MIDI system object: one per process, made by sysmidi_init and never freed.
struct t_sysmidi {
    t_object ob;
    int16_t inchannels;   // 16 x input ports once start-up ends
    int16_t outchannels;
    int32_t ringcapacity;
    int32_t readpos;
    int32_t writepos;
    int32_t ringsize;     // the wrap test uses this
    unsigned char *ring;  // capacity + spare bytes
    t_linklist *drivers;
    t_linklist *inports;
    t_linklist *outports;
    int32_t client[3];    // client registration, cleared by "pclose"
    int16_t portsopened;
};

constexpr int32_t kSysmidiRingCapacity = 150000;
// A record that starts just below the capacity runs on into these bytes.
constexpr int32_t kSysmidiRingSpare = 300;

// ---- the object ----
// The MIDI system object, or null before sysmidi_init.
t_sysmidi *sysmidi_object();
// Makes the object, its lists, lock and ring, and installs the scheduler's MIDI input; no
// drivers are loaded. Answers the object (the existing one after the first call).
t_sysmidi *sysmidi_make();
t_linklist *sysmidi_list(short isinput);
// The MIDI lock (guards the ring).
t_critical sysmidi_lock();
// Sends "openports" to every driver once per process.
void sysmidi_openports();
// True while drivers are loaded (MIDI input is then possible). Asking does not load deferred
// drivers: the scheduler's poll asks.
bool sysmidi_hasdrivers();
// Defers loading the drivers of the folder (see sysmidi_startdrivers) to the main loop's next
// turn, or until something asks sooner for a port, a driver or the port lists.
void sysmidi_deferdrivers(short folder);
// Whether drivers wait to be loaded.
bool sysmidi_driverspending();
// Loads the deferred drivers now, once; other threads asking meanwhile wait for the load.
void sysmidi_startpending();
// The folder the drivers came from, 0 when none.
short sysmidi_driverpath();

// Adds the messages of the MIDI system object to the class being defined.
void sysmidi_addmessages();
// Tells every object that a port is gone ("inportdeleted" or "outportdeleted"), while the
// port record still exists.
void sysmidi_notifydeleted(t_symbol *sel, t_sysmidi_port *port);

// ---- drivers and settings ----
// Loads the drivers of the folder (0: none), else of the folder that holds the default driver
// "midi_mme"; posts "No midi driver folder or default driver" when none is accepted. Answers
// the number of drivers. A deferred start is given up.
long sysmidi_startdrivers(short folder);
// Forgets every port and frees every driver (tests).
void sysmidi_reset();
// Loads every driver of a folder; answers the number accepted.
long sysmidi_loadfolder(short path);
// Loads one driver file of the folder; answers the driver, or null when it was skipped.
t_object *sysmidi_loaddriver(short path, const char *filename, t_fourcc type);
void sysmidi_readsettings(t_object *driver);
// Writes one driver's settings file; 0, or the preferences folder's error.
long sysmidi_savesettings(t_object *driver, t_sysmidi *x);
// At quit: saves every driver's settings and sends every driver "stop".
void sysmidi_shutdown();

// ---- the input ring ----
// Takes one packet: 0 with its port (null when the port went away meanwhile), a pointer to a
// copy of its data that stays valid until the calling thread's next take, the stamp and the
// length; -1 when there is none.
long sysmidi_dequeuepacket(t_sysmidi_port **port, unsigned char **data, double *stamp, long *length);
// Packets dropped because they did not fit, or were refused, since start.
long sysmidi_droppedpackets();
// Lets the scheduler's poll take packets from the ring.
void sysmidi_installinput();
// Whether packets wait in the ring.
bool sysmidi_ringhasdata();
// Empties the ring (tests and benchmarks).
void sysmidi_ringreset();
// Port records known to the ring: a packet of another port is refused.
void sysmidi_ring_addport(t_sysmidi_port *port);
void sysmidi_ring_removeport(t_sysmidi_port *port);

// ---- services of the MIDI objects ----
struct SysmidiFound {
    short id = 0;
    short abbrev = 0;
    bool found = false;
};
SysmidiFound sysmidi_findport(short isinput, t_symbol *name);
// The port popup menu. Bit 0 of flags leaves out "All Devices by Channel". 1 when the user
// chose an item (the port is then updated), else 0.
long sysmidi_portmenu(long flags, t_sysmidi_port **port, short isinput);
// Shows a popup menu at a screen point and answers the chosen command id (0 for none); tests
// replace the toolkit's popup (null restores it).
using SysmidiPopup = long (*)(t_hmenu menu, long top, long left);
void sysmidi_setpopup(SysmidiPopup popup);
// Posts the port lists ("info" of midiout).
void sysmidi_printports();
// The MIDI setup window, made when `make` is set and none is open (closing it frees it).
t_object *sysmidi_setupwindow(bool make);
// The port of the list with that channel offset, or null.
t_sysmidi_port *sysmidi_offsettoport(long offset, short isinput);
// The port of the list with that name, or null.
t_sysmidi_port *sysmidi_nametoport(t_symbol *name, short isinput);
// The i-th port of the list (from 0), or null.
t_sysmidi_port *sysmidi_indextoport(long index, short isinput);
// Whether the port is still in the list.
bool sysmidi_portalive(t_sysmidi_port *port, short isinput);

}  // namespace rux

extern "C" {
// Start-up of the MIDI layer: the object and the ring; the drivers of the "mididrivers" folder
// load when first needed (at once when there is neither that folder nor a default driver, to
// say so).
void sysmidi_init(void);
// Parses one packet taken from the ring (scheduler poll).
void sysmidi_parsepacket(double stamp, long length, unsigned char *data, t_sysmidi_port *port);
}
