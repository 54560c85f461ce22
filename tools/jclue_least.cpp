/*
 * Keeps a table of clue texts by class and element name, and records what was last shown.
 * jclue_define fills the table; jclue_showelement notes each request and passes a clue it finds to
 * jclue_show, which stores it for jclue_lastshown. Null strings are treated as empty ones
 * throughout.
 */
#include "tools/jclue_least.h"

#include <map>
#include <utility>

namespace {

struct Clue {
    std::string title;
    std::string text;
};

std::map<std::pair<std::string, std::string>, Clue> &clues() {
    // Built on first use, so a clue can be defined even while other static objects are being set
    // up.
    static std::map<std::pair<std::string, std::string>, Clue> table;
    return table;
}

rux::ClueShown g_shown;
rux::ClueElement g_element;
long g_highlight = 0;

}  // namespace

extern "C" void jclue_show(const char *title, long highlight, const char *text) {
    // After a highlight of 1, a call with -1 leaves 1 here, while g_shown.highlight records the
    // -1.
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
    // An element without a clue leaves the last clue shown.
    auto it = clues().find({g_element.classname, g_element.element});
    if (it == clues().end()) return;
    // Copied, so the strings passed on do not depend on the table's entry.
    const Clue found = it->second;
    jclue_show(found.title.c_str(), 0, found.text.c_str());
}

namespace rux {

bool jclue_lookup(const char *cls, const char *name, std::string *title, std::string *text) {
    auto it = clues().find({cls ? cls : "", name ? name : ""});
    if (it == clues().end()) return false;
    if (title) *title = it->second.title;
    if (text) *text = it->second.text;
    return true;
}

const char *jclue_lookup(t_symbol *classname, t_symbol *name) {
    auto it = clues().find({classname ? classname->name : "", name ? name->name : ""});
    return it == clues().end() ? nullptr : it->second.text.c_str();
}

void jclue_define(const char *cls, const char *name, const char *title, const char *text) {
    clues()[{cls ? cls : "", name ? name : ""}] = Clue{title ? title : "", text ? text : ""};
}

const ClueShown &jclue_lastshown() { return g_shown; }
const ClueElement &jclue_lastelement() { return g_element; }
long jclue_highlightstate() { return g_highlight; }

}  // namespace rux
