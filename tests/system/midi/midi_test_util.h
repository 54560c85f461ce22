// Helpers for the MIDI tests: a clean MIDI layer with the loopback driver, settings in a private
// folder, probes that record what MIDI objects send, and a hand-driven scheduler.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rux.h"
#include "app/startup/main_idletick.h"
#include "kernel/kernel_test_util.h"
#include "system/paths/path_test_util.h"
#include "system/midi/sysmidi.h"

namespace ruxtest {

// What the probes heard, in order: "<probe>:<value>" or "<probe>:list a b".
std::vector<std::string> &midi_log();

// Connects a recording probe named `label` to outlet `n` of the object.
void midi_probe(void *object, long n, const std::string &label);
// Connects probes "0", "1", ... to every outlet of the object.
void midi_probe_all(void *object);

// Makes a MIDI object by name, as the object box would.
void *midi_make(const char *name, std::vector<t_atom> args = {});
t_atom sym(const char *s);
t_atom num(long v);

// Records the bytes that a fake driver's send function is given.
std::vector<std::vector<long>> &midi_sent();

// Installs the loopback driver (as loading its file would) and answers it.
t_object *midi_loopback();

// A clean MIDI layer, settings under a private XDG_CONFIG_HOME, console capture, and a scheduler
// driven by hand.
class MidiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Enqueues the bytes on the input port and runs one poll.
    void deliver(t_sysmidi_port *port, std::vector<unsigned char> bytes, double stamp = 0, bool nostamp = true);
    void poll();
    t_sysmidi_port *inport(long i) { return rux::sysmidi_indextoport(i, 1); }
    t_sysmidi_port *outport(long i) { return rux::sysmidi_indextoport(i, 0); }
    std::string settings_file(const std::string &name) const;
    // Makes a MIDI object that is freed when the test ends.
    void *make(const char *name, std::vector<t_atom> args = {});

    TempTree tree;
    ConsoleCapture console;
    rux::SchedHarness *harness = nullptr;

private:
    std::vector<void *> made_;
    std::string saved_xdg_;
    bool had_xdg_ = false;
};

}  // namespace ruxtest
