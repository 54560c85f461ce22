// The JSON patcher reader of the loader: a file is parsed into a dictionary once per outermost
// read (nested reads of the same file take the parsed dictionary from a cache), and a patcher
// is made from its "patcher" entry.
#pragma once

#include "rux_dictionary.h"

namespace rux {

// Reads the file and makes its patcher; null with the failure posted.
void *patcher_readjsonfile(const char *name, short path, long argc, t_atom *argv);
// Parses the text (name null for text from memory) and makes its patcher.
void *patcher_parsejson(const char *name, short path, const char *text, long length, long argc, t_atom *argv);
// Parses JSON text from memory as a read of its own (no file name, no arguments).
void *patcher_parsebuffer(const char *text, long length);
// Makes a patcher from a file dictionary: its "patcher" entry gets the arguments, the file name
// and the folder.
void *patcher_fromdictionary(t_dictionary *d, const char *name, short path, long argc, t_atom *argv);

}  // namespace rux
