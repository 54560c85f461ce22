#include "view/ui_startup.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

#include "rux_preferences.h"
#include "rux_quittask.h"
#include "graphics/text/jfont.h"
#include "graphics/text/jfont_typeface.h"
#include "tools/console/jruxwindow.h"
#include "view/toolkit/placement_hints.h"
#include "view/toolkit/window_names.h"
#include "view/toolkit/queued_events.h"
#include "view/toolkit/repaint_pump.h"
#include "view/toolkit/window_state_cache.h"
#include "view/windows/lookandfeel_least.h"
#include "view/windows/rux_lookandfeel.h"
#include "view/windows/tracking_tooltip_window.h"

namespace rux {

namespace {

// Every look-and-feel sends the toolkit's typeface requests to the default one, which makes our
// typefaces of the faces it chooses.
class DefaultLookAndFeel final : public juce::LookAndFeel_V1 {
public:
    juce::Typeface::Ptr getTypefaceForFont(const juce::Font &font) override {
        return graphics::kerned_typeface_from([this, &font] { return LookAndFeel_V1::getTypefaceForFont(font); });
    }
};

// The look-and-feels live as long as the toolkit: components may hold them to the last.
RuxLookAndFeel *g_lookandfeel = nullptr;
juce::LookAndFeel_V1 *g_default = nullptr;
TrackingTooltipWindow *g_tooltip = nullptr;
bool g_started = false;
// The toolkit was started here (a program without an application object, such as a test).
bool g_toolkit_started = false;

void quittask(void *) { ui_quit(); }

// Whatever shuts the toolkit down (our quit task or a program that started it itself) takes the
// tooltip window and the look-and-feels with it, while the toolkit can still free them.
struct ToolkitLeaving : juce::DeletedAtShutdown {
    ~ToolkitLeaving() override {
        if (g_holder == this) g_holder = nullptr;
        delete g_tooltip;
        g_tooltip = nullptr;
        if (&juce::LookAndFeel::getDefaultLookAndFeel() == g_default) juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        delete g_default;
        g_default = nullptr;
        delete g_lookandfeel;
        g_lookandfeel = nullptr;
        g_started = false;
    }
    static ToolkitLeaving *g_holder;
};
ToolkitLeaving *ToolkitLeaving::g_holder = nullptr;

// Windows need a display to open on: a process without one (a server, a headless test) keeps
// the toolkit's defaults and makes no tooltip window.
bool display_named() {
    const char *name = std::getenv("DISPLAY");
    return name && *name;
}

bool g_viewswithoutdisplay = false;

}  // namespace

bool ui_hasdisplay() { return g_viewswithoutdisplay || display_named(); }
void ui_setviewswithoutdisplay(bool allow) { g_viewswithoutdisplay = allow; }

void ui_startup() {
    if (g_started) return;
    g_started = true;
    if (display_named()) {
        // The font threads started with the program look the default typeface up through the
        // toolkit's desktop and look-and-feel, which are made on first use and not safe to
        // make from two threads: they finish before the toolkit is touched here.
        graphics::fonts_wait();
        // The program's application object starts the toolkit; only without one is it started here.
        if (!juce::MessageManager::getInstanceWithoutCreating()) {
            juce::initialiseJuce_GUI();
            g_toolkit_started = true;
        }
        lookandfeel_startup();
        const juce::String face = graphics::toolkit_face("Tahoma");
        if (!g_lookandfeel) {
            g_lookandfeel = new RuxLookAndFeel;
            g_lookandfeel->setColour(0x1000601, juce::Colour(128, 128, 128));
            g_lookandfeel->setDefaultSansSerifTypefaceName(face);
        }
        if (!g_default) {
            g_default = new DefaultLookAndFeel;
            // The toolkit keeps the default face per look-and-feel: the new default gets it too.
            g_default->setDefaultSansSerifTypefaceName(face);
        }
        juce::LookAndFeel::setDefaultLookAndFeel(g_default);
        // Making the look-and-feels took the toolkit's typeface hook back.
        graphics::typefaces_install();
        if (!g_tooltip) g_tooltip = new TrackingTooltipWindow(g_lookandfeel);
        toolkit::repaintpump_start();
        toolkit::windowstate_start();
        toolkit::placementhints_start();
        toolkit::windownames_start();
        toolkit::queuedevents_start();
        if (!ToolkitLeaving::g_holder) ToolkitLeaving::g_holder = new ToolkitLeaving;
    }
    quittask_remove(reinterpret_cast<t_method>(quittask));
    quittask_install(reinterpret_cast<t_method>(quittask), nullptr);
}

void ui_quit() {
    jruxwindow_quit();
    delete g_tooltip;
    g_tooltip = nullptr;
    toolkit::repaintpump_stop();
    toolkit::queuedevents_stop();
    if (g_toolkit_started) {
        juce::shutdownJuce_GUI();  // the look-and-feels go with it
        g_toolkit_started = false;
    }
    g_started = false;
}

RuxLookAndFeel *ui_lookandfeel() { return g_lookandfeel; }

TrackingTooltipWindow *ui_tooltipwindow() { return g_tooltip; }

void ui_hidetooltip() {
    if (!g_tooltip) return;
    if (g_tooltip->isVisible()) g_tooltip->hideTip();
    g_tooltip->setTracking(false);
}

}  // namespace rux
