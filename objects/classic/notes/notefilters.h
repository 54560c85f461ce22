// The note filters: velocity into the right inlet, then pitch into the left, as the MIDI input
// objects send them.
#pragma once

namespace rux {

void *stripnote_new();
void *sustain_new(long velocity, long sustaining);

}  // namespace rux
