// Collectives: the collective and entry records and the module's internal interface.
#pragma once

#include <string>
#include <vector>

#include "rux_object.h"
#include "rux_xpcoll.h"
#include "xpcoll_entry.h"

struct t_xpcoll {
    t_object ob;
    t_symbol *name;          // the collective's file name
    t_linklist *entries;     // t_xpcentry objects in directory order (owned)
    short path;              // the collective's own path id (positive)
    short filepath;          // the folder of its file; XPCOLL_MEMORY_PATH over an open file
    t_sysfile *file;
    int32_t load1;
    int32_t load2;
    char loading;            // set while xpcoll_load runs its loads
    int32_t refcount;
    t_object *client;
    t_xpcoll_clientfn clientfn;
    std::vector<t_handle> *decrypted;  // contents handed out by decryptors, freed with the collective
};

struct t_xpcentry {
    t_object ob;
    t_xpcoll *owner;
    t_symbol *lname;  // the lower-case name, the lookup key; null without a name
    uint32_t offset;
    uint32_t unused1;
    uint32_t unused2;
    t_fourcc type;
    uint32_t size;
    t_fourcc rsrctype;
    t_symbol *rsrcname;
    uint32_t flags;  // XPCENTRY_FLAG_*
    int32_t rsrcid;
    int32_t version;
    t_symbol *author;
    t_fourcc creatortype;
    int32_t creatorversion;
    uint32_t compdata;
    uint32_t checksum;
    t_symbol *decryptor;  // a class name, or the empty symbol
    t_symbol *filename;   // as written
};

enum : uint32_t {
    XPCENTRY_FLAG_LOAD = 1,   // loaded when the collective is loaded
    XPCENTRY_FLAG_HIDDEN = 2  // not found by name
};

namespace rux {

// The lower-case form of a name as the lookups use it, cut to 511 characters.
std::string xpcoll_lower(const char *name);

// --- collectives (xpcoll.cpp)
// A new collective with the next path id, entered in the list.
t_xpcoll *xpcoll_new(t_symbol *name, short filepath, t_sysfile *file);
t_xpcentry *xpcentry_new(t_xpcoll *owner);
// The open collectives in opening order.
std::vector<t_xpcoll *> xpcoll_list();
t_xpcoll *xpcoll_frompath(short path);
std::vector<t_xpcentry *> xpcoll_entries(t_xpcoll *x);
// The control object's settings: "dumpxpcolls" (trace of the directory reader) and
// "cantclosetoplevelpatchers" (read when a loaded patcher is told "frontcoll").
void xpcoll_setdump(long on);
bool xpcoll_dump();
void xpcoll_setcantclosetoplevelpatchers(long on);

// --- the directory (xpcoll_directory.cpp)
// Reads the directory from the collective's file: 0, a platform error, or -1.
long xpcoll_readdirectory(t_xpcoll *x);
// The four characters of a code for the trace ("<zero>" for 0), in a static buffer.
const char *xpcoll_typestr(t_fourcc code);

// --- the private temporary folder (xpcoll_temp.cpp)
// A plain file name: no separator, not "." or "..", not empty.
bool xpcoll_plainname(const char *name);
// Writes an 'aPcs' entry into the temporary folder and loads it from there.
void xpcoll_writelibrary(t_xpcoll *x, t_xpcentry *e);
// Writes the external `name` of the collective `path` into the temporary folder and loads it
// from there; 0 or -1.
short xpcoll_loadexternal(short path, const char *name, t_symbol *classname);
// The folder's full name, made on first need; "" when it cannot be made.
std::string xpcoll_tempfolder();

}  // namespace rux
