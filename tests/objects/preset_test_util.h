// What the preset tests share: a patcher loaded from JSON text around a preset box, a small
// user-interface box that answers "preset" with its value, a stand-in storage object found by
// its scripting name, and the slot contents read back as text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects_test_util.h"
#include "rux.h"
#include "rux_loader.h"
#include "common/patcher_probe.h"
#include "objects/preset/preset.h"
#include "patcher/document/jpatcher.h"

namespace presettest {

// A dial: "int" sets its value and is heard as "<id>:int <n>"; "preset" answers with preset_int.
struct t_dial {
    t_jbox box;
    long value;
};
t_class *dial_class();

// A storage object: answers "usedslotlist" with the slots it was given and is heard as
// "storage:<message> <atoms>".
struct t_storage {
    t_jbox box;
};
t_class *storage_class();
std::vector<long> &storage_used();

std::string dial_json(const std::string &id, double x = 150, double y = 10);
std::string preset_json(const std::string &id = "p", const std::string &extra = "");
std::string storage_json(const std::string &id, const std::string &varname);

// The slot's entries as text ("5 d1 presettest_dial int 7"), objects by their box ids.
std::string slot_text(rux::t_preset *x, long n);
// The slots a box dictionary holds under "preset_data", as "number: data" lines.
std::vector<std::string> saved_slots(t_dictionary *d);

class PresetTest : public objtest::ObjectsTest {
protected:
    void SetUp() override;
    void TearDown() override;
    rux::t_jpatcher *load(const std::string &json);
    static t_jbox *box(rux::t_jpatcher *p, const char *id) { return rux::jpatcher_boxwithid(p, gensym(id)); }
    static rux::t_preset *preset(rux::t_jpatcher *p, const char *id = "p") {
        return reinterpret_cast<rux::t_preset *>(box(p, id));
    }
    static void set_dial(rux::t_jpatcher *p, const char *id, long v) {
        reinterpret_cast<t_dial *>(box(p, id))->value = v;
    }
    static void msg(void *x, const char *selector, std::vector<t_atom> args = {}) {
        object_method_typed(x, gensym(selector), static_cast<long>(args.size()), args.data(), nullptr);
    }

private:
    std::vector<rux::t_jpatcher *> made_;
};

}  // namespace presettest
