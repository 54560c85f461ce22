// The text of a box: a "textfield" object (in "nobox") that holds the text, the settings of how
// it is edited and drawn, and tells its owner box when the text changes.
#pragma once

#include <cstdint>

#include "rux_jgraphics.h"
#include "rux_object.h"

namespace rux::graphics {
class LineMarks;
}

namespace rux {

struct t_textfield {
    t_object ob;
    t_object *owner;
    char *text;         // zero-terminated, in a block of capacity + 1 bytes
    int32_t capacity;
    t_jrgba textcolor;
    double textmargins[4];
    double cellwidth;
    double cellheight;
    t_symbol *emptytext;
    t_object *editview;
    char editwhenunlocked;
    char editonclick;
    char selectallonedit;
    char noactivate;
    char readonly;
    char wordwrap;
    char useellipsis;
    char autoscroll;
    char wantsreturn;
    char wantstab;
    char autofixwidth;
    char isediting;
    char underline;
    char dontsave;
    char visible;
    char ready;
    graphics::LineMarks *marks;  // where lines of a long text begin, as painted; owned, made at need
};

// Registers the class "textfield" in "nobox" (once).
void textfield_initclass();

}  // namespace rux
