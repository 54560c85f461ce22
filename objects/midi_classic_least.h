// The MIDI entries of the classic objects' constructor table.
#pragma once

namespace rux {
// Enters the constructors of the MIDI objects (and "touchout") in the object maker.
void classic_objects_setup_midi();
}
