// The loader's internals: external code, the central document loader and its process-wide
// state, shared by the loading entry points, the object maker and the start-up.
#pragma once

#include <functional>
#include <string>

#include "rux_fileformat.h"
#include "rux_hashtab.h"
#include "rux_loader.h"
#include "rux_object.h"

extern "C" {
// Loads the external `filename` of folder `path` (a collective's entry is first written into the
// collectives' private folder) and runs its "main" inside a class-definition context for
// `classname`. 0, or -1 with the failure posted (once until the main-thread queue next runs).
short loader_loadexternal(const char *filename, short path, t_symbol *classname);
// Unloads every external, newest first (quit).
void externals_freeall(void);
// Makes an object of a class found by name: registered, an external, an alias of a classic
// object, or an abstraction. Null (with "%s: No such object" on the box being made) otherwise.
void *object_new_loadclass(t_symbol *name, long argc, t_atom *argv);
// Opens a file named on the command line, by another instance or through the open entries:
// collectives are opened, externals loaded, patcher files loaded and shown. 1 when the file's
// type was one of those, else 0.
short loader_openfile(short path, const char *name);
// The "open" command: a file chosen in the open dialog.
void loader_openwithdialog(void);
// Loads every external and patcher file of the start-up folder `name` (found in the
// application folder, its "support" folder or the support path); nothing when there is none.
void startup_loadfolder(const char *name);
}

namespace rux {

// The file types the loader tells apart.
namespace loadertypes {
constexpr t_fourcc kJSON = FOURCC('J', 'S', 'O', 'N');
constexpr t_fourcc kRuxb = FOURCC('r', 'u', 'x', 'b');
constexpr t_fourcc kText = FOURCC('T', 'E', 'X', 'T');
constexpr t_fourcc kExternal = FOURCC('i', 'L', 'a', 'F');
constexpr t_fourcc kExternalX = FOURCC('i', 'L', 'a', 'X');
constexpr t_fourcc kAnyType = FOURCC('?', '?', '?', '?');
constexpr t_fourcc kCollective = FOURCC('v', 'q', '@', 'c');
constexpr t_fourcc kCollectiveOld = FOURCC('r', 'u', 'x', 'c');
}  // namespace loadertypes

inline bool loader_ispatchertype(t_fourcc t) {
    using namespace loadertypes;
    return t == kJSON || t == kRuxb || t == kText;
}
inline bool loader_isexternaltype(t_fourcc t) {
    using namespace loadertypes;
    return t == kExternal || t == kExternalX || t == kAnyType;
}
inline bool loader_iscollectivetype(t_fourcc t) {
    using namespace loadertypes;
    return t == kCollective || t == kCollectiveOld;
}

// The entry of external code: main(module handle).
using t_extmain = void (*)(void *module);
// Runs an entry inside a definition context as loading an external does (for the built-in
// drivers and tests that have their entry at hand): the constructor an older-style "setup" sets
// up also becomes the object maker's constructor of the object name.
void loader_runmain(t_extmain entry, void *module, const char *filename, short path, t_symbol *objname);
// The "support" folder beside the program, where the libraries that plug-ins link (pxmlib)
// are found when a plug-in's own run path does not lead there.
std::string loader_supportfolder();
// The external's file recorded as failed, and the test; the key is the full native name.
void externals_markfailed(short path, const char *filename);
bool externals_hasfailed(short path, const char *filename);
void externals_clearfailed();
// What releases a library at quit (tests watch the order); null restores the default. Answers
// the one replaced.
// Keeps a loaded module for unloading at quit ("out of memory !" and nothing kept when no node
// can be had).
void externals_remember(void *handle);
using t_externalcloser = void (*)(void *handle);
t_externalcloser externals_setcloser(t_externalcloser closer);
// The central loader: the reader by type, the self-load guard, the loadbang bookkeeping.
void *loader_loadfile(const char *name, short path, t_fourcc type, long argc, t_atom *argv, bool openothers);
// The file loaded as an abstraction: arguments padded, open-others clear.
void *loader_loadabstraction(long argc, t_atom *argv, const char *name, short path, t_fourcc type);
// Empties the stack of files being loaded (every top-level load starts with it empty).
void loader_clearstack();
// Enters the classic patcher maker "vpatcher" in the object maker (start-up).
void loader_initmakers();
// What a caller of fileload_made does with the document it loaded before the document's
// loadbangs are sent (a name it binds the document to is then taken when they run).
using t_loadmade = std::function<void(void *document)>;
// fileload_extended, handing the document to `made` (when it is not empty) before its loadbangs.
void *fileload_made(const char *name, short path, t_fourcc type, long argc, t_atom *argv, long *err,
                    const t_loadmade &made);
// Like fileload_extended with the placeholder arguments, keeping the loading stack.
void *fileload_typed(short path, const char *name, t_fourcc type);
// The file being loaded, innermost first: its name, or null when no file loads.
const char *loader_currentfile();
// True once the program was asked to quit (a signal) or a test asked it: loads stop between
// boxes, drop what they read and let the quit go on.
bool loader_stoprequested();
void loader_requeststop(bool on);
// True, with an error naming it, for a file that exists but is no plain file (a folder, a named
// pipe, a device, a socket): reading it would wait for ever or read without end; and for one
// larger than any real document, which would fill the memory several times over.
bool loader_refusenotregular(const char *name, short path);
// The older formats' patcher maker tells the reading under way of each patcher it makes.
void loader_legacymade(void *patcher);
// Whether the patcher is one the older text under way made and closed ("pop") that nothing holds
// yet: the subpatcher that a box line of the text may take. Never a patcher of another read, one
// still open, or one a box, a bpatcher or a host already holds.
bool loader_legacyloose(void *patcher);
// Whether "#N vpatcher" may open one more patcher: patchers of the older text nest no deeper than
// the JSON reader's bound. A read that met too deep a nesting makes no more patchers and loads
// nothing; outside a read the refusal is told here.
bool loader_legacyroom();
// Whether the older text under way can hold `count` items of which each takes one of its atoms
// at least (a picture's words): true outside a read, when the size is not known, or when it can.
// Otherwise the read is refused (its messages stop, it loads nothing, and the error names the
// file and `what`) and the answer is false.
bool loader_legacyholds(t_atom_long count, const char *what);
// The loader's process-wide state that others read.
long loader_jsondepth();        // nested JSON patcher reads under way
bool loader_collectiveload();   // a file of a collective or of memory is loading
t_hashtab *loader_obexprototype();  // the values every new patcher's obex takes, or null
// What a load hands to fileload_extended instead of the loader, for tests of the callers (null:
// the loader).
using t_fileloader = void *(*)(const char *name, short path, t_fourcc type, long argc, t_atom *argv);
void fileload_setloader(t_fileloader loader);

}  // namespace rux
