// The box colour palette and the general palette.
#include "app/palette.h"

#include "rux_palette.h"
#include "rux_symbol.h"
#include "rux_textprefs.h"
#include "system/info/post.h"
#include "system/preferences/preferences.h"

namespace rux {

namespace {

// Channels are 16 bits wide. Entries 1 to 15 can be changed through boxcolor_set; entry 0 keeps
// the value given here, which boxcolor_get relies on as its fallback.
RGBColor g_boxcolors[16] = {
    {0xaaaa, 0xaaaa, 0xaaaa}, {0xcccc, 0x9c28, 0x6147}, {0xffff, 0xbd6f, 0x9c28}, {0xcccc, 0x8ccc, 0x8ccc},
    {0xffff, 0x9c28, 0x9c28}, {0xffff, 0xe3d6, 0x170a}, {0x28f5, 0xcccc, 0x8ccc}, {0x4a3d, 0x9c28, 0x6147},
    {0x6147, 0x9c28, 0x9c28}, {0x9c28, 0xb332, 0xffff}, {0xc28e, 0xb5c1, 0xcf5b}, {0x9999, 0x9999, 0xffff},
    {0x6666, 0x6666, 0xcccc}, {0x9999, 0x6666, 0x9999}, {0xffff, 0x5c28, 0xae13}, {0xffff, 0x8a3c, 0xd709},
};

const RGBColor kPalette[48] = {
    {0xffff, 0xffff, 0xffff}, {0x0000, 0x0000, 0x0000}, {0xce00, 0x9c00, 0x6300}, {0xffff, 0x6666, 0x3333},
    {0x2900, 0xcc00, 0x8d00}, {0x0000, 0xbbbb, 0x0000}, {0x3100, 0x9c00, 0x6300}, {0x3333, 0x6666, 0x6666},
    {0x9999, 0xffff, 0xffff}, {0x0000, 0x9999, 0xffff}, {0x0000, 0x0000, 0xdddd}, {0x3333, 0x0000, 0x9999},
    {0xc300, 0xb600, 0xd100}, {0x9999, 0x9999, 0xffff}, {0x6666, 0x6666, 0xcccc}, {0x3333, 0x3333, 0x6666},
    {0xffff, 0x5d00, 0xd700}, {0x9999, 0x0000, 0x6666}, {0x9999, 0x6666, 0x9999}, {0xffff, 0xffff, 0xcccc},
    {0xeeee, 0xeeee, 0xeeee}, {0xdddd, 0xdddd, 0xdddd}, {0xcccc, 0xcccc, 0xcccc}, {0xbbbb, 0xbbbb, 0xbbbb},
    {0xaaaa, 0xaaaa, 0xaaaa}, {0x8888, 0x8888, 0x8888}, {0x7777, 0x7777, 0x7777}, {0x5555, 0x5555, 0x5555},
    {0x4444, 0x4444, 0x4444}, {0x2222, 0x2222, 0x2222}, {0x1111, 0x1111, 0x1111}, {0xffff, 0xbe00, 0x9d00},
    {0xffff, 0xe500, 0x1800}, {0xdddd, 0x0000, 0x0000}, {0xffff, 0x9999, 0x9999}, {0x9c00, 0xb500, 0xffff},
    {0xffff, 0x8b00, 0xd700}, {0x6300, 0x9c00, 0x9c00}, {0xce00, 0x8e00, 0x8e00}, {0x7000, 0x1c69, 0x4d6b},
    {0x8000, 0x3f6e, 0x394f}, {0x7657, 0x8ddd, 0x6c79}, {0x534f, 0x5900, 0x2ab8}, {0x5586, 0x8653, 0x9000},
    {0xd000, 0x8f22, 0x26b0}, {0x8e00, 0x6dbf, 0xcddd}, {0xbddd, 0xa37c, 0xb0c9}, {0x5eb3, 0xcddd, 0xcddd},
};

}  // namespace

// An index outside 0 to 47 gives black, the same colour as entry 1, so the result alone does not
// tell a caller that the index was bad.
RGBColor palette_getcolor(long index) {
    if (index < 0 || index >= 48) return {0, 0, 0};
    return kPalette[index];
}

RGBColor boxcolor_get(long index) { return g_boxcolors[index >= 0 && index < 16 ? index : 0]; }

// Refuses entry 0 as well as indexes out of range. The change is made in memory only;
// boxcolors_write has to be called to put it on disk.
bool boxcolor_set(long index, RGBColor c) {
    if (index < 1 || index > 15) return false;
    g_boxcolors[index] = c;
    return true;
}

// All 16 bits of each channel must match: {0xcccc, 0x9c28, 0x6147} gives 1 with the initial table,
// while {0xcc00, 0x9c00, 0x6100} gives -1. When two entries hold the same colour, the lower index
// wins.
long boxcolor_rgb2index(const RGBColor &c) {
    for (long i = 0; i < 16; ++i)
        if (g_boxcolors[i].red == c.red && g_boxcolors[i].green == c.green && g_boxcolors[i].blue == c.blue) return i;
    return -1;
}

void boxcolors_write() {
    short folder = 0;
    // The folder is settled before the buffer is opened, so neither early return leaves an open
    // buffer behind.
    if (preferences_getpath("", true, &folder) != 0) return;
    t_binbuf *b = textpreferences_open();
    if (!b) return;
    for (long i = 0; i < 16; ++i) {
        const RGBColor &c = g_boxcolors[i];
        // Only the high byte of a channel is written: 0x9c28 becomes 156 and its low byte 0x28 is
        // lost. The casts and the 0L give each "l" of the format a long.
        textpreferences_add(b, "slllll", gensym("boxcolor"), i, static_cast<long>(c.red >> 8),
                            static_cast<long>(c.green >> 8), static_cast<long>(c.blue >> 8), 0L);
    }
    textpreferences_close(b, "ruxboxcolors.txt", folder);
}

}  // namespace rux

extern "C" {

RUX_API RGBColor *box_getcolor(void *, short index, RGBColor *out) {
    post_bug("box_getcolor: we need a simple way to do this.");
    // Out of range, *out stays as the caller left it; boxcolor_get's fallback to entry 0 is not
    // reached from here.
    if (out && index >= 0 && index < 16) *out = rux::boxcolor_get(index);
    return out;
}

RUX_API short boxcolor_rgb2index(const RGBColor *c) {
    // The narrowing loses nothing, as the result lies between -1 and 15.
    return c ? static_cast<short>(rux::boxcolor_rgb2index(*c)) : -1;
}

RUX_API RGBColor *palette_getcolor(void *, short index, RGBColor *out) {
    // Unlike the C++ function, a bad index leaves *out untouched instead of making it black.
    if (out && index >= 0 && index < 48) *out = rux::palette_getcolor(index);
    return out;
}

RUX_API void forecolor(void *) { post_bug("forecolor: not supported"); }
RUX_API void backcolor(void *) { post_bug("backcolor: not supported"); }
RUX_API void colorinfo(void *) { post_bug("colorinfo: not supported"); }

}  // extern "C"
