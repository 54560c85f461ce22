// The windowing layer made ready once, when the patcher view class is registered: the toolkit's
// user-interface layer, the default fonts, the two look-and-feels and the tooltip window, with a
// quit task that saves the console's settings and takes them down again.
#pragma once

class RuxLookAndFeel;
class TrackingTooltipWindow;

namespace rux {

// Runs the start-up; a second call before the quit task does nothing.
void ui_startup();
// The quit task: the console's settings written, the tooltip window deleted and the toolkit's
// user-interface layer shut down when the start-up started it.
void ui_quit();

// Whether windows can be shown: a display is named, or the process asked for views without one
// (the test programs, which look at views off screen).
bool ui_hasdisplay();
void ui_setviewswithoutdisplay(bool allow);

// The one look-and-feel of the runtime (for the components that ask for it), made at start-up.
RuxLookAndFeel *ui_lookandfeel();
// The tooltip window, null before the start-up and after quit.
TrackingTooltipWindow *ui_tooltipwindow();
// Hides the tip and ends tracking.
void ui_hidetooltip();

}  // namespace rux
