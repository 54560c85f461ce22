// The toolkit names a window through its table of display entry points: its two naming entries
// are taken over here, and hand the name on to the entries they replace.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "view/toolkit/window_names.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace rux::toolkit {

namespace {

using Symbols = juce::X11Symbols;

struct Hook {
    Symbols *symbols = nullptr;
    Symbols::XSetWMName setname = nullptr;
    Symbols::XSetWMIconName seticonname = nullptr;
};

Hook &hook() {
    static auto *h = new Hook;
    return *h;
}

// The name in `property` written as UTF-8 into the property named. The toolkit makes its names
// in the UTF-8 style; a Latin-1 STRING is converted; any other encoding is left unwritten. The
// calls go through the toolkit's table, which loads the window system only once a display is
// opened, so a run without one never maps it.
void name_in_utf8(Display *d, ::Window w, XTextProperty *property, const char *name) {
    if (!property || property->format != 8 || !property->value) return;
    Symbols *x = hook().symbols;
    const Atom utf8 = x->xInternAtom(d, "UTF8_STRING", False);
    const auto *bytes = reinterpret_cast<const unsigned char *>(property->value);
    std::string text;
    if (property->encoding == utf8) {
        text.assign(reinterpret_cast<const char *>(bytes), property->nitems);
    } else if (property->encoding == XA_STRING) {
        for (unsigned long i = 0; i < property->nitems; ++i) {
            const unsigned char c = bytes[i];
            if (c < 0x80) {
                text += static_cast<char>(c);
            } else {
                text += static_cast<char>(0xC0 | (c >> 6));
                text += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
    } else {
        return;
    }
    x->xChangeProperty(d, w, x->xInternAtom(d, name, False), utf8, 8, PropModeReplace,
                       reinterpret_cast<const unsigned char *>(text.data()), static_cast<int>(text.size()));
}

void set_name(Display *d, ::Window w, XTextProperty *property) {
    hook().setname(d, w, property);
    name_in_utf8(d, w, property, "_NET_WM_NAME");
}

void set_icon_name(Display *d, ::Window w, XTextProperty *property) {
    hook().seticonname(d, w, property);
    name_in_utf8(d, w, property, "_NET_WM_ICON_NAME");
}

}  // namespace

void windownames_start() {
    Symbols *symbols = Symbols::getInstanceWithoutCreating();
    if (!symbols) return;
    Hook &h = hook();
    if (h.symbols == symbols && symbols->xSetWMName == &set_name) return;
    h.symbols = symbols;
    h.setname = symbols->xSetWMName;
    h.seticonname = symbols->xSetWMIconName;
    symbols->xSetWMName = &set_name;
    symbols->xSetWMIconName = &set_icon_name;
}

}  // namespace rux::toolkit
