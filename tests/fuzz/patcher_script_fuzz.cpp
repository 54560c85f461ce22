// Fuzz target: a small patcher sent the messages of the input's lines, as a "thispatcher" box or
// a plug-in sends them to its patcher ("script newdefault x 10 10 + 1", "script connect a 0 b 1",
// "script send c bang", "script delete b", ...): boxes are made, named, connected, sent messages
// and deleted in any order. A line beginning with "ctl" goes to the patcher's controller instead,
// as the editing tools send it ("ctl moveboxes patching_rect 5 5 a b", "ctl removeobjects a",
// "ctl undo", "ctl redo", "ctl begintransaction", "ctl endtransaction"), so that edits and their
// undoing mix with scripting. Nothing may crash, and the patcher must free whole afterwards.
//
// A line any of whose words would read, write or open a file, a window or a dialog, or end the
// patcher, or names something the runtime bound to a symbol, is left out: scripting can send any
// message to any box it makes, and an input must neither change the machine's files, nor wait on a
// dialog, nor drive the program itself.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "rux.h"
#include "rux_jpatcher.h"
#include "rux_loader.h"
#include "system/scheduling/sched.h"

namespace {

// Boxes named (and with the ids) a to e: a loadbang, an adder, a message box, a print and a thispatcher.
const char kPatcher[] =
    R"({"patcher":{"fileversion":1,"rect":[100,100,400,300],"boxes":[)"
    R"({"box":{"ruxclass":"newobj","text":"loadbang","id":"a","varname":"a","numinlets":1,"numoutlets":1,"patching_rect":[10,10,60,22]}},)"
    R"({"box":{"ruxclass":"newobj","text":"+ 1","id":"b","varname":"b","numinlets":2,"numoutlets":1,"patching_rect":[10,50,60,22]}},)"
    R"({"box":{"ruxclass":"message","text":"3 4, $1","id":"c","varname":"c","numinlets":2,"numoutlets":1,"patching_rect":[100,10,60,22]}},)"
    R"({"box":{"ruxclass":"newobj","text":"print p","id":"d","varname":"d","numinlets":1,"numoutlets":0,"patching_rect":[10,90,60,22]}},)"
    R"({"box":{"ruxclass":"newobj","text":"thispatcher","id":"e","varname":"e","numinlets":1,"numoutlets":2,"patching_rect":[100,90,60,22]}}],)"
    R"("lines":[{"patchline":{"source":["a",0],"destination":["b",0]}},)"
    R"({"patchline":{"source":["b",0],"destination":["d",0]}},)"
    R"({"patchline":{"source":["c",0],"destination":["b",1]}}]}})";



// The controller's transactions and its undo and redo are called, not sent; its edits are messages.
void send_controller(t_object *controller, t_symbol *s, long ac, t_atom *av) {
    if (s == gensym("undo") || s == gensym("redo") || s == gensym("endtransaction") ||
        s == gensym("canceltransaction")) {
        object_method(controller, s);
    } else if (s == gensym("begintransaction")) {
        object_method(controller, s, ac > 0 && av[0].a_type == A_SYM ? av[0].a_w.w_sym->name : "fuzz");
    } else {
        typedmess(controller, s, ac, av);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ruxfuzz::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096) return 0;
    std::vector<std::vector<t_atom>> messages;
    for (const std::string &line : ruxfuzz::lines_of(data, size, size + 1)) {
        if (messages.size() == 64) break;
        std::vector<t_atom> atoms = ruxfuzz::atoms_of(line);
        if (atoms.empty() || atoms[0].a_type != A_SYM || !atoms[0].a_w.w_sym) continue;
        const bool allowed = std::all_of(atoms.begin(), atoms.end(), [](const t_atom &a) {
            if (ruxfuzz::names_bound_thing(a)) return false;
            return a.a_type != A_SYM || !a.a_w.w_sym || !ruxfuzz::reaches_outside(a.a_w.w_sym->name);
        });
        if (allowed) messages.push_back(std::move(atoms));
    }
    if (messages.empty()) return 0;
    const long before = rux::jpatcher_count();
    auto *patcher = static_cast<t_object *>(lowload_jpatcher_frombuffer(kPatcher, sizeof(kPatcher) - 1));
    if (!patcher) std::abort();
    t_object *controller = jpatcher_get_controller(patcher);
    for (std::vector<t_atom> &m : messages) {
        if (m[0].a_w.w_sym != gensym("ctl")) {
            typedmess(patcher, m[0].a_w.w_sym, static_cast<long>(m.size() - 1), m.data() + 1);
        } else if (controller && m.size() > 1 && m[1].a_type == A_SYM && m[1].a_w.w_sym) {
            send_controller(controller, m[1].a_w.w_sym, static_cast<long>(m.size() - 2), m.data() + 2);
        }
    }
    ruxfuzz::free_loaded(patcher, before);
    rux::sched_runqueue();
    rux::console_pending_clear();
    return 0;
}
