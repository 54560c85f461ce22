// Fuzz target: the older patcher text, evaluated as the loader evaluates a document (a ".pat"
// file opened through fileload) and as a paste evaluates it into a patcher that exists, then
// every patcher freed. Nothing may crash, leak or leave a patcher behind. The control object's
// messages that would end the run ("quit", "quitnow") are disarmed: the text may send them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_util.h"
#include "rux.h"
#include "rux_binbuf.h"
#include "rux_loader.h"
#include "kernel/objects/object_internal.h"
#include "patcher/files/jpatcher_legacy.h"
#include "system/preferences/preferences.h"

namespace {

void *ignored(t_object *, t_symbol *, long, t_atom *) { return nullptr; }

void disarm_quitting() {
    t_object *control = rux::rux_control();
    if (!control) return;
    for (const char *name : {"quit", "quitnow"})
        if (t_messlist *m = rux::class_findmethod(object_class(control), gensym(name)))
            m->fun = reinterpret_cast<t_method>(ignored);
}

rux::t_jpatcher *empty_patcher() {
    static const std::string json = "{\"patcher\":{\"boxes\":[],\"lines\":[]}}";
    return static_cast<rux::t_jpatcher *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ruxfuzz::start();
    disarm_quitting();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 1 << 16) return 0;
    const long before = rux::jpatcher_count();
    // As a document.
    if (ruxfuzz::write_file("document.pat", data, size))
        ruxfuzz::free_loaded(fileload("document.pat", ruxfuzz::folder().path), before);
    // Pasted, taking the patcher for a "#N vpatcher" line when the size is odd.
    rux::t_jpatcher *target = empty_patcher();
    if (!target) return 0;
    ruxfuzz::Exact text(data, size);
    if (t_binbuf *b = binbuf_new()) {
        char *p = text.data();
        binbuf_text(b, &p, static_cast<long>(text.size()));
        rux::jpatcher_legacypaste(target, b, size & 1);
        freeobject(b);
    }
    ruxfuzz::free_loaded(target, before);
    return 0;
}
