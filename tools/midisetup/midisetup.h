// The MIDI setup window: a locked patcher holding the list box "deviceviewer", one row
// ("devdisplay") per MIDI input and output port, in which the user switches ports on and off
// and gives each a letter and a channel offset. The edits go straight into the port records.
#pragma once

#include <cstdint>

#include "rux_jbox.h"
#include "rux_jrgba.h"
#include "rux_linklist.h"
#include "rux_object.h"
#include "rux_sysmidi.h"

namespace rux {

struct t_midisetup {
    t_object ob;
    t_object *viewer;   // the list box
    t_object *patcher;  // the window patcher
};

struct t_devdisplay {
    t_object ob;
    t_sysmidi_port *port;  // not owned: the MIDI system may free it, so it is asked first
    t_object *viewer;
    int8_t isinput;
    int8_t emphasis;  // never set
};

struct DeviceRows;

struct t_deviceviewer {
    t_jbox box;
    t_jrgba instripe1;   // input rows, odd positions
    t_jrgba instripe2;   // input rows, even positions
    t_jrgba outstripe1;  // output rows, odd positions
    t_jrgba outstripe2;  // output rows, even positions
    t_jrgba frgba2;      // selection
    t_object *dataview;
    DeviceRows *rows;  // the rows, inputs first, owning them
    double rowheight;
    t_object *sysmidi;
    t_linklist *inports;
    t_linklist *outports;
};

// Registers "devdisplay", "deviceviewer" and "midisetup" (once).
void midisetup_initclass();
// The window's object, made when `make` is set and none exists; null otherwise.
t_object *midisetup_get(bool make);
// Makes the window when needed and brings it to the front.
void midisetup_show();
// The remembered window rectangle.
void midisetup_getrect(double rect[4]);

// The list box of the window object, its rows (inputs first) and their number.
t_deviceviewer *midisetup_viewer(t_object *setup);
long deviceviewer_rowcount(t_deviceviewer *x);
t_devdisplay *deviceviewer_row(t_deviceviewer *x, long index);
void deviceviewer_initclass();
// Whether the row's port is still one of the MIDI system's ports.
bool devdisplay_alive(const t_devdisplay *row);

}  // namespace rux
