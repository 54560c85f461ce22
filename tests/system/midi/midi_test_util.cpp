// The loopback driver is compiled into this test program: the driver plug-in links the shared
// runtime and can only be opened by a program that runs on it (tests/midi_drivers does that).
#include "midi_drivers/loopback/loopback_driver.cpp"

#include "system/midi/midi_test_util.h"

#include "app/loading/loader.h"
#include "app/objmaker.h"

namespace ruxtest {

namespace {

struct t_probe {
    t_object ob;
    // Held by pointer because object_alloc hands out raw object memory and runs no C++
    // constructor. midi_probe makes the string and probe_free deletes it.
    std::string *label;
};

void *probe_int(t_probe *x, long v) {
    midi_log().push_back(*x->label + ":" + std::to_string(v));
    return nullptr;
}

// Writes longs as numbers and other atoms as "?". For a probe labelled "0", the list 60 and a
// symbol becomes "0:list 60 ?".
void *probe_list(t_probe *x, t_symbol *, long ac, t_atom *av) {
    std::string line = *x->label + ":list";
    for (long i = 0; i < ac; ++i)
        line += " " + (av[i].a_type == A_LONG ? std::to_string(av[i].a_w.w_long) : std::string("?"));
    midi_log().push_back(line);
    return nullptr;
}

void *probe_free(t_probe *x) {
    delete x->label;
    return nullptr;
}

// Registers the class on the first call and answers the same one afterwards, so each probe can ask
// for it without a second registration.
t_class *probe_class() {
    static t_class *c = [] {
        t_class *k = class_new("midi_test_probe", nullptr, reinterpret_cast<t_method>(probe_free), sizeof(t_probe),
                               nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(probe_int), "int", A_LONG, 0);
        class_addmethod(k, reinterpret_cast<t_method>(probe_list), "list", A_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Probes live until the end of the test program, like the objects they listen to in a patcher.
std::vector<t_probe *> g_probes;

}  // namespace

// A static inside the function is built on first use, so the log exists whichever file touches it
// first. Callers get the one shared list and may change it.
std::vector<std::string> &midi_log() {
    static std::vector<std::string> log;
    return log;
}

std::vector<std::vector<long>> &midi_sent() {
    static std::vector<std::vector<long>> sent;
    return sent;
}

// The ASSERT macros return from this function only. The calling test runs on after a failure,
// without the probe.
void midi_probe(void *object, long n, const std::string &label) {
    auto *p = static_cast<t_probe *>(object_alloc(probe_class()));
    ASSERT_NE(p, nullptr);
    // Set before the outlet is connected, since both recording methods read the label as soon as
    // something arrives.
    p->label = new std::string(label);
    g_probes.push_back(p);
    t_outlet *o = outlet_nth(object, n);
    ASSERT_NE(o, nullptr) << "outlet " << n;
    ASSERT_EQ(outlet_add(o, p), 0);
}

void midi_probe_all(void *object) {
    for (long n = 0; n < outlet_count(object); ++n) midi_probe(object, n, std::to_string(n));
}

t_atom sym(const char *s) {
    t_atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

t_atom num(long v) {
    t_atom a;
    atom_setlong(&a, static_cast<t_atom_long>(v));
    return a;
}

// Answers null when the object cannot be made. The caller owns the result; MidiTest::make keeps it
// for TearDown instead.
void *midi_make(const char *name, std::vector<t_atom> args) {
    return newinstance(gensym(name), static_cast<short>(args.size()), args.empty() ? nullptr : args.data());
}

t_object *midi_loopback() {
    // The class is installed once per program, but the driver is loaded anew on every call,
    // because a reset between tests drops it.
    if (!rux::objmaker_constructor(gensym("midi_loopback")))
        rux::loader_runmain(midi_loopback_main, nullptr, "midi_loopback.vqe", 0, gensym("midi_loopback"));
    return rux::sysmidi_loaddriver(0, "midi_loopback.vqe", FOURCC('i', 'L', 'a', 'F'));
}

void MidiTest::SetUp() {
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    // Kept apart from the value, so that TearDown can tell a variable that was unset from one that
    // was empty.
    had_xdg_ = xdg != nullptr;
    if (xdg) saved_xdg_ = xdg;
    // Set before the MIDI layer is reset and a driver is loaded, so that settings are read and
    // written in the private tree and not in the user's own folder.
    setenv("XDG_CONFIG_HOME", tree.folder("config").c_str(), 1);
    harness = new rux::SchedHarness;
    rux::sysmidi_installinput();  // other tests of this program replace the poll's MIDI input
    rux::sysmidi_reset();
    midi_log().clear();
    midi_sent().clear();
    // Comes last, to drop what the reset may have printed.
    console.clear();
}

void *MidiTest::make(const char *name, std::vector<t_atom> args) {
    void *x = midi_make(name, std::move(args));
    if (x) made_.push_back(x);
    return x;
}

void MidiTest::TearDown() {
    // The objects go before the reset, while the ports they listen to still exist. A test must not
    // free them itself, or they would be freed twice.
    for (void *x : made_) freeobject(x);
    made_.clear();
    rux::sysmidi_reset();
    delete harness;
    harness = nullptr;
    if (had_xdg_) setenv("XDG_CONFIG_HOME", saved_xdg_.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
}

// The poll runs before this returns, so a test can look at midi_log() on the next line.
void MidiTest::deliver(t_sysmidi_port *port, std::vector<unsigned char> bytes, double stamp, bool nostamp) {
    sysmidi_enqbigpacket(port, bytes.data(), stamp, static_cast<long>(bytes.size()), nostamp ? 1 : 0);
    poll();
}

void MidiTest::poll() { harness->tick(); }

std::string MidiTest::settings_file(const std::string &name) const {
    return tree.at("config/Orvane/Rux 5 Preferences Files/" + name);
}

}  // namespace ruxtest
