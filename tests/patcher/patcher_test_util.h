// Patchers and boxes for tests: a patcher made as the loader makes one, a view that records
// what the patcher tells it, a client that records notifications, and a small box class.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_jbox.h"
#include "rux_notify.h"
#include "rux_object.h"
#include "rux_oldclass.h"
#include "rux_symbol.h"
#include "rux_hashtab.h"
#include "kernel/objects/class_internal.h"
#include "patcher/document/jpatcher.h"
#include "system/scheduling/sched.h"
#include "system/scheduling/sysqelem.h"

namespace patchertest {

// Box classes a test registers under names this system lacks ("message", "comment" ...): the
// names are taken out of the box namespace when the test ends, so that later tests in the same
// process meet them as unknown again. The classes stay allocated (boxes and caches of a class may
// still point at it).
class BorrowedBoxNames {
public:
    BorrowedBoxNames() = default;
    BorrowedBoxNames(const BorrowedBoxNames &) = delete;
    BorrowedBoxNames &operator=(const BorrowedBoxNames &) = delete;
    ~BorrowedBoxNames() { give_back(); }
    // Registers the name through `make` unless a class already has it.
    void add(const char *name, t_class *(*make)(const char *)) {
        if (!class_findbyname(gensym("box"), gensym(name))) added_.push_back(make(name));
    }
    void give_back() {
        t_hashtab *box = rux::class_namespace_table(gensym("box"), false);
        for (t_class *c : added_)
            if (c && box) {
                hashtab_chuckkey(box, c->name);
                kept().push_back(c);
            }
        added_.clear();
    }

private:
    static std::vector<t_class *> &kept() {
        static std::vector<t_class *> classes;
        return classes;
    }
    std::vector<t_class *> added_;
};

// While it lives, a class the program registered is out of its namespace, as if the program did
// not have it; it comes back after (a stand-in added meanwhile under its name goes first).
class HiddenClass {
public:
    HiddenClass(const char *ns, const char *name) : ns_(gensym(ns)), name_(gensym(name)) {
        t_hashtab *table = rux::class_namespace_table(ns_, false);
        t_object *found = nullptr;
        if (table && hashtab_lookup(table, name_, &found) == RUX_ERR_NONE) {
            real_ = found;
            hashtab_chuckkey(table, name_);
        }
    }
    ~HiddenClass() {
        if (!real_) return;
        t_hashtab *table = rux::class_namespace_table(ns_, true);
        hashtab_chuckkey(table, name_);
        hashtab_store(table, name_, real_);
    }
    HiddenClass(const HiddenClass &) = delete;
    HiddenClass &operator=(const HiddenClass &) = delete;

private:
    t_symbol *ns_;
    t_symbol *name_;
    t_object *real_ = nullptr;
};

// A patcher made from rectangle atoms (it stays the current patcher: the caller restores "#P"
// by freeing it or with pop_current()).
inline rux::t_jpatcher *new_patcher() {
    t_atom av[4];
    atom_setfloat(av, 10);
    atom_setfloat(av + 1, 20);
    atom_setfloat(av + 2, 300);
    atom_setfloat(av + 3, 200);
    auto *p = static_cast<rux::t_jpatcher *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 4, av));
    if (p) gensym("#P")->thing = p->savedpatcher;
    return p;
}

// Records every message it hears as "selector event".
struct Recorder {
    t_object ob;
    std::vector<std::string> *heard;
};

inline std::vector<std::string> &heard() {
    static std::vector<std::string> h;
    return h;
}

inline t_class *recorder_class() {
    static t_class *c = nullptr;
    if (c) return c;
    c = class_new("patchertest_recorder", nullptr, nullptr, sizeof(Recorder), nullptr, 0);
    class_addmethod(c, reinterpret_cast<t_method>(+[](Recorder *, t_symbol *event, void *) -> void * {
                        heard().push_back(std::string("patchernotify ") + event->name);
                        return nullptr;
                    }),
                    "patchernotify", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(+[](Recorder *, t_symbol *event, void *) -> void * {
                        heard().push_back(std::string("boxnotify ") + event->name);
                        return nullptr;
                    }),
                    "boxnotify", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(+[](Recorder *, t_symbol *, t_symbol *msg, void *, void *data) -> void * {
                        // Scripting-name news carry the name itself; others an attribute.
                        const bool named = msg == gensym("varname_set") || msg == gensym("varname_unset");
                        t_symbol *name = !data ? nullptr
                                         : named ? static_cast<t_symbol *>(data)
                                                 : static_cast<t_symbol *>(object_method(data, gensym("getname")));
                        heard().push_back(std::string("notify ") + msg->name + " " + (name ? name->name : ""));
                        return nullptr;
                    }),
                    "notify", A_CANT, 0);
    class_register(gensym("nobox"), c);
    return c;
}

inline t_object *new_recorder() { return static_cast<t_object *>(object_alloc(recorder_class())); }

inline bool heard_line(const std::string &line) {
    for (const std::string &h : heard())
        if (h == line) return true;
    return false;
}

// Where a line was first heard, or -1.
inline long heard_at(const std::string &line) {
    for (size_t i = 0; i < heard().size(); ++i)
        if (heard()[i] == line) return static_cast<long>(i);
    return -1;
}

// Runs every signalled qelem now, as the main loop would at its next idle time.
inline void run_qelems() {
    const double period = rux::sysqelem_refreshperiod();
    rux::sysqelem_setrefreshperiod(-1);
    for (int i = 0; i < 100 && rux::sysqelem_pendingcount() > 0; ++i) rux::sysqelem_run();
    rux::sysqelem_setrefreshperiod(period);
}

}  // namespace patchertest
