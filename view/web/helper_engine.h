// The program's web engine: the pages run in the helper program "ruxweb" beside the program,
// one helper process per view, its window embedded in the view.
#pragma once

#include <memory>
#include <string>

#include "view/web/web_engine.h"

namespace rux {

// An engine for the client, or null (posted once) when the helper cannot start.
std::unique_ptr<WebEngine> helperengine_make(WebEngineClient &client);

// The helper program to start (tests name the one of their build); "" finds it beside the
// running program.
void helperengine_setprogram(const std::string &path);

}  // namespace rux
