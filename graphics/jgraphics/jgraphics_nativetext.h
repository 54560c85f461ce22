// The text renderer's switches that the preferences set: native text rendering and the largest
// font size drawn with subpixel antialiasing.
#pragma once

extern "C" {
// 0 or 1, off at start.
char jgraphics_nativetext_get(void);
void jgraphics_nativetext_set(char on);
// 16 at start.
float jgraphics_subpixelmaxheight_get(void);
void jgraphics_subpixelmaxheight_set(float height);
}
