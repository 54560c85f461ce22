#include "tools/jclue_least.h"

namespace {
rux::ClueShown g_shown;
rux::ClueElement g_element;
long g_highlight = 0;
}  // namespace

extern "C" void jclue_show(const char *title, long highlight, const char *text) {
    if (highlight >= 0) g_highlight = highlight;
    g_shown.title = title ? title : "";
    g_shown.text = text ? text : "";
    g_shown.highlight = highlight;
    ++g_shown.shows;
}

extern "C" void jclue_showelement(const char *element, const char *classname) {
    g_element.element = element ? element : "";
    g_element.classname = classname ? classname : "";
    ++g_element.shows;
}

namespace rux {
const ClueShown &jclue_lastshown() { return g_shown; }
const ClueElement &jclue_lastelement() { return g_element; }
long jclue_highlightstate() { return g_highlight; }
}  // namespace rux
