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

// The name in `property` (whatever its encoding) written as UTF-8 into the property named.
void name_in_utf8(Display *d, ::Window w, XTextProperty *property, const char *name) {
    if (!property) return;
    char **list = nullptr;
    int count = 0;
    std::string text;
    if (Xutf8TextPropertyToTextList(d, property, &list, &count) >= Success && list) {
        for (int i = 0; i < count; ++i) text += list[i];
        XFreeStringList(list);
    }
    XChangeProperty(d, w, XInternAtom(d, name, False), XInternAtom(d, "UTF8_STRING", False), 8, PropModeReplace,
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
