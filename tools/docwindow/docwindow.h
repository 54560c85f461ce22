// The documentation window "docwindow": a locked patcher with a web view of a documentation
// page and a search field above it. The control object's "showdoc" reuses the current window,
// "opendoc" opens another. Each window has a style whose rectangle is a preference.
#pragma once

#include <string>
#include <vector>

#include "rux_object.h"
#include "rux_symbol.h"

namespace rux {

struct t_docwindow {
    t_object ob;
    t_object *patcher;
    t_object *view;  // the patcher's first view, watched for its rectangle
    t_object *web;   // the "jweb" box
    t_symbol *url;
    t_symbol *style;
    double rect[4];
    t_object *search;  // the "searchentry" box, or null without that plug-in
};

// A window style: its name, its preference rectangle and a copy of it, its background.
struct t_docstyle {
    t_symbol *name;
    double rect[4];
    double *prefrect;
    double bgcolor[4];
};

// Registers "docwindow", defines the rectangle preferences and builds the index from the
// program's documentation folder (once).
void docwindow_initclass();
// The window that "showdoc" reuses, or null.
t_docwindow *docwindow_current();
// The style of that name, or null.
t_docstyle *docstyle_find(t_symbol *name);
// Stores the window's view rectangle as the preference of its style.
void docwindow_storerect(t_docwindow *x);

// The texts of the related-pages menu for the page shown, in menu order (item i + 1).
std::vector<std::string> docwindow_related(t_docwindow *x);
// Shows the related page of that menu item (1 is the first).
void docwindow_related_choose(t_docwindow *x, long item);
// The name of the patch that belongs to the page shown, or null.
t_symbol *docwindow_patch(t_docwindow *x);

}  // namespace rux
