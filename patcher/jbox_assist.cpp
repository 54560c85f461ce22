// The assistance text of a box's inlet or outlet: the object's own text after a prefix naming
// the box, or a default text. Every piece is written within the caller's buffer, whatever the
// length of the names.
#include "patcher/jbox_assist.h"

#include <cstdio>
#include <cstring>

#include "rux_attr.h"
#include "rux_mess.h"
#include "rux_symbol.h"
#include "kernel/outlet.h"
#include "patcher/classattr.h"

namespace rux {

namespace {

// Appends formatted text within the buffer's size.
template <typename... Args> void append(char *buffer, size_t size, const char *format, Args... args) {
    const size_t used = std::strlen(buffer);
    if (used + 1 >= size) return;
    std::snprintf(buffer + used, size - used, format, args...);
}

const char *name_of(t_symbol *s) { return s ? s->name : ""; }

}  // namespace

void jbox_getassiststring(char *buffer, t_jbox *b, long kind, long index, long *inletinfo) {
    if (!buffer) return;
    buffer[0] = 0;
    if (!b || !b->object) return;
    t_object *o = b->object;
    const char *description = name_of(object_attr_getsym(b, PATCHER_SYM("description")));
    const char *varname = name_of(b->varname);
    if (t_method assist = zgetfn(o, PATCHER_SYM("assist"))) {
        if (description[0]) {
            if (varname[0])
                append(buffer, kAssistSize, "%s (%s): ", description, varname);
            else
                append(buffer, kAssistSize, "%s: ", description);
        }
        // The object writes into a buffer of its own, which is then joined within ours.
        char own[kAssistSize] = {0};
        assist(o, b, kind, index, own);
        own[kAssistSize - 1] = 0;
        append(buffer, kAssistSize, "%s", own);
        if (kind == 1 && inletinfo) {
            *inletinfo = 0;
            if (t_method info = zgetfn(o, PATCHER_SYM("inletinfo"))) info(o, b, index, inletinfo);
        }
        return;
    }
    if (inletinfo) *inletinfo = 0;
    char namepart[kAssistSize] = {0};
    if (varname[0]) std::snprintf(namepart, sizeof(namepart), "(%s) ", varname);
    if (kind == 1) {
        if (index == 0) {
            append(buffer, kAssistSize, "%s %sinlet 1", description, namepart);
        } else {
            auto *in = static_cast<t_inlet *>(inlet_nth(o, index));
            const char *type = in && in->type ? in->type->name : "";
            append(buffer, kAssistSize, "%s %sinlet %ld %s%s%s", description, namepart, index + 1, type[0] ? "(" : "",
                   type, type[0] ? ")" : "");
        }
    } else if (description[0]) {
        t_outlet *out = outlet_nth(o, index);
        const char *type = out && out->type ? out->type->name : "";
        append(buffer, kAssistSize, "%s %soutlet %ld %s%s%s", description, namepart, index + 1, type[0] ? "(" : "",
               type, type[0] ? ")" : "");
    }
}

}  // namespace rux
