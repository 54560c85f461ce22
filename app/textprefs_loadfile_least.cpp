// The least form of the loader's text-preference entry: the file is read as a binbuf (text or
// binary by its type) and its messages are evaluated, the file's folder being the default path.
#include "app/textprefs_loadfile.h"

#include "rux_binbuf.h"
#include "rux_oldclass.h"
#include "rux_path.h"

extern "C" void *textpreferences_loadfile(short path, const char *name) {
    if (!name) return nullptr;
    static const t_fourcc kTypes[] = {FOURCC('r', 'u', 'x', 'b'), FOURCC('T', 'E', 'X', 'T')};
    t_fileinfo info{};
    if (path_extendedfileinfo(name, path, &info, kTypes, 2, 1) != 0) return nullptr;
    if (info.type != kTypes[0] && info.type != kTypes[1]) return nullptr;
    t_binbuf *b = binbuf_new();
    if (!b) return nullptr;
    if (binbuf_read(b, name, path, info.type == kTypes[0]) == 0) {
        path_setdefault(path, 0);
        binbuf_eval(b, 0, nullptr, nullptr);
    }
    freeobject(b);
    return nullptr;
}
