// Defines the classes "a" and "b"; says so on the console each time it is loaded.
#include "ext_common.h"

namespace {

t_class *g_a = nullptr, *g_b = nullptr;

void *a_new(t_symbol *, long, t_atom *) {
    auto *x = static_cast<t_extobj *>(object_alloc(g_a));
    if (x) outlet_new(x, nullptr);
    return x;
}

void *b_new(t_symbol *, long, t_atom *) {
    auto *x = static_cast<t_extobj *>(object_alloc(g_b));
    if (x) outlet_new(x, nullptr);
    return x;
}

}  // namespace

TEST_EXTERNAL_MAIN(multi_entry);

void multi_entry(void *) {
    g_a = ext_class("a", reinterpret_cast<t_method>(a_new));
    g_b = ext_class("b", reinterpret_cast<t_method>(b_new));
    post("multi loaded");
}
