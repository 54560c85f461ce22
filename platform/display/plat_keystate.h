// Keyboard lock state of the display, which the toolkit does not report.
#pragma once

namespace plat {

// Whether caps lock is on; false without a display.
bool capslock_on();

}  // namespace plat
