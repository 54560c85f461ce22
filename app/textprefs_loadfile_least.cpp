// The least form of the loader's text-preference entry: the file is read as binbuf text and its
// messages are evaluated. Binary binbuf files wait for the binary reader and are skipped.
#include "app/textprefs_loadfile.h"

#include <vector>

#include "rux_binbuf.h"
#include "rux_oldclass.h"
#include "rux_path.h"
#include "rux_sysfile.h"
#include "rux_sysmem.h"
#include "kernel/binbuf.h"

namespace {

// The file's messages as a binbuf, or null when it cannot be read.
t_binbuf *read_messages(short path, const char *name) {
    t_sysfile *f = nullptr;
    if (path_opensysfile(name, path, &f, PATH_READ_PERM) != 0 || !f) return nullptr;
    t_handle text = nullptr;
    t_rux_err err = sysfile_readtohandle(f, &text);
    sysfile_close(f);
    if (err != 0 || !text) {
        if (text) sysmem_freehandle(text);
        return nullptr;
    }
    long length = static_cast<long>(sysmem_handlesize(text));
    std::vector<char> token(32768);
    std::vector<t_atom> atoms;
    char *cursor = *text;
    long n = 0;
    t_atom a;
    while (readatom(token.data(), &cursor, &n, length, &a)) atoms.push_back(a);
    sysmem_freehandle(text);
    t_binbuf *b = binbuf_new();
    if (b && !atoms.empty() && rux::binbuf_addatoms(b, static_cast<long>(atoms.size()), atoms.data(), false, false) != 0) {
        freeobject(b);
        return nullptr;
    }
    return b;
}

}  // namespace

extern "C" void *textpreferences_loadfile(short path, const char *name) {
    if (!name) return nullptr;
    static const t_fourcc kTypes[] = {FOURCC('r', 'u', 'x', 'b'), FOURCC('T', 'E', 'X', 'T')};
    t_fileinfo info{};
    if (path_extendedfileinfo(name, path, &info, kTypes, 2, 1) != 0) return nullptr;
    if (info.type != FOURCC('T', 'E', 'X', 'T')) return nullptr;
    t_binbuf *b = read_messages(path, name);
    if (!b) return nullptr;
    path_setdefault(path, 0);
    binbuf_eval(b, 0, nullptr, nullptr);
    freeobject(b);
    return nullptr;
}
