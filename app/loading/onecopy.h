// The class "onecopy" (opening a document that exists once is onecopy_fileload, rux_loader.h).
#pragma once

extern "C" {
// Registers the class "onecopy" in the "box" namespace (once).
void onecopy_initclass(void);
}
