#include "tools/jclue_least.h"

#include <map>
#include <utility>

namespace rux {

namespace {

struct Clue {
    std::string title;
    std::string text;
};

std::map<std::pair<std::string, std::string>, Clue> &clues() {
    static std::map<std::pair<std::string, std::string>, Clue> table;
    return table;
}

Clue g_shown;

}  // namespace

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

void jclue_show(const char *title, long, const char *text) { g_shown = Clue{title ? title : "", text ? text : ""}; }

std::string jclue_showntitle() { return g_shown.title; }
std::string jclue_showntext() { return g_shown.text; }

}  // namespace rux
