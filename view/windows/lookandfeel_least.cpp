// The font step of the look-and-feel start-up: the default sans-serif face of the toolkit and
// the graphics layer's copy of it.
#include "view/windows/lookandfeel_least.h"

#include "graphics/text/jfont.h"

namespace rux {

void lookandfeel_startup() {
    static bool done = false;
    if (done) return;
    done = true;
    rux::graphics::set_default_sans_serif("Tahoma");
    jfont_init_defaultface();
}

}  // namespace rux
