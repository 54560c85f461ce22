// The older class-building interface. A class is defined inside an open context (contexts nest:
// an external may instantiate built-in classes while it loads) and finished into a t_class with
// a method list whose tag is 0, so its objects take the older dispatch path.
#include <cstdarg>
#include <cstring>
#include <string>

#include "rux_class.h"
#include "rux_hashtab.h"
#include "rux_mess.h"
#include "rux_oldclass.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "app/nametab.h"
#include "app/objmaker.h"
#include "class_internal.h"
#include "object_internal.h"
#include "oldclass_context.h"
#include "kernel/messages/sendbox.h"
#include "kernel/memory/sysmem.h"
#include "system/files/fileformat.h"
#include "system/info/post.h"

namespace rux {

namespace {

// Innermost open definition, or null when none is open. The outer ones hang from it through
// `enclosing`, and the entry-adding functions below do nothing while it is null.
OldclassContext *g_context = nullptr;

// `capacity` is a count kept beside the vector, which manages its own storage. With 10 entries and
// a capacity of 10, the eleventh entry first raises it to 20.
void add_entry(OldclassContext *ctx, const t_messlist &entry) {
    if (static_cast<int>(ctx->entries.size()) == ctx->capacity) ctx->capacity += 10;
    ctx->entries.push_back(entry);
}

// The entry starts zeroed, so type slots that read_types does not write stay 0. The caller owns
// the va_list and ends it.
void add_entry_va(t_symbol *sel, t_method f, long first, va_list ap) {
    OldclassContext *ctx = g_context;
    if (!ctx) return;
    t_messlist entry{};
    entry.sym = sel;
    entry.fun = f;
    read_types(entry.types, first, ap, 7);
    add_entry(ctx, entry);
}

// A type of 0, as addbang passes, leaves the zeroed type list empty, so the method is declared
// without arguments.
void add_simple(t_method f, const char *sel, char type) {
    OldclassContext *ctx = g_context;
    if (!ctx) return;
    t_messlist entry{};
    entry.sym = gensym(sel);
    entry.fun = f;
    entry.types[0] = type;
    add_entry(ctx, entry);
}

// A number outside 1 to 9 is reported and replaced by 1, so the method is still added: addinx(f,
// 12) ends up as "in1".
short inlet_number(short n) {
    if (n < 1 || n > 9) {
        error("inlet method out of range");
        return 1;
    }
    return n;
}

// `ctx` must be the innermost context, or the ones opened above it would drop off the chain. The
// class record inside it dies here too, so whatever must outlive the definition has to be copied
// out first.
void context_pop_and_free(OldclassContext *ctx) {
    g_context = ctx->enclosing;
    delete ctx;
}

// Each alias is a class record of its own, copied from `c` and marked as an alias. The namespace
// follows the box flag of `c`, so the flags, path and constructor must be final before this runs.
// A name whose copy fails is skipped.
void register_aliases(OldclassContext *ctx, t_class *c) {
    t_symbol *ns = gensym((c->flags & CLASS_FLAG_BOX) ? "box" : "nobox");
    for (t_symbol *name : ctx->aliases) {
        if (name == c->name) continue;
        t_class *copy = class_record_copy(c);
        if (!copy) continue;
        copy->flags |= CLASS_FLAG_ALIAS;
        copy->name = name;
        class_file(ns, copy);
    }
}

// Object names that the name table gives to the external's file become names of the class
// (those that are not box classes already).
void alias_file_records(OldclassContext *ctx) {
    if (!ctx->filename) return;
    for (t_nametab_record *r : nametab_objectsforfile(ctx->filename->name, nullptr)) nametab_aliasfile(r);
}

}  // namespace

OldclassContext *oldclass_context_current() { return g_context; }

// The pointer leads into the context itself and is valid until oldclass_finish closes the
// definition.
t_class *oldclass_context_class() { return g_context ? &g_context->cls : nullptr; }

t_symbol *external_basename(t_symbol *filename) {
    if (!filename) return nullptr;
    std::string name = filename->name;
    t_fourcc type = FOURCC('i', 'L', 'a', 'F');
    // The suffix is stripped in place, so it is done on a terminated copy and the symbol's own
    // string stays as it was.
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back(0);
    fileformat_stripsuffix(buffer.data(), &type, 1);
    return gensym(buffer.data());
}

}  // namespace rux

using namespace rux;

extern "C" {

// Opens a context on top of the current one; oldclass_finish must close it to bring the enclosing
// one back. `ctor` is kept as a pointer, and setup writes through it.
RUX_API void oldclass_begin(t_messlist *ctor, t_symbol *objname, short pathid, t_symbol *filename) {
    auto *ctx = new OldclassContext;
    ctx->entries.reserve(10);
    ctx->ctor = ctor;
    ctx->pathid = pathid;
    ctx->filename = filename;
    ctx->cls.name = objname;
    ctx->cls.filename = objname;
    ctx->enclosing = g_context;
    g_context = ctx;
}

// Fills the class of the open context. A refusal marks the context instead of closing it, so the
// method calls that follow still have a place to go and oldclass_finish drops everything together.
RUX_API void setup(t_classhandle *ident, t_method makefun, t_method freefun, long size, t_method menufun, long type, ...) {
    OldclassContext *ctx = g_context;
    if (!ctx) return;
    t_symbol *objname = ctx->ctor ? ctx->ctor->sym : ctx->cls.name;
    if (menufun) {
        error("%s: old user interface objects not supported", objname ? objname->name : "");
        ctx->refused = true;
        return;
    }
    if (!ctx->ctor) {
        post_bug("extern class install: no newmess defined");
        ctx->refused = true;
        return;
    }
    // Written through the loader's own entry, so the loader sees the function and argument types
    // too.
    ctx->ctor->fun = makefun;
    va_list ap;
    va_start(ap, type);
    read_types(ctx->ctor->types, type, ap, 6);
    va_end(ap);
    ctx->ctor_copy = *ctx->ctor;

    t_class &c = ctx->cls;
    // Wipes names given by an earlier class_setname, so class_setname has to come after setup.
    // `objname` was read before this for the same reason.
    std::memset(&c, 0, sizeof(c));
    c.name = objname;
    c.filename = objname;
    c.freefun = freefun;
    c.size = static_cast<int32_t>(size);
    c.flags = CLASS_FLAG_BOX | CLASS_FLAG_NOATTRIBUTES;
    // The class gets its own copy of the constructor entry, since the original belongs to the
    // loader. If there is no memory, `ctor` stays null and oldclass_finish points it at the method
    // list.
    auto *ctor = reinterpret_cast<t_messlist *>(sysmem_newptrclear(sizeof(t_messlist)));
    if (ctor) *ctor = *ctx->ctor;
    c.ctor = ctor;
    // Lets oldclass_finish be called with a null handle.
    ctx->handle = ident;
}

RUX_API void addmess(t_method f, const char *s, long type, ...) {
    va_list ap;
    va_start(ap, type);
    add_entry_va(gensym(s), f, type, ap);
    va_end(ap);
}

RUX_API void oldclass_addmess(t_method f, t_symbol *s, long type, ...) {
    va_list ap;
    va_start(ap, type);
    add_entry_va(s, f, type, ap);
    va_end(ap);
}

RUX_API void addbang(t_method f) { add_simple(f, "bang", 0); }

RUX_API void addint(t_method f) { add_simple(f, "int", A_LONG); }

RUX_API void addfloat(t_method f) { add_simple(f, "float", A_FLOAT); }

// The inlet number becomes part of the selector: 3 gives "in3", taking an integer. addftx does the
// same with "ft3" and a float.
RUX_API void addinx(t_method f, short n) {
    std::string sel = "in" + std::to_string(inlet_number(n));
    add_simple(f, sel.c_str(), A_LONG);
}

RUX_API void addftx(t_method f, short n) {
    std::string sel = "ft" + std::to_string(inlet_number(n));
    add_simple(f, sel.c_str(), A_FLOAT);
}

// The name is collected here; the alias record is made in oldclass_finish, when the class is
// complete.
RUX_API void alias(const char *s) {
    if (g_context && s) g_context->aliases.push_back(gensym(s));
}

// A null argument leaves that name as it is.
RUX_API void class_setname(const char *obname, const char *filename) {
    if (!g_context) return;
    if (obname) g_context->cls.name = gensym(obname);
    if (filename) g_context->cls.filename = gensym(filename);
}

// The first slot of a finished method list is its header, so this has an effect once
// oldclass_finish has filled the handle; before that `*ident` is null and nothing happens.
RUX_API void class_noinlet(t_classhandle *ident) {
    if (ident && *ident) reinterpret_cast<t_messlist_header *>(*ident)->noinlet = 1;
}

// The alias goes to the innermost open context, whatever class `classname` means. A file whose
// base name equals the class name needs none.
RUX_API void class_filenamealias(const char *filename, const char *classname) {
    if (!filename || !classname || !g_context) return;
    t_symbol *base = external_basename(gensym(filename));
    if (std::strcmp(base->name, classname) != 0) g_context->aliases.push_back(base);
}

// The class is handed over through `*ident`. The return value is the context's `result`, or null
// when no context is open or the definition was refused.
RUX_API void *oldclass_finish(t_classhandle *ident) {
    OldclassContext *ctx = g_context;
    if (!ctx) return nullptr;
    // A refused definition is closed like any other, so that the classes defined after it do
    // not inherit its file name and path.
    if (ctx->refused) {
        context_pop_and_free(ctx);
        return nullptr;
    }
    if (!ident) ident = ctx->handle;
    void *result = ctx->result;
    if (!ident) {
        // An external that built its classes with class_new: its box class is the one named
        // like the file, else the one named like the class being loaded, else the first it
        // registered. The name it was loaded for becomes another name of that class.
        t_symbol *box = gensym("box");
        t_symbol *base = external_basename(ctx->filename);
        t_class *c = base ? class_namespace_lookup(box, base) : nullptr;
        // The test of `c` inside the loop keeps the first match and leaves a class already found
        // by file name alone.
        for (t_class *k : ctx->registered)
            if (!c && k->name == ctx->cls.name) c = k;
        if (!c && !ctx->registered.empty()) c = ctx->registered.front();
        if (c) {
            if (ctx->cls.name && !class_lookupmatch(box, ctx->cls.name)) ctx->aliases.push_back(ctx->cls.name);
            alias_file_records(ctx);
            register_aliases(ctx, c);
        }
        context_pop_and_free(ctx);
        return result;
    }

    // The context's own record is deleted with it, so the class that stays in use is a heap copy.
    t_class *c = class_record_copy(&ctx->cls);
    if (!c) {
        g_rux_memislow = 1;
        context_pop_and_free(ctx);
        return result;
    }
    // A class with a path gets its box flag further down, so the path is tested here as well.
    if ((c->flags & CLASS_FLAG_BOX) || ctx->pathid) {
        t_messlist sendbox{};
        sendbox.sym = gensym("sendbox");
        sendbox.fun = reinterpret_cast<t_method>(object_sendbox);
        sendbox.types[0] = A_GIMME;
        add_entry(ctx, sendbox);
    }

    // One slot in front for the header and one behind that stays zero and ends the list. Three
    // methods plus "sendbox" are 4 entries, so 6 slots: header, entries in 1 to 4, zero in 5.
    size_t slots = ctx->entries.size() + 2;
    auto *block = reinterpret_cast<t_messlist *>(sysmem_newptrclear(sizeof(t_messlist) * slots));
    if (!block) {
        g_rux_memislow = 1;
        sysmem_freeptr(c);
        context_pop_and_free(ctx);
        return result;
    }
    for (size_t i = 0; i < ctx->entries.size(); ++i) block[i + 1] = ctx->entries[i];
    auto *header = reinterpret_cast<t_messlist_header *>(block);
    // The new list takes over the old header, which still names the first class, and the handle
    // moves to the new list. The class record made for this second definition is then not needed.
    if (*ident) {
        // Defined a second time: the class defined first stays in use.
        *header = *reinterpret_cast<t_messlist_header *>(*ident);
        *ident = block;
        sysmem_freeptr(c->ctor);
        sysmem_freeptr(c);
        context_pop_and_free(ctx);
        return result;
    }
    header->cls = c;
    header->tag = 0;
    *ident = block;
    c->messlist = block;
    c->messcount = static_cast<int32_t>(slots);
    // Here `ctor` points into the method list and is not a block of its own, so it must not be
    // freed separately.
    if (!c->ctor) c->ctor = block;

    class_setpath(c, ctx->pathid);
    if (ctx->pathid) {
        c->flags |= CLASS_FLAG_BOX;
        // Adds to the aliases of `ctx`, which is still the innermost context; register_aliases
        // below files the name.
        if (ctx->filename) class_filenamealias(ctx->filename->name, c->name->name);
    } else if (t_messlist *maker_ctor = objmaker_constructor(c->name)) {
        // A class without a path that the object maker knows becomes a box class and uses the
        // maker's constructor.
        c->flags |= CLASS_FLAG_BOX;
        c->ctor = maker_ctor;
    }
    // The box flag is settled by now and picks the namespace. The aliases come last because they
    // copy the finished record.
    class_file(gensym((c->flags & CLASS_FLAG_BOX) ? "box" : "nobox"), c);
    alias_file_records(ctx);
    register_aliases(ctx, c);
    context_pop_and_free(ctx);
    return result;
}

// The first call defines the class and fills the handle; later calls go straight to the
// allocation.
RUX_API void *oldclass_newobject(t_classhandle *ident, t_method setupfun) {
    if (!ident) return nullptr;
    if (!*ident) {
        // No constructor entry is given, so `setupfun` must fill the class through
        // oldclass_context_class: a call to setup would refuse the definition, leave the handle
        // empty and make this return null.
        oldclass_begin(nullptr, nullptr, 0, nullptr);
        if (setupfun) setupfun(nullptr);
        if (t_class *c = oldclass_context_class()) c->flags |= CLASS_FLAG_BOX;
        oldclass_finish(ident);
        if (!*ident) return nullptr;
    }
    t_class *c = reinterpret_cast<t_messlist_header *>(*ident)->cls;
    // A second definition moves the handle to a new list while the class record keeps the old one,
    // so the record is brought in line before an object is made.
    c->messlist = *ident;
    return object_alloc(c);
}

}  // extern "C"
