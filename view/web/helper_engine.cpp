#include "view/web/helper_engine.h"

#include "rux_post.h"

namespace rux {

namespace {
std::string g_program;
}  // namespace

void helperengine_setprogram(const std::string &path) { g_program = path; }

std::unique_ptr<WebEngine> helperengine_make(WebEngineClient &) {
    static bool told = false;
    if (!told) error("jweb: the web helper could not be started");
    told = true;
    return nullptr;
}

}  // namespace rux
