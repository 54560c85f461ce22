#include "view/web/web_engine.h"

#include "rux_post.h"
#include "graphics/input/jview_services.h"
#include "view/web/helper_engine.h"

namespace rux {

namespace {

WebEngineMaker g_maker = nullptr;

}  // namespace

void webengine_setmaker(WebEngineMaker maker) { g_maker = maker; }

std::unique_ptr<WebEngine> webengine_make(WebEngineClient &client) {
    if (g_maker) return g_maker(client);
    if (!graphics::have_display()) {
        static bool told = false;
        if (!told) error("jweb: web pages cannot be shown without a display");
        told = true;
        return nullptr;
    }
    return helperengine_make(client);
}

}  // namespace rux
