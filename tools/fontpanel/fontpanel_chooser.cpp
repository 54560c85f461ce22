// Between the panel and its chooser window: the values the targets share, and what the user's
// choices do. A choice is written to the control object's font attributes only when it differs
// from what they hold; the panel hears the change and applies it to the targets.
#include <cmath>
#include <cstdlib>

#include "rux_attr.h"
#include "rux_jrgba.h"
#include "rux_object.h"
#include "kernel/objects/object_internal.h"
#include "patcher/interface/classattr.h"
#include "system/preferences/preferences.h"
#include "tools/fontpanel/fontpanel.h"
#include "tools/fontpanel/fontpanel_internal.h"
#include "view/windows/jwind.h"
#include "view/windows/native_hooks.h"

namespace rux {

namespace {

// Carries values both ways between the font chooser and the panel. A choice becomes a change of a
// control object attribute, which the panel hears and applies; the panel then calls
// fontpanel_updatechooser, which reads the targets back through fontpanel_commonstate. A choice
// equal to the value already held is not written, so it starts no such round.
#define FC_SYM(text) PATCHER_SYM(text)

class Client : public plat::FontChooserClient {
public:
    void fontChooserName(const std::string &name) override {
        t_object *control = rux_control();
        if (!control || name.empty()) return;
        t_symbol *chosen = gensym(name.c_str());
        // gensym gives one symbol per name, so comparing pointers compares the names.
        if (chosen != object_attr_getsym(control, FC_SYM("fontpanelfontname")))
            object_attr_setsym(control, FC_SYM("fontpanelfontname"), chosen);
    }
    void fontChooserSize(const std::string &text) override {
        t_object *control = rux_control();
        if (!control || text.empty()) return;
        char *end = nullptr;
        const double size = std::strtod(text.c_str(), &end);
        // Refuses text that does not start with a number, and zero, negative and NaN sizes; the
        // negated test is what catches NaN. "12 pt" is read as 12.
        if (end == text.c_str() || !(size > 0)) return;
        // Differences up to 0.05 count as equal: with 12 held, 12.04 is not written but 12.1 is.
        if (std::fabs(size - object_attr_getfloat(control, FC_SYM("fontpanelfontsize"))) > 0.05)
            object_attr_setfloat(control, FC_SYM("fontpanelfontsize"), size);
    }
    void fontChooserFace(int face) override {
        t_object *control = rux_control();
        if (control && face != object_attr_getlong(control, FC_SYM("fontpanelfontface")))
            object_attr_setlong(control, FC_SYM("fontpanelfontface"), face);
    }
    // A key the chooser did not use goes to the accelerators of the active window, else of the
    // frontmost document window.
    bool fontChooserKey(const juce::KeyPress &key) override {
        t_object *control = rux_control();
        t_object *window = control ? object_attr_getobj(control, FC_SYM("activewindow")) : nullptr;
        t_jwind *container = window && object_isalive_valid(window) ? jwind_cast(window) : nullptr;
        // The loop has no break, so the last match in the order of jwind_all wins.
        if (!container)
            for (t_jwind *w : jwind_all())
                if (jwind_alive(w) && w->window) container = w;
        return container && jwind_runaccelerator(container, key);
    }
    void fontChooserClosed() override {}
};

}  // namespace

// The one client lives until the program ends, so the pointer given to the chooser stays valid.
plat::FontChooserClient *fontpanel_chooserclient() {
    static Client client;
    return &client;
}

plat::FontChooserState fontpanel_commonstate(t_fontpanel *x) {
    plat::FontChooserState s;
    std::vector<t_object *> targets = fontpanel_livetargets(x);
    if (targets.empty()) return s;
    t_object *first = targets.front();
    t_symbol *name = object_attr_getsym(first, FC_SYM("fontname"));
    const long face = object_attr_getlong(first, FC_SYM("fontface"));
    const double size = object_attr_getfloat(first, FC_SYM("fontsize"));
    s.name = name ? name->name : "";
    s.face = static_cast<int>(face);
    s.size = size;
    // One bit per differing value: 1 name, 2 face, 4 size. Two targets that differ only in size,
    // 12 and 14, give 4, so only sizeKnown becomes false. At 7 all three differ and the loop can
    // stop.
    int differ = 0;
    for (size_t i = 1; i < targets.size() && differ != 7; ++i) {
        if (object_attr_getsym(targets[i], FC_SYM("fontname")) != name) differ |= 1;
        if (object_attr_getlong(targets[i], FC_SYM("fontface")) != face) differ |= 2;
        if (object_attr_getfloat(targets[i], FC_SYM("fontsize")) != size) differ |= 4;
    }
    s.nameKnown = !(differ & 1) && !s.name.empty();
    s.faceKnown = !(differ & 2);
    s.sizeKnown = !(differ & 4);
    return s;
}

void fontpanel_updatechooser(t_fontpanel *x) {
    if (plat::fontchooser_isopen()) plat::fontchooser_update(fontpanel_commonstate(x));
}

}  // namespace rux

// m_show defers this call, so the panel may be gone by the time it runs.
extern "C" void fontpanel_choosefont(void) {
    rux::t_fontpanel *x = rux::fontpanel_current();
    if (!x) return;
    plat::fontchooser_open(rux::fontpanel_chooserclient(), rux::fontpanel_commonstate(x));
}
