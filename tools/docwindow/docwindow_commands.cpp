// The documentation window's commands: browsing, the home and related pages, the page's patch
// and online version, find and the clipboard commands of the web view.
#include <cstdint>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_binbuf.h"
#include "rux_class.h"
#include "rux_jfont.h"
#include "rux_jmouse.h"
#include "rux_jpopupmenu.h"
#include "rux_loader.h"
#include "rux_typedcall.h"
#include "kernel/attributes/attr_defaults.h"
#include "patcher/interface/classattr.h"
#include "system/preferences/preferences.h"
#include "tools/docwindow/docindex.h"
#include "tools/docwindow/docwindow.h"
#include "tools/service_patcher.h"

namespace rux {

namespace {

// Connects the documentation window's named commands to their actions and answers whether each can
// be used now. docwindow_addcommands registers an action with an enabler for every command, and
// m_updatecommand looks the enabler up and passes its answer on. No page state is kept here: the
// page is read from the web view's "url" at each call, so the answers follow the user's browsing.
// New pages are not loaded directly but requested from the control object.
#define DC_SYM(text) PATCHER_SYM(text)

// Enablers return a pointer, so the answer travels as the pointer value itself: 1 for on, null for
// off. It must not be dereferenced.
void *enabled(bool on) { return reinterpret_cast<void *>(on ? 1 : 0); }

// A "can..." question of the web view: a byte it sets.
bool web_can(t_docwindow *x, t_symbol *question) {
    if (!x->web) return false;
    // The byte starts at 0, so a view that does not write it counts as answering no.
    char answer = 0;
    object_method(x->web, question, &answer);
    return answer != 0;
}

// Gives an empty string when there is no web view or no url, so callers need no null test.
std::string web_url(t_docwindow *x) {
    t_symbol *url = x->web ? object_attr_getsym(x->web, DC_SYM("url")) : nullptr;
    return url ? url->name : "";
}

void to_control(const char *message, long ac, t_atom *av) {
    if (t_object *control = rux_control()) object_method_typed(control, gensym(message), ac, av, nullptr);
}

using t_command = void *(*)(t_docwindow *, t_symbol *, long, t_atom *, t_atom *);

void *cmd_fwd(t_docwindow *x, t_symbol *, long, t_atom *, t_atom *) {
    if (x->web) object_method(x->web, DC_SYM("forward"));
    return nullptr;
}
void *cmd_back(t_docwindow *x, t_symbol *, long, t_atom *, t_atom *) {
    if (x->web) object_method(x->web, DC_SYM("back"));
    return nullptr;
}
// Unlike the browsing commands, find goes to the patcher view rather than the web view, with its
// arguments unchanged.
void *cmd_find(t_docwindow *x, t_symbol *, long ac, t_atom *av, t_atom *) {
    if (x->view) object_method_typed(x->view, DC_SYM("rawfind"), ac, av, nullptr);
    return nullptr;
}
void *cmd_home(t_docwindow *x, t_symbol *, long, t_atom *, t_atom *) {
    if (x->web) to_control("docintro", 0, nullptr);
    return nullptr;
}
void *cmd_related(t_docwindow *x, t_symbol *, long, t_atom *, t_atom *) {
    const std::vector<std::string> items = docwindow_related(x);
    if (items.empty()) return nullptr;
    t_jpopupmenu *menu = jpopupmenu_create();
    if (!menu) return nullptr;
    t_jfont *font = jfont_create(service_fontname()->name, JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_BOLD, 11.5);
    if (font) jpopupmenu_setfont(menu, font);
    // Item ids start at 1 because 0 or less means that nothing was chosen: the third page has id 3
    // and index 2.
    for (size_t i = 0; i < items.size(); ++i)
        jpopupmenu_additem(menu, static_cast<int>(i + 1), items[i].c_str(), nullptr, 0, 0, nullptr);
    int32_t mx = 0, my = 0;
    jmouse_getposition_global(&mx, &my);
    const int chosen = jpopupmenu_popup(menu, t_pt{static_cast<double>(mx), static_cast<double>(my)}, 0);
    // The choice is already held in chosen, so the menu and its font can go before the page
    // changes.
    jpopupmenu_destroy(menu);
    if (font) jfont_destroy(font);
    if (chosen > 0) docwindow_related_choose(x, chosen);
    return nullptr;
}
void *cmd_patch(t_docwindow *x, t_symbol *, long, t_atom *, t_atom *) {
    t_symbol *patch = docwindow_patch(x);
    if (!patch) return nullptr;
    t_atom args[10];
    crosshatch(args);
    long err = 0;
    // The nine atoms passed are args[1] to args[9]; the array size and this count must change
    // together.
    nameload_unique(patch->name, 9, args + 1, 1, 1, &err);
    return nullptr;
}
// An empty result means the page has no online address. enable_online does not check this, so the
// command has to.
void *cmd_web(t_docwindow *x, t_symbol *, long, t_atom *, t_atom *) {
    const std::string online = docindex_onlineurl(web_url(x));
    if (online.empty()) return nullptr;
    t_atom a;
    atom_setsym(&a, gensym(online.c_str()));
    to_control("launchbrowser", 1, &a);
    return nullptr;
}
// Makes a separate plain function for each message, which is the form the command table needs.
template <const char *Message> void *cmd_web_message(t_docwindow *x, t_symbol *, long, t_atom *, t_atom *) {
    if (x->web) object_method(x->web, gensym(Message));
    return nullptr;
}

void *enable_always(t_docwindow *, t_symbol *) { return enabled(true); }
void *enable_fwd(t_docwindow *x, t_symbol *) { return enabled(web_can(x, DC_SYM("canforward"))); }
void *enable_back(t_docwindow *x, t_symbol *) { return enabled(web_can(x, DC_SYM("canback"))); }
void *enable_web(t_docwindow *x, t_symbol *) { return enabled(x->web != nullptr); }
// Asks only whether an index exists. For a page without related pages the command stays enabled
// and shows no menu.
void *enable_related(t_docwindow *x, t_symbol *) { return enabled(x->web && docindex_exists()); }
void *enable_patch(t_docwindow *x, t_symbol *) { return enabled(docwindow_patch(x) != nullptr); }
void *enable_online(t_docwindow *x, t_symbol *) {
    return enabled(x->web && web_url(x).find("file://") != std::string::npos);
}
template <const char *Question> void *enable_web_question(t_docwindow *x, t_symbol *) {
    return enabled(web_can(x, gensym(Question)));
}

// These are named arrays because a string literal cannot be a template argument.
const char kCut[] = "bcut", kCopy[] = "bcopy", kPaste[] = "bpaste", kSelectAll[] = "selectall";
const char kCanCut[] = "cancut", kCanCopy[] = "cancopy", kCanPaste[] = "canpaste", kCanSelectAll[] = "canselectall";

// "updatecommand" (command, result): the command's enabler answers.
void *m_updatecommand(t_docwindow *x, t_symbol *command, long *result, long *) {
    // Set before the lookup, so it is 1 even for a command without an enabler; the on or off
    // answer is the return value.
    if (result) *result = 1;
    t_method enabler = nullptr;
    if (object_getenabler(x, command, &enabler) != RUX_ERR_NONE || !enabler) return nullptr;
    return enabler(x, command);
}

}  // namespace

std::vector<std::string> docwindow_related(t_docwindow *x) {
    std::vector<std::string> items;
    const t_doclist *list = x && x->web ? docindex_find(docindex_key(web_url(x))) : nullptr;
    if (!list) return items;
    // The order must stay that of list->pages, because docwindow_related_choose uses the item
    // number as a position in it. A page without a title shows its name.
    for (const t_docpage &p : list->pages) items.emplace_back(p.title ? p.title->name : p.name->name);
    return items;
}

void docwindow_related_choose(t_docwindow *x, long item) {
    const t_doclist *list = x && x->web ? docindex_find(docindex_key(web_url(x))) : nullptr;
    // With three pages, items 1 to 3 pass. Testing for less than 1 first keeps a negative item
    // from becoming a huge unsigned number.
    if (!list || item < 1 || static_cast<size_t>(item) > list->pages.size()) return;
    const std::string page = std::string(list->pages[static_cast<size_t>(item - 1)].name->name) + list->suffix->name;
    t_atom a;
    atom_setsym(&a, gensym(page.c_str()));
    to_control("showdoc", 1, &a);
}

t_symbol *docwindow_patch(t_docwindow *x) { return x && x->web ? docindex_patch(web_url(x)) : nullptr; }

void docwindow_addcommands(t_class *c) {
    using t_enabler = void *(*)(t_docwindow *, t_symbol *);
    // A row ties the three parts together: "cut" sends "bcut" and is enabled by the answer to
    // "cancut".
    const struct {
        const char *name;
        t_command cmd;
        t_enabler enabler;
    } commands[] = {
        {"browser_fwd", cmd_fwd, enable_fwd},
        {"browser_back", cmd_back, enable_back},
        {"find", cmd_find, enable_always},
        {"browser_home", cmd_home, enable_web},
        {"browser_related", cmd_related, enable_related},
        {"browser_patch", cmd_patch, enable_patch},
        {"browser_web", cmd_web, enable_online},
        {"cut", cmd_web_message<kCut>, enable_web_question<kCanCut>},
        {"copy", cmd_web_message<kCopy>, enable_web_question<kCanCopy>},
        {"paste", cmd_web_message<kPaste>, enable_web_question<kCanPaste>},
        {"selectall", cmd_web_message<kSelectAll>, enable_web_question<kCanSelectAll>},
    };
    for (const auto &command : commands)
        class_addcommand(c, as_method(command.cmd), as_method(command.enabler), nullptr, command.name);
    class_addmethod(c, as_method(m_updatecommand), "updatecommand", A_CANT, 0);
}

}  // namespace rux
