// The mesh class: construction with its ten role caches, freeing (GL objects in the destination's
// context), the messages it answers, the draw modes and its drawing step.
#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <cstddef>
#include <iterator>

#include "matrix/gl/mesh/pxm_gl_mesh.h"
#include "pxm_gl_support.h"
#include "pxm_library.h"
#include "pxm_memory.h"
#include "pxm_object.h"
#include "rux_object.h"
#include "rux_symbol.h"

namespace pxm::gl {

namespace {

// Defines the mesh class and answers its messages. A mesh holds one geometry cache and one matrix
// slot per role, both allocated at construction and released in mesh_free. Work on the geometry is
// deferred through the rebuild flag, which is set at construction and when the destination
// changes, and tested by drawing and get_cache before they use the caches. GL objects are deleted
// when the destination closes or the mesh is freed. Meshes can be made only after pxm_gl_mesh_init
// has stored the class here.
t_class *g_mesh_class = nullptr;

// Methods return a pointer-sized word, so result codes are widened to pointer size and cast.
void *word(long r) { return reinterpret_cast<void *>(static_cast<intptr_t>(r)); }
template <typename F> t_method fn(F f) { return reinterpret_cast<t_method>(f); }

// Several names may share a primitive: tri_strip and tri_grid both give GL_TRIANGLE_STRIP. The
// primitive alone therefore cannot tell a grid, and the mesh keeps a separate grid flag.
struct DrawMode {
    const char *name;
    int32_t primitive;
};

// GL 3.2's adjacency primitives, which the geometry-shader extension also names.
constexpr DrawMode kDrawModes[] = {
    {"points", GL_POINTS},         {"lines", GL_LINES},
    {"line_loop", GL_LINE_LOOP},   {"line_strip", GL_LINE_STRIP},
    {"triangles", GL_TRIANGLES},   {"tri_strip", GL_TRIANGLE_STRIP},
    {"tri_grid", GL_TRIANGLE_STRIP}, {"tri_fan", GL_TRIANGLE_FAN},
    {"quads", GL_QUADS},           {"quad_strip", GL_QUAD_STRIP},
    {"quad_grid", GL_QUAD_STRIP},  {"polygon", GL_POLYGON},
    {"lines_adjacency", GL_LINES_ADJACENCY},
    {"line_strip_adjacency", GL_LINE_STRIP_ADJACENCY},
    {"triangles_adjacency", GL_TRIANGLES_ADJACENCY},
    {"triangle_strip_adjacency", GL_TRIANGLE_STRIP_ADJACENCY},
};

void *m_draw(t_pxm_gl_mesh *x) {
    if (x->rebuild) pxm_gl_mesh_update(x);
    // With matrixoutput on, the geometry is still brought up to date above but nothing is drawn
    // here.
    if (!x->ob3d || !x->ob3d->matrixoutput) pxm_gl_mesh_draw(x);
    return word(PXM_ERR_NONE);
}

void *m_dest_changed(t_pxm_gl_mesh *x) {
    // Only marks the mesh; the update itself waits for the next draw or get_cache.
    x->rebuild = 1;
    return word(PXM_ERR_NONE);
}

void *m_dest_closing(t_pxm_gl_mesh *x) {
    // The GL objects belong to the context that is going away, so they are deleted while it still
    // exists. The cache blocks in memory stay.
    pxm_gl_mesh_delete_gl(x);
    return word(PXM_ERR_NONE);
}

void *m_matrix(t_pxm_gl_mesh *x, t_symbol *s, long ac, t_atom *av) { return word(pxm_gl_mesh_matrix_input(x, s, ac, av)); }

void *m_reset(t_pxm_gl_mesh *, t_symbol *, long, t_atom *) { return word(PXM_ERR_NONE); }

void *m_bind(t_pxm_gl_mesh *x, t_symbol *, long, t_atom *) {
    pxm_gl_mesh_bind_arrays(x);
    pxm_gl_report_error("pxm.gl.mesh: binding geometry");
    return word(PXM_ERR_NONE);
}

void *m_unbind(t_pxm_gl_mesh *, t_symbol *, long, t_atom *) {
    pxm_gl_mesh_unbind_arrays();
    pxm_gl_report_error("pxm.gl.mesh: unbinding vertex array");
    pxm_gl_report_error("pxm.gl.mesh: unbinding geometry");
    return word(PXM_ERR_NONE);
}

// The role cache for a name; no name reaches the colour, specular and index roles. A mesh waiting
// for a rebuild rebuilds first: whoever takes a cache's block (a shader binding it as an
// attribute array before the mesh draws) must not hold one that the draw's rebuild replaces.
void *m_get_cache(t_pxm_gl_mesh *x, t_symbol *, long ac, t_atom *av) {
    if (ac < 1 || !av || atom_gettype(av) != A_SYM) return nullptr;
    // This comes before the cache is looked up, so the pointer returned belongs to the updated
    // geometry.
    if (x->rebuild) pxm_gl_mesh_update(x);
    t_symbol *s = atom_getsym(av);
    const MeshSyms &y = mesh_syms();
    int32_t role = -1;
    if (s == y.vertex || s == y.position || s == y.POSITION) role = PXM_GL_MESH_VERTEX;
    else if (s == y.texcoord || s == y.TEXCOORD) role = PXM_GL_MESH_TEXCOORD;
    else if (s == y.normal || s == y.NORMAL) role = PXM_GL_MESH_NORMAL;
    else if (s == y.edgeflag) role = PXM_GL_MESH_EDGEFLAG;
    else if (s == y.tangent || s == y.TANGENT) role = PXM_GL_MESH_TANGENT;
    else if (s == y.bitangent || s == y.BITANGENT) role = PXM_GL_MESH_BITANGENT;
    else if (s == y.role_message[PXM_GL_MESH_VERTEX_ATTR] || s == y.VERTEX_ATTR) role = PXM_GL_MESH_VERTEX_ATTR;
    return role < 0 || !x->caches ? nullptr : x->caches[role];
}

void *m_rebuild(t_pxm_gl_mesh *x) {
    const t_pxm_result err = pxm_gl_mesh_rebuild(x);
    return word(err);
}

}  // namespace

// The symbols are made once, on the first call, and then shared. Code here compares symbol
// pointers rather than strings, which works because gensym returns the same symbol for the same
// name.
const MeshSyms &mesh_syms() {
    static const MeshSyms s = [] {
        MeshSyms y{};
        // The order must follow the role numbering, since role_message is indexed by role
        // constants such as PXM_GL_MESH_VERTEX_ATTR.
        const char *roles[PXM_GL_MESH_ROLES] = {"vertex_matrix",  "texcoord_matrix", "normal_matrix",   "color_matrix",
                                                 "specular_matrix", "edgeflag_matrix", "tangent_matrix", "bitangent_matrix",
                                                 "index_matrix",   "vertex_attr_matrix"};
        for (int i = 0; i < PXM_GL_MESH_ROLES; ++i) y.role_message[i] = gensym(roles[i]);
        y.pxm_matrix = gensym("pxm_matrix");
        y.vertex = gensym("vertex");
        y.position = gensym("position");
        y.texcoord = gensym("texcoord");
        y.normal = gensym("normal");
        y.color = gensym("color");
        y.diffuse = gensym("diffuse");
        y.specular = gensym("specular");
        y.edgeflag = gensym("edgeflag");
        y.tangent = gensym("tangent");
        y.bitangent = gensym("bitangent");
        y.index = gensym("index");
        y.none = gensym("none");
        y.POSITION = gensym("POSITION");
        y.NORMAL = gensym("NORMAL");
        y.TANGENT = gensym("TANGENT");
        y.BITANGENT = gensym("BITANGENT");
        y.TEXCOORD = gensym("TEXCOORD");
        y.VERTEX_ATTR = gensym("VERTEX_ATTR");
        y.auto_ = gensym("auto");
        y.var = gensym("var");
        y.vbo = gensym("vbo");
        y.dl = gensym("dl");
        y.vertexarray = gensym("vertexarray");
        y.vertexbuffer = gensym("vertexbuffer");
        y.displaylist = gensym("displaylist");
        y.tri_grid = gensym("tri_grid");
        y.quad_grid = gensym("quad_grid");
        y.get_render_ptr = gensym("get_render_ptr");
        y.setup = gensym("setup");
        return y;
    }();
    return s;
}

int32_t pxm_gl_mesh_draw_mode_from_symbol(t_symbol *s) {
    struct Entry {
        t_symbol *name;
        int32_t primitive;
    };
    // Built once from kDrawModes and sized by it, so a mode added there is found here without
    // further change.
    static const auto table = [] {
        std::array<Entry, std::size(kDrawModes)> t{};
        for (size_t i = 0; i < t.size(); ++i) t[i] = {gensym(kDrawModes[i].name), kDrawModes[i].primitive};
        return t;
    }();
    for (const Entry &e : table)
        if (e.name == s) return e.primitive;
    // An unknown name is not reported; it draws as lines.
    return GL_LINES;
}

bool pxm_gl_mesh_is_grid(t_symbol *s) { return s == mesh_syms().tri_grid || s == mesh_syms().quad_grid; }

int32_t pxm_gl_mesh_verts_per_primitive(int32_t primitive) {
    switch (primitive) {
    case GL_LINES:
    case GL_QUAD_STRIP: return 2;
    case GL_TRIANGLES:
    case GL_QUADS: return 3;
    default: return 1;
    }
}

// Derives primitive and grid from draw_mode and has to run after draw_mode changes, or the two go
// stale. The mode quad_grid gives GL_QUAD_STRIP with grid 1, quad_strip the same primitive with
// grid 0.
void pxm_gl_mesh_recompute(t_pxm_gl_mesh *x) {
    x->primitive = pxm_gl_mesh_draw_mode_from_symbol(x->draw_mode);
    x->grid = pxm_gl_mesh_is_grid(x->draw_mode) ? 1 : 0;
}

// Needs the context that owns the objects to be current. The list id goes back to -1, so calling
// this again does not delete the list twice.
void pxm_gl_mesh_delete_gl(t_pxm_gl_mesh *x) {
    if (x->displaylist > 0) glDeleteLists(static_cast<GLuint>(x->displaylist), 1);
    x->displaylist = -1;
    // The array is missing when construction failed before it was allocated, and mesh_free can
    // still come through here.
    if (!x->caches) return;
    for (int32_t r = 0; r < PXM_GL_MESH_ROLES; ++r) {
        t_pxm_gl_cache *c = x->caches[r];
        // Caches of other kinds have no GPU object, and pxm_gl_cache_buffer_destroy would only
        // return an error for them.
        if (c && (c->buffer_kind == PXM_GL_CACHE_DISPLAYLIST || c->buffer_kind == PXM_GL_CACHE_VERTEXBUFFER))
            pxm_gl_cache_buffer_destroy(c);
    }
}

namespace {

void mesh_free(t_pxm_gl_mesh *x);

t_pxm_gl_mesh *mesh_new(t_symbol *drawto) {
    if (!g_mesh_class) return nullptr;
    auto *x = static_cast<t_pxm_gl_mesh *>(pxm_object_alloc(g_mesh_class));
    if (!x) return nullptr;
    const MeshSyms &y = mesh_syms();
    x->cache_mode = y.auto_;
    x->draw_mode = y.tri_grid;
    x->color_mode = _pxm_sym_nothing;
    x->reserved = 0.0001;
    x->cache_kind = PXM_GL_MESH_KIND_UNDECIDED;
    x->rebuild = 1;
    x->displaylist = -1;
    x->index_max = -1;
    // Follows the setting of draw_mode above, from which it takes the starting primitive and grid
    // flag.
    pxm_gl_mesh_recompute(x);
    pxm_ob3d_new(x, drawto ? drawto : _pxm_sym_nothing);
    const long pointers = static_cast<long>(PXM_GL_MESH_ROLES * sizeof(void *));
    x->caches = static_cast<t_pxm_gl_cache **>(pxm_getbytes(pointers));
    x->matrices = static_cast<void **>(pxm_getbytes(pointers));
    bool ok = x->ob3d && x->caches && x->matrices;
    // Both arrays are cleared before anything else can fail, because mesh_free walks them and
    // would otherwise follow stray pointers. Each is cleared even when the other could not be
    // allocated.
    if (x->caches)
        for (int32_t r = 0; r < PXM_GL_MESH_ROLES; ++r) x->caches[r] = nullptr;
    if (x->matrices)
        for (int32_t r = 0; r < PXM_GL_MESH_ROLES; ++r) x->matrices[r] = nullptr;
    // Stops at the first cache that cannot be made. The later slots stay null and mesh_free passes
    // over them.
    for (int32_t r = 0; ok && r < PXM_GL_MESH_ROLES; ++r) ok = (x->caches[r] = pxm_gl_cache_new(0, 0, GL_FLOAT)) != nullptr;
    if (!ok) {
        // mesh_free is the class's free function, so it must cope with a half-built mesh: no ob3d,
        // missing arrays or empty slots.
        pxm_object_free(x);
        return nullptr;
    }
    return x;
}

void mesh_free(t_pxm_gl_mesh *x) {
    if (!x) return;
    // GL objects live in the destination's context: deleted only when it can be made current,
    // else forgotten.
    t_pxm_gl_context *before = pxm_gl_get_context();
    void *render = x->ob3d ? pxm_object_method(x, mesh_syms().get_render_ptr) : nullptr;
    // The setup method returns an error code, so a null result means the destination's context is
    // now current.
    const bool current = render && !pxm_object_method(render, mesh_syms().setup);
    if (current) pxm_gl_mesh_delete_gl(x);
    const long pointers = static_cast<long>(PXM_GL_MESH_ROLES * sizeof(void *));
    if (x->caches) {
        for (int32_t r = 0; r < PXM_GL_MESH_ROLES; ++r) {
            t_pxm_gl_cache *c = x->caches[r];
            if (!c) continue;
            // By now the GPU object is either deleted or out of reach. Clearing the kind keeps
            // pxm_gl_cache_destroy from making GL calls in whatever context happens to be current.
            c->buffer_kind = -1;
            pxm_gl_cache_destroy(c);
            // pxm_gl_cache_destroy released only the contents, so the record made by
            // pxm_gl_cache_new is freed here.
            pxm_freebytes(c, sizeof *c);
        }
        pxm_freebytes(x->caches, pointers);
        x->caches = nullptr;
    }
    if (x->matrices) {
        for (int32_t r = 0; r < PXM_GL_MESH_ROLES; ++r)
            if (x->matrices[r]) pxm_object_free(x->matrices[r]);
        pxm_freebytes(x->matrices, pointers);
        x->matrices = nullptr;
    }
    // Setup may have switched contexts, even when it failed, so the caller's context is put back
    // whenever setup was tried.
    if (render) pxm_gl_set_context(before);
    // Comes last because the steps above still use the ob3d to reach the render destination.
    pxm_ob3d_free(x);
}

}  // namespace

t_class *pxm_gl_mesh_init() {
    // Later calls return the same class. If creating it failed, the pointer is still null and the
    // next call tries again.
    if (g_mesh_class) return g_mesh_class;
    t_class *c = pxm_class_new("pxm_gl_mesh", fn(mesh_new), fn(mesh_free), sizeof(t_pxm_gl_mesh), A_DEFSYM, 0);
    if (!c) return nullptr;
    pxm_ob3d_setup(c, offsetof(t_pxm_gl_mesh, ob3d), 0);
    pxm_class_addmethod(c, fn(m_draw), "ob3d_draw", A_CANT, 0);
    pxm_class_addmethod(c, fn(m_dest_changed), "dest_changed", A_CANT, 0);
    pxm_class_addmethod(c, fn(m_dest_closing), "dest_closing", A_CANT, 0);
    pxm_class_addmethod(c, fn(m_matrix), "pxm_matrix", A_GIMME, 0);
    const MeshSyms &y = mesh_syms();
    // One handler serves pxm_matrix and the role messages alike. It passes the message symbol on
    // to pxm_gl_mesh_matrix_input, so the role can be told from the name.
    for (t_symbol *role : y.role_message) pxm_class_addmethod(c, fn(m_matrix), role->name, A_GIMME, 0);
    pxm_class_addmethod(c, fn(m_reset), "reset", A_DEFER_LOW, 0);
    pxm_class_addmethod(c, fn(m_bind), "bind", A_DEFER_LOW, 0);
    pxm_class_addmethod(c, fn(m_unbind), "unbind", A_DEFER_LOW, 0);
    pxm_class_addmethod(c, fn(m_get_cache), "get_cache", A_DEFER_LOW, 0);
    pxm_class_addmethod(c, fn(m_rebuild), "rebuild", A_CANT, 0);
    pxm_gl_mesh_add_attributes(c);
    pxm_class_register(c);
    for (const DrawMode &m : kDrawModes) gensym(m.name);
    // Stored only after methods and attributes are added and the class is registered, so mesh_new
    // refuses to build from an unfinished class.
    g_mesh_class = c;
    return c;
}

}  // namespace pxm::gl
