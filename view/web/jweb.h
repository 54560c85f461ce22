// The web box "jweb": a page shown in a patcher, with its URL, title, browsing history and
// back/forward stack. Every view that shows the box holds a MyWebComponent, which runs the page
// in an engine (web_engine.h) and reports what it does back here.
#pragma once

#include <cstdint>
#include <deque>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "rux_jbox.h"
#include "rux_object.h"

namespace rux {

class MyWebComponent;

// One history entry (class "jweb_history" in "nobox").
struct t_jweb_history {
    t_object ob;
    t_symbol *url;
    t_symbol *title;
    int32_t views;
    int32_t last_access;  // seconds of the system date-time clock
};

// The history, most recent first, found by URL in constant time, and the back/forward stack.
struct JwebHistory {
    std::list<t_jweb_history *> entries;
    std::unordered_map<t_symbol *, std::list<t_jweb_history *>::iterator> byurl;
    std::deque<t_symbol *> stack;  // most recent first
    int32_t position = 0;          // 0 is the newest
};

// Actions handed to every view component.
enum JwebAction : char {
    JWEB_NONE = 0,
    JWEB_NAVIGATE = 1,
    JWEB_BACK = 2,
    JWEB_FORWARD = 3,
    JWEB_RELOAD = 4,
    JWEB_FINDNEXT = 7,
    JWEB_FINDPREV = 8
};

struct t_jweb {
    t_jbox box;
    void *outlet;
    t_symbol *url;
    t_symbol *title;
    std::vector<MyWebComponent *> *views;  // not owned: the views' box components own them
    char pendingaction;
    char scrollbars;
    char res_report;
    char autosize;
    double rightmargin;
    double bottommargin;
    JwebHistory *history;
    char recordonload;
    t_symbol *prevurl;
    t_symbol *prevtitle;
    t_symbol *pendingurl;
    char patcher_title;
    t_symbol *patcher_title_prefix;
    char enablefind;
    t_object *findmaster;
    char *findtext;
};

// Registers "jweb" in "box" and "jweb_history" in "nobox".
void jweb_register();
t_class *jweb_class();
// The web box of an object, or null.
t_jweb *jweb_cast(void *x);

// ---- what the box does (jweb_navigate.cpp) ----
// Navigates every view to the URL (a pending URL without views); back or forward do not make a
// new visit.
void jweb_navigate(t_jweb *x, t_symbol *url, bool backforward);
void jweb_back(t_jweb *x);
void jweb_forward(t_jweb *x);
void jweb_reload(t_jweb *x);
bool jweb_canback(const t_jweb *x);
bool jweb_canforward(const t_jweb *x);
// Hands the action to every view component, then clears it.
void jweb_handaction(t_jweb *x, char action);
// A view finished loading a page (its canonical URL): the visit is recorded and reported.
void jweb_pageloaded(t_jweb *x, const std::string &url);
// The page's title changed.
void jweb_titlechanged(t_jweb *x, const std::string &title);
// A navigation failed: the previous URL and title come back and "error" goes out.
void jweb_navfailed(t_jweb *x, long status);
// A link of a private scheme: "rux:" to the application object, "ruxmessage:" out of the box.
void jweb_link(t_jweb *x, bool toApplication, const std::string &rest);
// Keeps the box's right and bottom gaps in the view when autosize is on.
void jweb_autosize(t_jweb *x, t_object *view);
// Records the gaps from the view's visible canvas.
void jweb_recordmargins(t_jweb *x, t_object *view);

// ---- history (jweb_history.cpp) ----
void jweb_recordvisit(t_jweb *x, t_symbol *url);
void jweb_history_free(t_jweb *x);
// Writes "history" url title views last_access for every entry, then "history" "done".
void jweb_gethistory(t_jweb *x);
// Writes the history file named by the atoms (see the "writehistory" message); 0 when written.
long jweb_writehistory(t_jweb *x, long ac, t_atom *av);
// The history folder ("Orvane" in the settings folder, made with mode 0700), or "".
std::string jweb_historyfolder();
t_class *jweb_history_class();

// ---- drawing (jweb_paint.cpp) ----
void jweb_paintplaceholder(t_jweb *x, t_object *view);

}  // namespace rux
