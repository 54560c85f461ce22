// Opening a document that exists once: brought forward when open, else loaded and shown.
#pragma once

extern "C" {
// The document loaded (or brought forward), or null.
void *onecopy_fileload(const char *name, short path);
// Registers the class "onecopy" in the "box" namespace (once).
void onecopy_initclass(void);
}
