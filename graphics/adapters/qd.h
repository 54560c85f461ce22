// The drawing state of the older pen-and-rectangle calls: a pen, two colours, a pen size and an
// open polygon or region, kept for one graphics context.
#pragma once

#include <cstdint>

#include "rux_jgraphics.h"
#include "rux_object.h"
#include "rux_qd.h"

namespace rux {

struct t_qd {
    t_object ob;
    double penx;
    double peny;
    t_jgraphics *context;  // not owned
    t_jrgba forecolor;
    t_jrgba backcolor;
    double penwidth;
    double penheight;
    int16_t openshape;  // 0 none, 1 polygon, 2 region
    // Kept as zero and copied with the state; nothing reads them.
    double reserved1[2];
    int32_t reservedword;
    int16_t reserved2[3];
    double reserved3[4];
};

// Registers "qd" in "nobox": made with no arguments it draws into no context until it is given
// one (qd_initialize).
void qd_initclass();

}  // namespace rux
