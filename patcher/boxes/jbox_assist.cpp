// The assistance text of a box's inlet or outlet: the object's own text after a prefix naming
// the box, or a default text. All of it is written within the caller's buffer, whatever the
// length of the names.
#include "jbox_assist.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "rux_atombuf.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_mess.h"
#include "rux_symbol.h"
#include "app/classref.h"
#include "app/nametab.h"
#include "kernel/messages/outlet.h"
#include "patcher/interface/classattr.h"

namespace rux {

namespace {

// Appends formatted text within the buffer's size.
template <typename... Args> void append(char *buffer, size_t size, const char *format, Args... args) {
    const size_t used = std::strlen(buffer);
    if (used + 1 >= size) return;
    std::snprintf(buffer + used, size - used, format, args...);
}

const char *name_of(t_symbol *s) { return s ? s->name : ""; }

// The object's "helpname" answer, written within a buffer of its own; empty without the method.
std::string helpname_of(t_object *o) {
    t_method helpname = zgetfn(o, PATCHER_SYM("helpname"));
    if (!helpname) return "";
    char buffer[kAssistSize] = {0};
    helpname(o, buffer);
    buffer[kAssistSize - 1] = 0;
    return buffer;
}

// "in1", "ft2": the methods behind numbered inlets.
bool numbered_inlet_method(const char *name) {
    return (std::strncmp(name, "in", 2) == 0 || std::strncmp(name, "ft", 2) == 0) &&
           std::isdigit(static_cast<unsigned char>(name[2]));
}

// The messages inlet 0 takes: the methods callable by message (not "preset", not a numbered
// inlet's) in the order the class added them, joined by commas; the list ends with "..." after
// the fourth. Empty when there are none, and for patchers.
std::string inlet0_methods(t_object *o) {
    t_class *c = object_class(o);
    if (!c || !c->messlist || c->name == PATCHER_SYM("jpatcher") || c->name == PATCHER_SYM("patcher")) return "";
    std::string list;
    int taken = 0;
    for (long i = 1; i < c->messcount && c->messlist[i].sym; ++i) {
        const t_messlist &m = c->messlist[i];
        if (static_cast<unsigned char>(m.types[0]) == A_CANT || !m.sym->name) continue;
        if (m.sym == PATCHER_SYM("preset") || numbered_inlet_method(m.sym->name)) continue;
        if (taken++) list += ",";
        list += m.sym->name;
        if (taken == 4) {
            list += "...";
            break;
        }
    }
    return list;
}

}  // namespace

std::string jbox_helpbase(t_jbox *b) {
    if (!b) return "";
    t_object *o = b->object ? b->object : reinterpret_cast<t_object *>(b);
    std::string base = helpname_of(o);
    if (base.empty()) {
        char name[kAssistSize] = "";
        classname_helpname(object_classname(o)->name, name, sizeof(name));
        base = name;
    }
    return base;
}

t_symbol *jbox_description(t_jbox *b) {
    if (!b) return PATCHER_SYM("");
    t_object *o = b->object ? b->object : reinterpret_cast<t_object *>(b);
    t_symbol *name = object_classname(o);
    if (!name) return PATCHER_SYM("");
    // A name the name table gives a file to: the object's help name, or the word it was made from.
    if (!nametab_objectsforfile(name->name, nullptr).empty()) {
        if (zgetfn(o, PATCHER_SYM("helpname"))) {
            const std::string help = helpname_of(o);
            if (!help.empty()) name = gensym(help.c_str());
        } else if (b->textatoms) {
            name = b->textatoms->a_argc > 0 && b->textatoms->a_argv[0].a_type == A_SYM ? b->textatoms->a_argv[0].a_w.w_sym
                                                                                       : PATCHER_SYM("");
        }
    }
    if (name == PATCHER_SYM("jpatcher")) {
        t_symbol *file = object_attr_getsym(o, PATCHER_SYM("filename"));
        if (!file || !file->name[0]) file = object_attr_getsym(o, PATCHER_SYM("name"));
        const bool bpatcher = object_classname(reinterpret_cast<t_object *>(b)) == PATCHER_SYM("bpatcher");
        return gensym((std::string(bpatcher ? "bpatcher" : "patcher") + " - " + name_of(file)).c_str());
    }
    if (name == PATCHER_SYM("jbogus")) {
        const std::string help = helpname_of(o);
        if (!help.empty()) name = gensym(help.c_str());
    }
    return name;
}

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
            const std::string methods = inlet0_methods(o);
            if (methods.empty())
                append(buffer, kAssistSize, "%s %sinlet 1", description, namepart);
            else
                append(buffer, kAssistSize, "%s %sinlet 1 (%s)", description, namepart, methods.c_str());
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
