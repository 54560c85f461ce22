// A file whose name is not the name of the class it defines ("xyz").
#include "ext_common.h"

namespace {

t_class *g_xyz = nullptr;

void *xyz_new(t_symbol *, long, t_atom *) { return object_alloc(g_xyz); }

}  // namespace

TEST_EXTERNAL_MAIN(abc_entry);

void abc_entry(void *) {
    g_xyz = ext_class("xyz", reinterpret_cast<t_method>(xyz_new));
    post("abc loaded");
}
