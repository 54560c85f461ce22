// What the files of the GL context layer share.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/gl/plat_gl.h"
#include "pxm_gl_context.h"
#include "pxm_gl_support.h"

namespace pxm::gl {

// The current context record, as pxm_gl_set_context and pxm_gl_create_context leave it.
extern std::atomic<t_pxm_gl_context *> g_current;

// The object's method for a message, or null when its class has none.
t_method method_of(void *object, t_symbol *message);

// The window class "Pixmo Window", registered once.
void sys_init();
// wglChoosePixelFormatARB as a probe through a hidden child of the window finds it, or null.
plat::PROC find_choose_pixel_format(HWND parent);
// The child window over a patcher box, or null after a message.
HWND create_window(void *box, HWND parent);
// The box's "patch_rect" as whole numbers, each saturated into the int range (0 for NaN).
bool patch_rect(void *box, int32_t out[4]);
// A double saturated into the int range; NaN gives 0.
int32_t saturate_int(double v);

// Type 1: checks the matrix and makes the memory device with its bitmap; null after a message.
HDC offscreen_begin(void *matrix, HBITMAP *bitmap);

// The pixel-format choice of context creation: the index, or 0 after the messages.
int choose_format(HDC dc, int target_type, t_pxm_gl_pixelformat *pf, plat::PROC choose_arb);

}  // namespace pxm::gl

// The child windows' procedure: input goes to the parent, pointer positions in the parent's
// coordinates.
plat::LRESULT pxm_gl_wndproc(HWND w, UINT msg, plat::WPARAM wparam, plat::LPARAM lparam);
// Copies a type-1 context's bitmap into its target matrix.
void copyDIBtoMatrix(t_pxm_gl_context *context);
