// The MIDI setup window's list over 256 ports (128 inputs, 128 outputs): making the window with
// one row per port, and reading every cell of the list as a drawing of it does.
#include <benchmark/benchmark.h>

#include <string>

#include "rux.h"
#include "graphics/dataview/jdataview.h"
#include "system/midi/sysmidi.h"
#include "tools/midisetup/midisetup.h"
#include "view/ui_startup.h"

namespace {

// Fills the port list with 256 numbered ports, then times opening the setup window over them and
// reading its cells. Both benchmarks begin here, where the reset keeps repeated runs from adding
// to each other's ports. They reach the list through midisetup_get after midisetup_show, and close
// the window before the final reset.
void make_ports() {
    rux::ui_setviewswithoutdisplay(true);
    rux::sysmidi_make();
    rux::sysmidi_reset();
    for (short i = 0; i < 256; ++i)
        sysmidi_createport(static_cast<short>(i + 1), 0, gensym(("port " + std::to_string(i)).c_str()), nullptr,
                           i < 128 ? 1 : 0, SYSMIDI_PORT_ENABLED);
}

void close_window() {
    t_object *setup = rux::midisetup_get(false);
    if (!setup) return;
    t_object *patcher = reinterpret_cast<rux::t_midisetup *>(setup)->patcher;
    // Frees one of the two, not both: the patcher if there is one, otherwise the setup object
    // alone.
    object_free(patcher ? patcher : setup);
}

void BM_MidiSetupListOf256Ports(benchmark::State &state) {
    make_ports();
    long rows = 0;
    for (auto _ : state) {
        rux::midisetup_show();
        rows = rux::deviceviewer_rowcount(rux::midisetup_viewer(rux::midisetup_get(false)));
        state.PauseTiming();
        // Closed outside the timed part, so that the next pass has to make the window again
        // instead of finding it open.
        close_window();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(rows);
    rux::sysmidi_reset();
}
BENCHMARK(BM_MidiSetupListOf256Ports)->Unit(benchmark::kMillisecond);

void BM_MidiSetupCellsOf256Ports(benchmark::State &state) {
    make_ports();
    rux::midisetup_show();
    rux::t_deviceviewer *viewer = rux::midisetup_viewer(rux::midisetup_get(false));
    const long n = rux::deviceviewer_rowcount(viewer);
    // Five columns over one row per port make 256 * 5 = 1,280 cell reads in each pass.
    t_symbol *columns[] = {gensym("kind"), gensym("enable"), gensym("name"), gensym("abbrev"), gensym("offset")};
    char buffer[256];
    for (auto _ : state)
        for (long i = 0; i < n; ++i)
            for (t_symbol *c : columns) {
                // The arguments travel untyped, so the buffer's size is widened to a pointer-sized
                // value to match what the other arguments take up.
                object_method(&viewer->box.header, gensym("getcelltext"), c, rux::deviceviewer_row(viewer, i), buffer,
                              reinterpret_cast<void *>(static_cast<long>(sizeof(buffer))));
                benchmark::DoNotOptimize(buffer[0]);
            }
    state.counters["rows"] = static_cast<double>(n);
    close_window();
    rux::sysmidi_reset();
}
BENCHMARK(BM_MidiSetupCellsOf256Ports)->Unit(benchmark::kMillisecond);

}  // namespace
