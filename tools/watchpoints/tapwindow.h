// The Watchpoints window: a locked patcher holding one list box ("tapviewer") whose data view
// shows a row ("tapdisplay") for every watchpoint. One controller ("tapcontroller") owns the
// window; it and the list box exist at most once.
#pragma once

#include <string>
#include <vector>

#include "rux_dictionary.h"
#include "rux_jbox.h"
#include "rux_jrgba.h"
#include "rux_object.h"
#include "tools/watchpoints/wiretap.h"

namespace rux {

struct t_tapviewer;

struct t_tapdisplay {
    t_object ob;
    t_wiretap *watchpoint;  // null once its watchpoint went
    t_tapviewer *viewer;
    t_symbol *patchertitle;
};

struct t_tapviewer {
    t_jbox box;
    t_jrgba brgba;
    t_jrgba frgba;
    t_jrgba frgba2;
    t_object *dataview;                 // owned
    std::vector<t_tapdisplay *> *rows;  // owned, with the rows
    double rowheight;
    std::string *cluetitle;
    std::string *cluetext;
};

struct t_tapcontroller {
    t_object ob;
    t_object *viewer;
    t_object *patcher;
    t_dictionary *columnwidths;  // from "tapwindow.ruxpref", or null
};

// The list box's class and the rows' class (tapviewer.cpp).
void tapviewer_initclass();
// The process's list box, or null.
t_tapviewer *tapviewer_get();
// Shows the window, making it first when needed (the thing of "tapcontroller_show").
void tapcontroller_show();
// The process's controller, or null.
t_tapcontroller *tapcontroller_get();
// The remembered window rectangle.
void tapwindow_getrect(double rect[4]);

}  // namespace rux
