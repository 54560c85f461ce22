// Least form: a list that document windows join and leave, and a bar fit that does nothing.
#include "view/jwind_least.h"

#include <algorithm>

namespace rux {

namespace {

std::vector<t_object *> &owners() {
    static std::vector<t_object *> list;
    return list;
}

}  // namespace

std::vector<t_object *> jwind_toplevelowners() { return std::vector<t_object *>(owners().rbegin(), owners().rend()); }

void jwind_toplevel_add(t_object *owner) {
    if (owner && std::find(owners().begin(), owners().end(), owner) == owners().end()) owners().push_back(owner);
}

void jwind_toplevel_remove(t_object *owner) {
    owners().erase(std::remove(owners().begin(), owners().end(), owner), owners().end());
}

}  // namespace rux

extern "C" void jwind_fitmenubar(void *, long, long) {}
