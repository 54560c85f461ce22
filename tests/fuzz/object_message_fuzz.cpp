// Fuzz target: a built-in object made from the first line of the input as an object box makes it
// from its text ("route 1 2 foo"), then sent the messages of the other lines, each into the inlet
// its first number names ("1 set 7"; a line without one goes to the left inlet), its outlets
// heard by a sink that takes anything. The object is freed and the queue run after each input.
// Nothing may crash, and what an object left queued must not outlive it.
//
// Only the classes below are made: objects that reach files, windows or the MIDI drivers are left
// out, and so are the messages that read, write or open anything and the words that name what the
// runtime bound to a symbol, so that an input can neither change the machine's files, nor wait on
// a dialog or a device, nor drive the program itself.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "rux.h"
#include "system/scheduling/sched.h"

namespace {

const std::set<std::string> &allowed_classes() {
    static const std::set<std::string> names = {
        "loadbang", "closebang", "freebang", "active", "print", "i", "int", "f", "float", "pack", "unpack",
        "swap", "fswap", "trigger", "t", "list", "change", "+", "-", "*", "/", ">", ">=", "<", "<=", "==",
        "!=", "&", "|", "&&", "||", "%", "<<", ">>", "gate", "random", "switch", "send", "s", "receive",
        "r", "value", "v", "abs", "bangbang", "b", "select", "sel", "expr", "midiformat", "midiparse",
        "accum", "seq", "follow", "stripnote", "sustain", "bag", "setclock", "if", "opened", "grab",
        "messfilt", "route", "error", "pvar", "key", "keyup"};
    return names;
}


struct t_sink {
    t_object ob;
};

void *sink_any(t_sink *, t_symbol *, long, t_atom *) { return nullptr; }
void *sink_bang(t_sink *) { return nullptr; }
void *sink_int(t_sink *, long) { return nullptr; }
void *sink_float(t_sink *, double) { return nullptr; }

t_class *sink_class() {
    static t_class *c = [] {
        t_class *k = class_new("object_message_fuzz_sink", nullptr, nullptr, sizeof(t_sink), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(sink_bang), "bang", 0);
        class_addmethod(k, reinterpret_cast<t_method>(sink_int), "int", A_LONG, 0);
        class_addmethod(k, reinterpret_cast<t_method>(sink_float), "float", A_FLOAT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(sink_any), "list", A_GIMME, 0);
        class_addmethod(k, reinterpret_cast<t_method>(sink_any), "anything", A_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}


// Sends one line's message as a message box would: a leading number makes an int, a float or
// a list, a leading symbol is the selector.
void send_line(t_object *x, const std::vector<t_atom> &line, long inlets) {
    if (std::any_of(line.begin(), line.end(), ruxfuzz::names_bound_thing)) return;
    std::vector<t_atom> atoms = line;
    long inlet = 0;
    if (atoms.size() > 1 && atoms[0].a_type == A_LONG) {
        inlet = atoms[0].a_w.w_long;
        atoms.erase(atoms.begin());
    }
    if (inlet < 0 || inlet >= std::max(inlets, 1L)) return;
    auto *target = static_cast<t_object *>(inlet == 0 ? static_cast<void *>(x) : inlet_nth(x, inlet));
    if (!target || atoms.empty()) return;
    if (atoms[0].a_type == A_SYM) {
        t_symbol *selector = atoms[0].a_w.w_sym;
        if (!selector || ruxfuzz::reaches_outside(selector->name)) return;
        typedmess(target, selector, static_cast<long>(atoms.size() - 1), atoms.data() + 1);
        return;
    }
    if (atoms.size() == 1 && atoms[0].a_type == A_LONG) {
        typedmess(target, gensym("int"), 1, atoms.data());
    } else if (atoms.size() == 1 && atoms[0].a_type == A_FLOAT) {
        typedmess(target, gensym("float"), 1, atoms.data());
    } else {
        typedmess(target, gensym("list"), static_cast<long>(atoms.size()), atoms.data());
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ruxfuzz::start();
    sink_class();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096) return 0;
    const std::vector<std::string> lines = ruxfuzz::lines_of(data, size);
    std::vector<t_atom> box = ruxfuzz::atoms_of(lines[0]);
    if (box.empty() || box[0].a_type != A_SYM || !box[0].a_w.w_sym) return 0;
    if (!allowed_classes().count(box[0].a_w.w_sym->name)) return 0;
    if (std::any_of(box.begin() + 1, box.end(), ruxfuzz::names_bound_thing)) return 0;
    t_symbol *name = box[0].a_w.w_sym;
    box.erase(box.begin());
    auto *x = static_cast<t_object *>(
        newinstance(name, static_cast<short>(box.size()), box.empty() ? nullptr : box.data()));
    if (!x) {
        rux::console_pending_clear();
        return 0;
    }
    std::vector<t_object *> sinks;
    for (long n = 0; n < outlet_count(x); ++n) {
        auto *sink = static_cast<t_object *>(object_alloc(sink_class()));
        if (t_outlet *o = outlet_nth(x, n)) outlet_add(o, sink);
        sinks.push_back(sink);
    }
    const long inlets = inlet_count(x);
    for (size_t i = 1; i < lines.size(); ++i) send_line(x, ruxfuzz::atoms_of(lines[i]), inlets);
    freeobject(x);
    for (t_object *sink : sinks) freeobject(sink);
    rux::sched_runqueue();
    rux::console_pending_clear();
    return 0;
}
