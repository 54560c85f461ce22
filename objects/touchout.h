// The aftertouch output object "touchout".
#pragma once

namespace rux {
// Enters "touchout" in the object maker.
void touchout_register();
}
