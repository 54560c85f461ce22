// Loading external code: a plug-in library is opened and its "main" runs inside a class
// definition context, so that the classes it defines become known by name.
#pragma once

#include <string>

#include "rux_fileformat.h"
#include "rux_object.h"

#include "app/loader.h"

extern "C" {
// The folder and file type in which the next creation by name looks for an external's file.
void loader_setpath(short path, t_fourcc type);
// Opens a file named on the command line, by another instance or through the open entries:
// collectives are opened, externals loaded, patcher files loaded and shown. 1 when the file's
// type was one of those, else 0. Until patcher documents can be read, a patcher file that loads
// nothing is reported on the console with its full name.
short loader_openfile(short path, const char *name);
// Loads every external and patcher file of the start-up folder `name` (found in the
// application folder, its "support" folder or the support path); nothing when there is none.
void startup_loadfolder(const char *name);
}

namespace rux {
// The entry of external code: main(module handle).
using t_extmain = void (*)(void *module);
// Runs an external's main inside a definition context as loading does: the classes it defines
// take the folder and the file name, and the constructor it sets up becomes the object maker's
// constructor of the object name.
void loader_runmain(t_extmain entry, void *module, const char *filename, short path, t_symbol *objname);

// The "support" folder beside the program, where the libraries that plug-ins link (pxmlib)
// are found when a plug-in's own run path does not lead there.
std::string loader_supportfolder();

// Makes an object by sending its name to the object maker; when the maker knows no constructor
// of that name, the external file of that name is loaded (from the folder set by loader_setpath,
// else along the search path) and the constructor is tried again. Null when no object results.
void *loader_newbyname(t_symbol *name, short ac, t_atom *av);
}
