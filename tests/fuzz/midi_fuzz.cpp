// Fuzz target: MIDI input. The bytes are cut into packets (each led by its length byte) that
// arrive at an input port of the loopback driver and are parsed for the MIDI input objects
// listening there; the same bytes go one by one into the "midiparse" object.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "midi_drivers/loopback/loopback_driver.cpp"

#include "fuzz_util.h"
#include "rux.h"
#include "rux_sysmidi.h"
#include "app/loading/loader.h"
#include "app/objmaker.h"
#include "system/midi/sysmidi.h"

namespace {

t_sysmidi_port *g_port = nullptr;
void *g_parse = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ruxfuzz::start();
    if (!rux::objmaker_constructor(gensym("midi_loopback")))
        rux::loader_runmain(midi_loopback_main, nullptr, "midi_loopback.vqe", 0, gensym("midi_loopback"));
    if (!rux::sysmidi_loaddriver(0, "midi_loopback.vqe", FOURCC('i', 'L', 'a', 'F'))) std::abort();
    g_port = rux::sysmidi_indextoport(0, 1);
    if (!g_port) std::abort();
    // Listeners of every kind, on every channel and on the port by its letter.
    const char *classes[] = {"midiin", "sysexin", "rtin", "notein", "ctlin", "polyin", "pgmin", "touchin", "bendin"};
    for (const char *name : classes) {
        newinstance(gensym(name), 0, nullptr);
        t_atom port;
        atom_setsym(&port, gensym("a"));
        newinstance(gensym(name), 1, &port);
    }
    g_parse = newinstance(gensym("midiparse"), 0, nullptr);
    if (!g_parse) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 1 << 14) return 0;
    size_t at = 0;
    while (at < size) {
        size_t length = data[at++];
        if (length > size - at) length = size - at;
        std::vector<unsigned char> packet(data + at, data + at + length);
        if (!packet.empty()) sysmidi_parsepacket(0, static_cast<long>(packet.size()), packet.data(), g_port);
        at += length;
    }
    for (size_t i = 0; i < size; ++i) {
        t_atom byte;
        atom_setlong(&byte, data[i]);
        typedmess(static_cast<t_object *>(g_parse), gensym("int"), 1, &byte);
    }
    rux::console_pending_clear();
    return 0;
}
