// The shader object "pxm_gl_shader": a 3-D object that draws nothing itself but holds a shader
// read from a description file, builds it in its destination's GL context and binds it while
// another object draws. These are its operations as the slab, the back-ends and the tests reach
// them; nothing here is exported.
#ifndef PXM_GL_SHADER_OBJECT_H
#define PXM_GL_SHADER_OBJECT_H

#include "matrix/gl/shader/pxm_gl_shader_internal.h"
#include "pxm_gl_context.h"
#include "rux_class.h"

namespace pxm::gl {

// Registers "pxm_gl_shader" with its program and parameter classes and makes the shader cache
// (once); answers the class.
t_class *pxm_gl_shader_init();

// A shader drawing into the named destination (may be empty), nothing loaded. The object is also
// made by name: pxm_object_new(gensym("pxm_gl_shader"), dest_name).
t_pxm_gl_shader *pxm_gl_shader_new(t_symbol *dest_name);
// Leaves the destination, releases what is loaded (owned textures even without a destination)
// and frees the object's parts. The context current before is current after.
void pxm_gl_shader_free(t_pxm_gl_shader *x);

// "read": the description file named by the first atom (the open dialog asks without one).
// 0 also when no destination context could be set up (the read then happens at the next bind or
// destination change); 'EROR', 'INVP' or the XML parser's code after a message.
t_pxm_result pxm_gl_shader_read(t_pxm_gl_shader *x, t_symbol *s, long ac, t_atom *av);
// Builds the parameters of the loaded language from the description. 0 or 'INVP'.
t_pxm_result pxm_gl_shader_read_params(t_pxm_gl_shader *x);

// "bind" with the drawing object as the first atom (object atom; anything else clears it):
// reads again when a read is pending, binds the description's textures to their units, builds
// the programs when they are not built and makes them current with every parameter submitted.
t_pxm_result pxm_gl_shader_bind(t_pxm_gl_shader *x, t_symbol *s, long ac, t_atom *av);
// "unbind": the textures are unbound, the drawing object forgotten, the programs released.
t_pxm_result pxm_gl_shader_unbind(t_pxm_gl_shader *x, t_symbol *s, long ac, t_atom *av);
// Compiles the loaded implementation; any failure disposes of the object.
t_pxm_result pxm_gl_shader_compile(t_pxm_gl_shader *x);
// Links the loaded implementation; 'MSTP' when nothing is loaded.
t_pxm_result pxm_gl_shader_link(t_pxm_gl_shader *x);
// Deletes the implementation's GL objects in the current context; paramsdirty 1. 0.
t_pxm_result pxm_gl_shader_destroy(t_pxm_gl_shader *x);
// The destination's context changed: a pending read runs, then the programs link again.
t_pxm_result pxm_gl_shader_dest_changed(t_pxm_gl_shader *x);
// The destination's context goes away: its GL objects are deleted; programs and parameters stay.
t_pxm_result pxm_gl_shader_dest_closing(t_pxm_gl_shader *x);

// One program element of a description: stores the program through the language's back-end.
t_pxm_result pxm_gl_shader_load_implementation(long textlength, t_pxm_gl_shader *x, t_symbol *language,
                                               t_symbol *name, t_symbol *file, t_symbol *type, long isobject,
                                               const char *text, t_symbol *profile, t_symbol *entry);

// "param": name and values. A loaded program's parameter of that name takes them; otherwise they
// are kept as a user parameter (at most 255) and given to the parameter of that name whenever a
// description is read. 0, or 'INVP' when a user parameter cannot be made.
t_pxm_result pxm_gl_shader_setparam(t_pxm_gl_shader *x, t_symbol *s, long ac, t_atom *av);
// "getparamval", "getparamdefault", "getparamtype": the named parameter's values, defaults (an
// atomarray in rv) or type (a symbol in rv); nothing in rv when it has none. 0.
t_pxm_result pxm_gl_shader_getparam(t_pxm_gl_shader *x, t_symbol *s, long ac, t_atom *av, t_atom *rv);
// "getparamlist" [user | state]: the parameter names as one atomarray in rv, or nothing. 0.
t_pxm_result pxm_gl_shader_getparamlist(t_pxm_gl_shader *x, t_symbol *s, long ac, t_atom *av, t_atom *rv);
// "program_param": a geometry program setting (name and values).
t_pxm_result pxm_gl_shader_program_param(t_pxm_gl_shader *x, t_symbol *s, long ac, t_atom *av);
// The first loaded parameter of that name, programs in slot order; null when none.
t_pxm_gl_shader_param *pxm_gl_shader_findparam(t_pxm_gl_shader *x, t_symbol *name);
// The kept user parameter of that name, or null.
t_pxm_gl_shader_param *pxm_gl_shader_userparam(t_pxm_gl_shader *x, t_symbol *name);

// "dump": "source", "assembly" or "params", by the loaded kind ('MSTP' without one).
t_pxm_result pxm_gl_shader_dump(t_pxm_gl_shader *x, t_symbol *s, long ac, t_atom *av);

// The first program whose source file, or Cg profile, is the symbol; null for a null or empty
// symbol or when none is.
t_pxm_gl_shader_program *pxm_gl_shader_program_byfile(t_pxm_gl_shader *x, t_symbol *file);
t_pxm_gl_shader_program *pxm_gl_shader_program_byprofile(t_pxm_gl_shader *x, t_symbol *profile);

// Remembers the current context; restore() (or the destructor) makes it current again, or
// releases the context when there was none.
class KeepContext {
public:
    KeepContext() : before_(pxm_gl_get_context()) {}
    ~KeepContext() { restore(); }
    KeepContext(const KeepContext &) = delete;
    KeepContext &operator=(const KeepContext &) = delete;
    void restore();

private:
    t_pxm_gl_context *before_;
    bool restored_ = false;
};

// Remembers the current context, then makes the shader's destination's context current.
class ShaderContext {
public:
    explicit ShaderContext(t_pxm_gl_shader *x);
    // 0 when the destination's context is current; 'EROR' without a destination, else the code
    // of its "setup".
    t_pxm_result result() const { return result_; }
    void restore() { keep_.restore(); }

private:
    KeepContext keep_;
    t_pxm_result result_;
};

}  // namespace pxm::gl

#endif
