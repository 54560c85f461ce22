// Window repaints without a frame timer that never stops. The toolkit paints what each window
// asked to repaint at the display's frame rate, from a timer per window that runs for as long as
// the window lives (a hundred wakes a second where the display names no rate): an idle program
// with a window open would never rest. Here those timers run once a second, and the pump paints
// every window's waiting repaints at the frame rate only while something happens: traffic from
// the display (input, exposure, a finished paint) or a repaint asked for in a window. A quarter
// of a second after the last, it sleeps.
#pragma once

namespace rux::toolkit {

// With a display, once the toolkit runs: slows the windows' own frame timers (of windows made
// from now on) and starts listening. Stopping restores the display's rate for new windows.
void repaintpump_start();
void repaintpump_stop();
// Something may need painting: paint at the frame rate for a while. A window made by code
// wakes the pump, which then hears the window's repaints (windows made while the user acts are
// found by the pump itself).
void repaintpump_wake();
// Whether the pump paints at the frame rate now.
bool repaintpump_awake();

}  // namespace rux::toolkit
