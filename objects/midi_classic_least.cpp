// The classic objects' table holds only the MIDI objects so far.
#include "objects/midi_classic_least.h"

#include "objects/touchout.h"
#include "system/midi_objects.h"

namespace rux {

void classic_objects_setup_midi() {
    midi_objects_setup();
    touchout_register();
}

}  // namespace rux
