// The window services that the preferences and the control object call.
#include "app/control/rux_control.h"

#include "rux_object.h"
#include "rux_symbol.h"
#include "view/jwind_least.h"
#include "view/windows/jwind.h"

extern "C" {

// No system window animation to switch here.
void main_setwindowanimation(void) {}

void toplevelwindows_refresh(void) {
    for (t_object *owner : rux::jwind_toplevelowners())
        if (owner) object_method(owner, gensym("refresh"));
}

void toplevelwindows_allwindowsactive(long value) { rux::jwind_allwindowsactive_changed(value); }

}  // extern "C"
