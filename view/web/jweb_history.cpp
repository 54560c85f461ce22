// The web box's history: one entry per URL visited (most recent first, with its number of visits
// and the time of the last), the back/forward stack, and the history file.
#include <cerrno>
#include <cstring>
#include <string>

#include "rux_atom.h"
#include "rux_class.h"
#include "rux_dialog.h"
#include "rux_fileformat.h"
#include "rux_object.h"
#include "rux_outlet.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_systime.h"
#include "rux_xmltree.h"
#include "patcher/interface/classattr.h"
#include "system/preferences/preferences.h"
#include "view/web/jweb.h"

namespace rux {

namespace {

// Null until jweb_history_class registers the class. history_new allocates from it, so entries can
// only be made after that call.
t_class *g_history = nullptr;

// An entry starts with empty symbols and 0 views, so the increment in jweb_recordvisit makes the
// first visit count as 1.
void *history_new() {
    auto *h = static_cast<t_jweb_history *>(object_alloc(g_history));
    if (!h) return nullptr;
    h->url = h->title = gensym("");
    h->views = 0;
    h->last_access = 0;
    return h;
}

void history_free(t_jweb_history *) {}

// A scheme and host alone get a final slash.
t_symbol *visit_key(t_symbol *url) {
    const char *s = url->name;
    size_t slashes = 0, n = std::strlen(s);
    for (size_t i = 0; i < n; ++i) slashes += s[i] == '/';
    if (slashes <= 2 && (n == 0 || s[n - 1] != '/')) return gensym((std::string(s) + "/").c_str());
    return url;
}

// Only a plain file name may name a history file: no folder, no way out of the history folder.
bool plain_name(const char *name) {
    return name && *name && !std::strchr(name, '/') && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

}  // namespace

// Registers the class on the first call and returns the same pointer afterwards. A failed
// registration leaves g_history null, so the next call tries again.
t_class *jweb_history_class() {
    if (!g_history) {
        t_class *c = class_new("jweb_history", as_method(history_new), as_method(history_free), sizeof(t_jweb_history),
                               nullptr, 0);
        if (!c) return nullptr;
        class_register(PATCHER_SYM("nobox"), c);
        g_history = c;
    }
    return g_history;
}

// Called by jweb_pageloaded for a finished load. It updates two separate records: the list of
// entries, which every load touches, and the back/forward stack, which changes only when
// recordonload is set.
void jweb_recordvisit(t_jweb *x, t_symbol *url) {
    if (!x || !url || !url->name[0]) return;
    if (!x->history) {
        error("NO HISTORY!");
        return;
    }
    JwebHistory &h = *x->history;
    // The key is fixed before the lookup, so a host with and without its final slash shares one
    // entry and one place in the stack.
    url = visit_key(url);
    t_jweb_history *entry = nullptr;
    auto found = h.byurl.find(url);
    if (found != h.byurl.end()) {
        entry = *found->second;
        // The list holds pointers, so erasing takes out the node and leaves the entry alive with
        // its view count. The pointer has to be read first, and the iterator in byurl is stale
        // until it is set again below.
        h.entries.erase(found->second);
    } else {
        entry = static_cast<t_jweb_history *>(object_new(PATCHER_SYM("nobox"), PATCHER_SYM("jweb_history")));
        if (!entry) {
            error("NO HISTORY!");
            return;
        }
    }
    entry->url = url;
    entry->title = x->title ? x->title : gensym("");
    entry->views += 1;
    entry->last_access = static_cast<int32_t>(systime_seconds());
    h.entries.push_front(entry);
    // byurl holds list positions, so it must be updated whenever an entry moves. The container
    // behind entries must keep the other iterators valid across insertions and removals.
    h.byurl[url] = h.entries.begin();
    // A load started by back or forward arrives with recordonload at 0: it counts as a visit but
    // must leave the stack and the position alone.
    if (x->recordonload) {
        // The front of the stack is the newest page and position counts back from it. With D
        // visited from the stack C, B, A at position 2, C and B are dropped and the stack becomes
        // D, A. The minimum keeps the erased range inside the stack.
        const size_t drop = static_cast<size_t>(h.position) < h.stack.size() ? static_cast<size_t>(h.position) : h.stack.size();
        h.stack.erase(h.stack.begin(), h.stack.begin() + static_cast<long>(drop));
        h.position = 0;
        // Loading the page that is already at the front, as a reload does, adds no second copy.
        if (h.stack.empty() || h.stack.front() != url) h.stack.push_front(url);
    }
    // The suppression lasts for one recorded load. A later load is stacked even if jweb_navigate
    // did not start it.
    x->recordonload = 1;
}

// The entries list owns the entry objects; byurl and the stack only refer to them or to their
// URLs. Setting the pointer to null makes the other history functions return early afterwards.
void jweb_history_free(t_jweb *x) {
    if (!x || !x->history) return;
    for (t_jweb_history *e : x->history->entries) object_free(e);
    delete x->history;
    x->history = nullptr;
}

// Sends one message per entry, newest first, with URL, title, visits and last access. The closing
// "done" tells the receiver that the list is complete, and it is sent for an empty list too.
void jweb_gethistory(t_jweb *x) {
    if (!x || !x->history) return;
    auto *out = static_cast<t_outlet *>(x->outlet);
    for (const t_jweb_history *e : x->history->entries) {
        t_atom av[4];
        atom_setsym(av, e->url);
        atom_setsym(av + 1, e->title);
        atom_setlong(av + 2, e->views);
        atom_setlong(av + 3, e->last_access);
        outlet_anything(out, PATCHER_SYM("history"), 4, av);
    }
    t_atom done;
    atom_setsym(&done, PATCHER_SYM("done"));
    outlet_anything(out, PATCHER_SYM("history"), 1, &done);
}

// An empty result means failure, and the error has been posted by then, so callers need only test
// for it.
std::string jweb_historyfolder() {
    if (preferences_appdatafolder().empty()) {
        error("jweb: error locating user-domain Application Data folder");
        return std::string();
    }
    int err = 0;
    std::string folder = preferences_makerfolder(&err);
    if (folder.empty()) error("jweb: error %d path_createfolder looking for or creating user-domain Orvane folder", err);
    return folder;
}

// A symbol as first argument names a file in the history folder; with no argument, or one of
// another type, the user chooses in a dialog. An empty history returns -1 before either, so no
// dialog opens and no file is written.
long jweb_writehistory(t_jweb *x, long ac, t_atom *av) {
    if (!x || !x->history || x->history->entries.empty()) return -1;
    std::string full;
    t_symbol *which = ac > 0 && av && av[0].a_type == A_SYM ? atom_getsym(av) : nullptr;
    if (which) {
        const char *name = which->name;
        // The two reserved words stand for fixed file names. Symbols are unique per text, so
        // comparing pointers is enough.
        if (which == PATCHER_SYM("_default")) name = "jweb_history.xml";
        else if (which == PATCHER_SYM("_documentation")) name = "jweb_documentation_history.xml";
        if (!plain_name(name)) {
            error("jweb: writehistory: %s is not a plain file name", name);
            return -1;
        }
        const std::string folder = jweb_historyfolder();
        if (folder.empty()) return -1;
        full = folder + "/" + name;
    } else {
        // The buffer goes both ways: it offers the default name to the dialog and is then used
        // with path to build the full name.
        char name[MAX_FILENAME_CHARS];
        std::strncpy(name, "jweb_history.xml", sizeof name);
        short path = 0;
        t_fourcc type = FOURCC('T', 'E', 'X', 'T');
        if (saveasdialog_extended(name, &path, &type, &type, 1) != 0) return -1;
        char buf[MAX_PATH_CHARS];
        if (path_topotentialname(path, name, buf, 0) != 0) return -1;
        full = buf;
    }
    t_xmltree_document *doc = xmltree_document_new();
    if (!doc) {
        error("could not create new XML document");
        return -1;
    }
    xmltree_document_createheader(doc, PATCHER_SYM("utf-8"));
    t_xmltree_element *root = xmltree_document_createelement(doc, PATCHER_SYM("jweb_history"));
    xmltree_node_appendchild(&doc->node, &root->node);
    // Entries are written in list order, newest first. A page visited three times gives one
    // history_entry with views 3, not three elements.
    for (const t_jweb_history *e : x->history->entries) {
        t_xmltree_element *item = xmltree_document_createelement(doc, PATCHER_SYM("history_entry"));
        xmltree_element_setattribute_sym(item, PATCHER_SYM("url"), e->url);
        xmltree_element_setattribute_sym(item, PATCHER_SYM("title"), e->title);
        xmltree_element_setattribute_long(item, PATCHER_SYM("views"), e->views);
        xmltree_element_setattribute_long(item, PATCHER_SYM("last_access"), e->last_access);
        xmltree_node_appendchild(&root->node, &item->node);
    }
    t_atom target;
    atom_setsym(&target, gensym(full.c_str()));
    xmltree_document_write(doc, nullptr, 1, &target);
    object_free(doc);
    return 0;
}

}  // namespace rux
