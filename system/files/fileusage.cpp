// File usage: messages to "#CX" describing the files and folders that an object depends on,
// appended to the caller's binbuf for a tool that gathers them.
#include "rux_binbuf.h"
#include "rux_fileusage.h"
#include "rux_symbol.h"

extern "C" {

RUX_API void fileusage_addfile(t_binbuf *b, long flags, const char *name, short path) {
    if (!b) return;
    binbuf_vinsert(b, "sslsl", gensym("#CX"), gensym("addfile"), flags, gensym(name ? name : ""),
                   static_cast<long>(path));
}

RUX_API void fileusage_addfilename(t_binbuf *b, long flags, const char *name) {
    if (!b) return;
    binbuf_vinsert(b, "ssls", gensym("#CX"), gensym("addfilename"), flags, gensym(name ? name : ""));
}

RUX_API void fileusage_addpathname(t_binbuf *b, long flags, const char *name) {
    if (!b) return;
    binbuf_vinsert(b, "ssls", gensym("#CX"), gensym("addpathname"), flags, gensym(name ? name : ""));
}

RUX_API void fileusage_copyfolder(t_binbuf *b, const char *name, long recursive) {
    if (!b) return;
    binbuf_vinsert(b, "sssl", gensym("#CX"), gensym("copyfolder"), gensym(name ? name : ""), recursive);
}

RUX_API void fileusage_makefolder(t_binbuf *b, const char *name) {
    if (!b) return;
    binbuf_vinsert(b, "sss", gensym("#CX"), gensym("makefolder"), gensym(name ? name : ""));
}

}  // extern "C"
