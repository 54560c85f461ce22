// The open definition contexts of the older class interface.
#pragma once

#include <vector>

#include "rux_class.h"
#include "rux_oldclass.h"

namespace rux {

struct OldclassContext {
    std::vector<t_messlist> entries;
    int capacity = 10;                // grows by 10 when full
    t_class cls{};                    // the class being defined
    std::vector<t_symbol *> aliases;
    t_messlist *ctor = nullptr;       // the constructor entry given by the loader
    void *result = nullptr;
    short pathid = 0;
    t_classhandle *handle = nullptr;  // remembered by setup
    OldclassContext *enclosing = nullptr;
    t_messlist ctor_copy{};
    bool refused = false;
    t_symbol *filename = nullptr;     // the external's file name
    std::vector<t_class *> registered;  // box classes filed while the context was open
};

// The innermost open context, or null.
OldclassContext *oldclass_context_current();
// The class of the innermost open context, for the set-up functions of built-in classes.
t_class *oldclass_context_class();

// A file name without its external suffix.
t_symbol *external_basename(t_symbol *filename);

}  // namespace rux
