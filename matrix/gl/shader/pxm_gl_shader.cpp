// The shader class: registration with its attributes and messages, construction and freeing.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "matrix/core/attributes/pxm_attr_class.h"
#include "matrix/core/attributes/pxm_attr_defaults.h"
#include "matrix/gl/shader/asm/pxm_gl_shader_asm.h"
#include "matrix/gl/shader/cg/pxm_gl_shader_cg.h"
#include "matrix/gl/shader/pxm_gl_shader_cache.h"
#include "matrix/gl/shader/pxm_gl_shader_glsl.h"
#include "matrix/gl/shader/pxm_gl_shader_object.h"
#include "matrix/gl/shader/pxm_gl_shader_param.h"
#include "matrix/gl/shader/pxm_gl_shader_program.h"
#include "pxm_attr.h"
#include "pxm_library.h"
#include "pxm_object.h"
#include "pxm_xml.h"
#include "rux_atom.h"
#include "rux_symbol.h"

namespace pxm::gl {

namespace {

// Default flags of add_attr, which covers all the attributes below except stateflags; that one
// passes kCodeOnly instead.
constexpr long kSettable = 0x8040000;
constexpr long kCodeOnly = 0x300;

// Set as the last step of pxm_gl_shader_init, so a non-null value means that the class and its
// helper classes have been through their setup. The constructor returns null until then.
t_class *g_class = nullptr;

// Setters and message handlers return their result code in a pointer. PXM_ERR_NONE is 0 and
// becomes null, so a plain nullptr return also reads as success.
void *word(long r) { return reinterpret_cast<void *>(static_cast<intptr_t>(r)); }
t_pxm_gl_shader *sh(void *owner) { return static_cast<t_pxm_gl_shader *>(owner); }

// Looks at the first atom only. An empty list, a null list or a leading number gives null, which
// shader_set takes as "clear the name" and the other two setters take as "change nothing".
t_symbol *first_symbol(long ac, const t_atom *av) {
    return ac > 0 && av && atom_gettype(av) == A_SYM ? atom_getsym(av) : nullptr;
}

// Symbols that may be null (after a dispose) read as the empty symbol.
void *symbol_get(void *owner, t_pxm_attr_offset *a, long *ac, t_atom **av) {
    void *r = offset_get(owner, a, ac, av);
    // Runs after offset_get, and only when that succeeded and returned at least one atom. Just the
    // atom handed out is changed; the field in the object stays null.
    if (!r && ac && av && *av && *ac > 0 && atom_gettype(*av) == A_SYM && !atom_getsym(*av))
        atom_setsym(*av, _pxm_sym_nothing);
    return r;
}

// Only stores the name; nothing is read or compiled. A missing or non-symbol argument clears it to
// the empty symbol.
void *shader_set(void *owner, t_pxm_attr_offset *, long ac, t_atom *av) {
    if (!owner) return word(PXM_ERR_INVALID_PTR);
    t_symbol *s = first_symbol(ac, av);
    sh(owner)->shadername = s ? s : _pxm_sym_nothing;
    return nullptr;
}

// Setting the attribute loads the file at once, and the result of the read becomes the result of
// the setter. A value without a usable name is ignored and the current file stays.
void *file_set(void *owner, t_pxm_attr_offset *, long ac, t_atom *av) {
    t_symbol *s = first_symbol(ac, av);
    if (!owner || !shader_has_name(s)) return nullptr;
    sh(owner)->file = s;
    t_atom a;
    atom_setsym(&a, s);
    return word(pxm_gl_shader_read(sh(owner), nullptr, 1, &a));
}

// "prefer" and "compiler": a changed value reads the description again, parsing it even when the
// file is unchanged (the choice of language or compiler is made while parsing).
void *choice_set(void *owner, t_pxm_attr_offset *a, long ac, t_atom *av) {
    t_symbol *s = first_symbol(ac, av);
    if (!owner || !s) return nullptr;
    // The field is found through the attribute's own offset, which is how one setter serves both
    // attributes.
    auto **field = reinterpret_cast<t_symbol **>(static_cast<char *>(owner) + a->offset);
    // Symbols are interned, so comparing pointers compares names. Setting "auto" on a new object
    // stops here, as the constructor already stored it.
    if (*field == s) return nullptr;
    *field = s;
    t_pxm_gl_shader *x = sh(owner);
    // Without a file the value is just kept, and the next read uses it.
    if (!shader_has_name(x->file)) return nullptr;
    // Must be set before the call: pxm_gl_shader_read sees the same path with no newer date and
    // would otherwise only send the user parameters again. Changing prefer from "auto" to "cg"
    // would then have no effect on the loaded programs.
    x->reload = 1;
    t_atom f;
    atom_setsym(&f, x->file);
    return word(pxm_gl_shader_read(x, nullptr, 1, &f));
}

// The attribute knows its field by byte offset into the object, so offset must come from offsetof
// on t_pxm_gl_shader and the field must match type.
void add_attr(t_class *c, const char *name, t_symbol *type, size_t offset, t_method get, t_method set,
              long flags = kSettable) {
    pxm_class_addattr(c, static_cast<t_object *>(pxm_object_new(gensym("pxm_attr_offset"), name, type, flags, get, set,
                                                                static_cast<long>(offset))));
}

// F is fixed at compile time, so each use is an ordinary function whose address can be registered
// as a t_method, with the result code turned into a pointer by word.
template <t_pxm_result (*F)(t_pxm_gl_shader *, t_symbol *, long, t_atom *)>
void *m_gimme(t_pxm_gl_shader *x, t_symbol *s, long ac, t_atom *av) {
    return word(F(x, s, ac, av));
}

// As m_gimme, with one more atom, rv, for the answer; used for the A_GIMMEBACK messages.
template <t_pxm_result (*F)(t_pxm_gl_shader *, t_symbol *, long, t_atom *, t_atom *)>
void *m_typed(t_pxm_gl_shader *x, t_symbol *s, long ac, t_atom *av, t_atom *rv) {
    return word(F(x, s, ac, av, rv));
}

// For handlers that take the object alone.
template <t_pxm_result (*F)(t_pxm_gl_shader *)> void *m_plain(t_pxm_gl_shader *x) { return word(F(x)); }

// Accepts and drops the list arguments, because it is registered as A_DEFER_LOW like the m_gimme
// handlers and so has their signature.
void *m_dispose(t_pxm_gl_shader *x, t_symbol *, long, t_atom *) { return word(pxm_gl_shader_dispose(x)); }
// The table is shared by the whole process, so sending this to one shader empties it for all of
// them. Loaded programs keep their text, since the cache stores and hands out copies.
void *m_flush_cache(t_pxm_gl_shader *, t_symbol *, long, t_atom *) {
    pxm_gl_shader_flush_cache();
    return nullptr;
}
// The shader answers the draw call but draws nothing itself.
void *m_draw(t_pxm_gl_shader *) { return nullptr; }

// The words the shader code compares or sends, interned once with the class.
void intern_words() {
    shader_syms();
    // The returned symbols are dropped; a later gensym of the same word gives the same pointer.
    // The repeated "bind" is harmless for that reason.
    for (const char *w : {"read", "bind", "unbind", "compile", "param", "program_param", "getparamlist",
                          "getparamtype", "getparamval", "getparamdefault", "dump", "flush_cache", "dispose",
                          "pxm_gl_mesh", "get_cache", "texture", "width", "height", "depth", "auto", "glsl", "arb",
                          "nv", "cg", "asm", "count", "state", "transform", "bind", "target", "program", "profile",
                          "entry", "language", "version", "source", "assembly", "params", "object", "all", "user",
                          "native", "internal", "atomarray", "nobox", "pxm_gl_texture", "name", "glid"})
        gensym(w);
}

}  // namespace

// Repeated calls return the same class. If the class cannot be made, g_class stays null and a
// later call tries again.
t_class *pxm_gl_shader_init() {
    if (g_class) return g_class;
    t_class *c = pxm_class_new("pxm_gl_shader", reinterpret_cast<t_method>(pxm_gl_shader_new),
                               reinterpret_cast<t_method>(pxm_gl_shader_free), sizeof(t_pxm_gl_shader), A_CANT, 0);
    if (!c) return nullptr;
    intern_words();
    // The offset names the field that the constructor tests after pxm_ob3d_new.
    pxm_ob3d_setup(c, offsetof(t_pxm_gl_shader, ob3d), 0x478F);

    t_symbol *sym = _pxm_sym_symbol, *lng = _pxm_sym_long;
    const auto get = reinterpret_cast<t_method>(symbol_get);
    using T = t_pxm_gl_shader;
    add_attr(c, "shader", sym, offsetof(T, shadername), get, reinterpret_cast<t_method>(shader_set));
    add_attr(c, "file", sym, offsetof(T, file), get, reinterpret_cast<t_method>(file_set));
    add_attr(c, "prefer", sym, offsetof(T, prefer), get, reinterpret_cast<t_method>(choice_set));
    add_attr(c, "compiler", sym, offsetof(T, compiler), get, reinterpret_cast<t_method>(choice_set));
    // These two use the stock accessors because a change needs no reload and a number needs no
    // null handling.
    add_attr(c, "verbose", lng, offsetof(T, verbose), reinterpret_cast<t_method>(offset_get),
             reinterpret_cast<t_method>(offset_set));
    add_attr(c, "stateflags", lng, offsetof(T, stateflags), reinterpret_cast<t_method>(offset_get),
             reinterpret_cast<t_method>(offset_set), kCodeOnly);

    // The final 0 ends the list of argument types. "compile" is added without this helper because
    // it has no type before that 0.
    const auto add = [c](t_method f, const char *name, long type) { pxm_class_addmethod(c, f, name, type, 0); };
    add(reinterpret_cast<t_method>(m_gimme<pxm_gl_shader_read>), "read", A_DEFER_LOW);
    add(reinterpret_cast<t_method>(m_gimme<pxm_gl_shader_bind>), "bind", A_DEFER_LOW);
    add(reinterpret_cast<t_method>(m_gimme<pxm_gl_shader_unbind>), "unbind", A_DEFER_LOW);
    pxm_class_addmethod(c, reinterpret_cast<t_method>(m_plain<pxm_gl_shader_compile>), "compile", 0);
    add(reinterpret_cast<t_method>(m_gimme<pxm_gl_shader_setparam>), "param", A_DEFER_LOW);
    pxm_class_method_addargsafe(c, "param", "param");
    add(reinterpret_cast<t_method>(m_gimme<pxm_gl_shader_program_param>), "program_param", A_DEFER_LOW);
    pxm_class_method_addargsafe(c, "program_param", "program_param");
    add(reinterpret_cast<t_method>(m_typed<pxm_gl_shader_getparamlist>), "getparamlist", A_GIMMEBACK);
    // One handler serves three messages; m_typed passes the message symbol on, by which they can
    // be told apart.
    for (const char *name : {"getparamtype", "getparamval", "getparamdefault"})
        add(reinterpret_cast<t_method>(m_typed<pxm_gl_shader_getparam>), name, A_GIMMEBACK);
    add(reinterpret_cast<t_method>(m_gimme<pxm_gl_shader_dump>), "dump", A_DEFER_LOW);
    add(reinterpret_cast<t_method>(m_flush_cache), "flush_cache", A_DEFER_LOW);
    add(reinterpret_cast<t_method>(m_dispose), "dispose", A_DEFER_LOW);
    // The arb, glsl and cg groups have the same shape: a general message, then one for a vertex
    // file and one for a fragment file.
    add(reinterpret_cast<t_method>(m_gimme<pxm_gl_shader_asm_message>), "arb", A_DEFER_LOW);
    add(reinterpret_cast<t_method>(m_gimme<pxm_gl_shader_asm_vertex_file>), "arbvp", A_DEFER_LOW);
    add(reinterpret_cast<t_method>(m_gimme<pxm_gl_shader_asm_fragment_file>), "arbfp", A_DEFER_LOW);
    add(reinterpret_cast<t_method>(m_gimme<pxm_gl_shader_glsl_message>), "glsl", A_DEFER_LOW);
    add(reinterpret_cast<t_method>(m_gimme<pxm_gl_shader_glsl_vertex_file>), "glslvp", A_DEFER_LOW);
    add(reinterpret_cast<t_method>(m_gimme<pxm_gl_shader_glsl_fragment_file>), "glslfp", A_DEFER_LOW);
    add(reinterpret_cast<t_method>(m_gimme<pxm_gl_shader_cg_message>), "cg", A_DEFER_LOW);
    add(reinterpret_cast<t_method>(m_gimme<pxm_gl_shader_cg_vertex_file>), "cgvp", A_DEFER_LOW);
    add(reinterpret_cast<t_method>(m_gimme<pxm_gl_shader_cg_fragment_file>), "cgfp", A_DEFER_LOW);
    // A_CANT marks messages that are called from code and cannot be sent by a user.
    add(reinterpret_cast<t_method>(m_draw), "ob3d_draw", A_CANT);
    add(reinterpret_cast<t_method>(m_plain<pxm_gl_shader_dest_changed>), "dest_changed", A_CANT);
    add(reinterpret_cast<t_method>(m_plain<pxm_gl_shader_dest_closing>), "dest_closing", A_CANT);
    pxm_class_register(c);

    // These come before g_class is set, since pxm_gl_shader_new creates program objects as soon as
    // it is allowed to run.
    pxm_gl_shader_program_init();
    pxm_gl_shader_param_init();
    pxm_gl_shader_cache_init();
    g_class = c;
    return c;
}

// Returns a complete object or null; a partly built one is freed here and never reaches the
// caller.
t_pxm_gl_shader *pxm_gl_shader_new(t_symbol *dest_name) {
    if (!g_class) return nullptr;
    auto *x = static_cast<t_pxm_gl_shader *>(pxm_object_alloc(g_class));
    if (!x) return nullptr;
    pxm_ob3d_new(x, dest_name ? dest_name : _pxm_sym_nothing);
    x->shadername = x->file = x->language = x->kind = _pxm_sym_nothing;
    // With "auto" in prefer, a read takes the first language in the description that loads;
    // another name limits it to languages of that name.
    x->prefer = x->compiler = gensym("auto");
    x->programcount = 3;
    x->paramsdirty = 1;
    x->xmldoc = reinterpret_cast<t_object *>(pxm_xml_document_new());
    bool made = x->ob3d && x->xmldoc;
    // The loop goes on after a failure, so each slot holds either a program or null before the
    // object may be freed. Once false, made stays false.
    for (auto &p : x->programs) {
        p = pxm_gl_shader_program_new(nullptr);
        made = made && p;
    }
    if (!made) {
        // Freeing runs pxm_gl_shader_free on the unfinished object, so that function can meet a
        // null ob3d, xmldoc or program here.
        pxm_object_free(x);
        return nullptr;
    }
    // Set by name and only after the check above, when ob3d is known to exist; neither attribute
    // is added by this class's own add_attr calls.
    pxm_attr_setlong(x, gensym("automatic"), 0);
    pxm_attr_setlong(x, gensym("layer"), -999999);
    return x;
}

}  // namespace pxm::gl
