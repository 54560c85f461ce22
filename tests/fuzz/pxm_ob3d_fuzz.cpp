// Fuzz target: the 3-D object layer (the record, its attributes, the drawing cycle, the draw-info
// calls) and what it draws into: textures captured into, framebuffer objects and their
// renderbuffers. Each input has, drawing to one offscreen destination, these objects, each known
// by a word:
//   ob0  a test 3-D object (no camera group)      ob1  one of the camera class
//   box  a test 3-D object inside its patcher box tx0, tx1  textures (registered under those names)
//   fbo  a "pxm_gl_fbo"                          sh0  a GLSL shader (a fixed description that
//                                                    tints and samples unit 0), registered so
// and three matrices (NamedMatrices, "fuzz_ob3d_m0" ...). Each line is one of
//   use WHO                     the following lines go to that object (ob0 at the start), made
//                               when it is not there (only ob0 is made at the start: a texture
//                               costs more than most inputs)
//   new WHO / free WHO          the object is made again / freed now (every name goes with it)
//   render                      the destination draws its client list ("render_ptr", "draw"), as a
//                               render object does
//   does WHAT                   what the current test object draws in its "ob3d_draw": quad,
//                               chunk (a geometry chunk handed on), coords (draw-info, textures
//                               bound by unit, texture coordinates), capture (begin and end capture
//                               through the draw-info, by name or all), project (world and screen),
//                               nest (draws the other test object inside), nothing
//   readback WORD / attribpush N  the library settings "glreadback" and "glattribpush" for the
//                               rest of the input
//   m K ... / fill K seed       matrix K reshaped / filled
//   up K / to K                 the current texture takes matrix K / is read back into it
//   get NAME                    the attribute's value read back
//   dest_changed, dest_closing, force_create, rebuild_geometry, setup_capture N, ui A B,
//   project X Y Z               private messages, sent as the library sends them
//   bang / any other word       to the box: a message typed into it; to the others: the attribute of
//                               that name set, or without one the message sent typed ("draw",
//                               "drawraw", "drawimmediate", "begin_capture", "bind", ...)
// Nothing may crash, leak or read or write outside an object, a matrix or a texture.
//
// Sizes stay small: matrices under the shared limit, textures' "dim" within 512 a side and 512 x
// 512 in all, so that an input is neither an allocation of gigabytes nor seconds of drawing.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "pxm_fuzz_gl.h"
#include "pxm_fuzz_matrix.h"
#include "matrix/core/pxm_settings.h"
#include "pxm_attr.h"
#include "pxm_gl_ob3d.h"
#include "pxm_gl_proctable.h"
#include "pxm_library.h"
#include "pxm_object.h"
#include "pxm_wrapper.h"
#include "rux.h"
#include "rux_mess.h"

namespace {

using ruxfuzz::is_one_of;
using ruxfuzz::number_of;

constexpr const char *kDest = "fuzz_ob3d_dest";
constexpr long kMostSide = 512;
constexpr int kMostNesting = 3;

enum Who { kOb0, kOb1, kBox, kTx0, kTx1, kFbo, kSh0, kWhoCount };
constexpr std::array<const char *, kWhoCount> kWhoNames = {"ob0", "ob1", "box", "tx0", "tx1", "fbo", "sh0"};

// The shader's description: a file of the private folder, on the search path.
constexpr const char *kShaderFile = "ob3d.jxs";
constexpr const char *kShaderText = R"(<shader name="tint">
  <param name="tint" type="vec4" default="1. 0.5 0.25 1."/>
  <param name="tex0" type="int" default="0"/>
  <language name="glsl" version="1.0">
    <bind param="tint" program="fp"/>
    <bind param="tex0" program="fp"/>
    <program name="vp" type="vertex"><![CDATA[
void main() { gl_Position = ftransform(); gl_TexCoord[0] = gl_MultiTexCoord0; }
]]></program>
    <program name="fp" type="fragment"><![CDATA[
uniform vec4 tint;
uniform sampler2D tex0;
void main() { gl_FragColor = tint * (0.5 + 0.5 * texture2D(tex0, gl_TexCoord[0].st)); }
]]></program>
  </language>
</shader>)";

enum Drawing { kQuad, kChunk, kCoords, kCapture, kProject, kNest, kNothing };

struct Input;

// What a test object draws, and the input it belongs to.
struct Part {
    Input *input = nullptr;
    Drawing drawing = kQuad;
};

struct Input {
    ruxfuzz::GlScene *scene = nullptr;
    std::array<void *, kWhoCount> objects{};
    std::array<Part, 3> parts;  // of ob0, ob1 and the box's object
    t_pxm_glchunk *chunk = nullptr;
    int nesting = 0;
    Who current = kOb0;
};

t_symbol *sym(const char *s) { return gensym(s); }

// The test object of ob0, ob1 or the box; null for the others or when freed.
gltest::TestOb *test_ob(const Input &in, Who w) {
    if (!in.objects[w]) return nullptr;
    if (w == kOb0 || w == kOb1) return static_cast<gltest::TestOb *>(in.objects[w]);
    if (w == kBox) return gltest::box_ob(in.objects[w]);
    return nullptr;
}

// The library object a line goes to (the box's object for the box).
void *library_object(const Input &in, Who w) {
    if (w == kBox) return test_ob(in, w);
    return in.objects[w];
}

void draw_chunk(gltest::TestOb *x, Input &in) {
    if (!in.chunk) {
        in.chunk = pxm_glchunk_new(sym("tri_grid"), 3, 4, 0);
        if (!in.chunk) return;
        in.chunk->flags = 2 | 4;
        in.chunk->next = pxm_glchunk_new(sym("triangles"), 3, 4, 6);
    }
    pxm_ob3d_draw_chunk(x->ob3d, in.chunk);
}

void draw_coords(gltest::TestOb *x) {
    t_pxm_gl_drawinfo info;
    if (pxm_gl_drawinfo_setup(x, &info) != PXM_ERR_NONE) return;
    pxm_gl_bindtexture(&info, nullptr, 0);
    pxm_gl_bindtexture(&info, sym("tx1"), 1);
    (void)pxm_gl_drawinfo_active_textures(&info);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    glBegin(GL_QUADS);
    for (const auto &c : corners) {
        pxm_gl_texcoord2fv(&info, c);
        pxm_gl_texcoord1f(&info, c[0]);
        pxm_gl_texcoord3f(&info, c[0], c[1], 0.5f);
        glVertex3f(c[0] - 0.5f, c[1] - 0.5f, 0);
    }
    glEnd();
    pxm_gl_unbindtexture(&info, sym("tx1"), 1);
    pxm_gl_unbindtexture(&info, nullptr, 0);
}

void draw_capture(gltest::TestOb *x) {
    t_pxm_gl_drawinfo info;
    if (pxm_gl_drawinfo_setup(x, &info) != PXM_ERR_NONE) return;
    pxm_gl_begincapture(&info, sym("tx1"));
    gltest::draw_centre_quad();
    pxm_gl_endcapture(&info, sym("tx1"));
    pxm_gl_begincapture(&info, nullptr);
    gltest::draw_centre_quad();
    pxm_gl_endcapture(&info, nullptr);
}

void project(void *x, const std::array<float, 3> &in) {
    float out[3];
    pxm_object_method(x, sym("world_to_screen"), in.data(), out);
    pxm_object_method(x, sym("screen_to_world"), in.data(), out);
    pxm_gl_worldtoscreen(nullptr, in.data(), out);
    pxm_gl_screentoworld(nullptr, in.data(), out);
}

void on_draw(gltest::TestOb *x) {
    auto *part = static_cast<Part *>(x->data);
    if (!part || !part->input) return;
    Input &in = *part->input;
    switch (part->drawing) {
    case kQuad: gltest::draw_centre_quad(); break;
    case kChunk: draw_chunk(x, in); break;
    case kCoords: draw_coords(x); break;
    case kCapture: draw_capture(x); break;
    case kProject: project(x, {0.25f, -0.5f, 0.5f}); break;
    case kNest:
        // The other test object draws inside this one's drawing.
        if (in.nesting < kMostNesting) {
            ++in.nesting;
            gltest::TestOb *other = test_ob(in, x == test_ob(in, kOb0) ? kOb1 : kOb0);
            if (other) pxm_object_method(other, sym("draw"));
            --in.nesting;
        }
        break;
    case kNothing: break;
    }
}

void make(Input &in, Who w) {
    if (in.objects[w]) return;
    t_symbol *dest = sym(kDest);
    void *o = nullptr;
    switch (w) {
    case kOb0:
    case kOb1: o = gltest::new_ob(w == kOb1); break;
    case kBox: o = gltest::new_box(); break;
    case kTx0:
    case kTx1:
        o = pxm_object_new(sym("pxm_gl_texture"), dest);
        if (o) pxm_attr_setsym(o, sym("name"), sym(kWhoNames[w]));
        break;
    case kFbo: o = pxm_object_new(sym("pxm_gl_fbo"), dest); break;
    case kSh0:
        o = pxm_object_new(sym("pxm_gl_shader"), dest);
        if (o) {
            pxm_attr_setsym(o, sym("name"), sym(kWhoNames[w]));
            pxm_object_method(o, sym("render_ptr"), in.scene->dest);
            t_atom file;
            atom_setsym(&file, sym(kShaderFile));
            t_symbol *read = sym("read");
            pxm_object_method(o, read, read, 1L, &file);
        }
        break;
    case kWhoCount: break;
    }
    if (!o) std::abort();
    in.objects[w] = o;
    if (w <= kBox) {
        gltest::TestOb *x = test_ob(in, w);
        if (!x) std::abort();
        Part &part = in.parts[w];
        part = Part{&in, kQuad};
        x->data = &part;
        x->on_draw = on_draw;
        pxm_attr_setsym(x, sym("drawto"), dest);
    }
}

void unmake(Input &in, Who w) {
    void *o = in.objects[w];
    if (!o) return;
    in.objects[w] = nullptr;
    in.scene->dest->context->make_current();
    switch (w) {
    case kOb0:
    case kOb1: gltest::free_ob(static_cast<gltest::TestOb *>(o)); break;
    case kBox: gltest::free_box(o); break;
    default: pxm_object_free(o); break;
    }
}

int who_of(const std::vector<t_atom> &line) {
    if (line.size() < 2 || line[1].a_type != A_SYM) return -1;
    for (int w = 0; w < kWhoCount; ++w)
        if (line[1].a_w.w_sym == sym(kWhoNames[w])) return w;
    return -1;
}

// Whether the numbers of an attribute line keep the allocations it causes small: a texture's
// "dim" within 512 a side and 512 x 512 in all.
bool bounded(const std::string &word, const std::vector<t_atom> &line) {
    if (word != "dim") return true;
    if (!ruxfuzz::within(line, 1, kMostSide)) return false;
    long cells = 1;
    for (size_t i = 1; i < line.size(); ++i) {
        cells *= std::max(1L, std::abs(number_of(line[i])));
        if (cells > kMostSide * kMostSide) return false;
    }
    return true;
}

// Draws the destination's clients as a render object does, from a clean state, and clears what
// the drawing left in the GL's error flags.
void render(Input &in) {
    ruxfuzz::draw_between(
        *in.scene, [&] { gltest::render(in.scene->dest, kDest); }, [] {});
}

void run_line(Input &in, const ruxfuzz::NamedMatrices &matrices, const std::vector<t_atom> &line) {
    ruxfuzz::Message m;
    if (!ruxfuzz::message_of(line, &m)) return;
    const int k = matrices.index_of(line);
    const int who = who_of(line);
    void *x = library_object(in, in.current);
    gltest::TestOb *ob = test_ob(in, in.current);
    const bool texture = in.current == kTx0 || in.current == kTx1;
    if (matrices.run(line)) return;
    if (m.word == "use" && who >= 0) {
        in.current = static_cast<Who>(who);
        make(in, in.current);
    } else if (m.word == "new" && who >= 0) {
        make(in, static_cast<Who>(who));
    } else if (m.word == "free" && who >= 0) {
        unmake(in, static_cast<Who>(who));
    } else if (m.word == "render") {
        render(in);
    } else if (m.word == "readback" && m.ac > 0 && line[1].a_type == A_SYM) {
        pxm::settings().glreadback.store(line[1].a_w.w_sym);
    } else if (m.word == "attribpush" && m.ac > 0) {
        pxm::settings().glattribpush.store(number_of(line[1]) != 0);
    } else if (!x) {
        return;
    } else if (m.word == "does" && ob && m.ac > 0 && line[1].a_type == A_SYM) {
        static const std::array<const char *, 7> kDrawings = {"quad",    "chunk", "coords", "capture",
                                                               "project", "nest",  "nothing"};
        for (size_t d = 0; d < kDrawings.size(); ++d)
            if (line[1].a_w.w_sym == sym(kDrawings[d]))
                static_cast<Part *>(ob->data)->drawing = static_cast<Drawing>(d);
    } else if (m.word == "up" && texture && k >= 0) {
        t_atom a;
        atom_setsym(&a, matrices.name_of(k));
        pxm_object_method(x, sym("pxm_matrix"), sym("pxm_matrix"), 1L, &a);
    } else if (m.word == "to" && texture && k >= 0) {
        t_atom a;
        atom_setobj(&a, matrices.at(k));
        pxm_object_method(x, sym("tomatrix"), sym("tomatrix"), 1L, &a);
    } else if (m.word == "get" && m.ac > 0 && line[1].a_type == A_SYM) {
        long n = 0;
        t_atom *got = nullptr;
        object_attr_getvalueof(x, line[1].a_w.w_sym, &n, &got);
        if (got) sysmem_freeptr(got);
    } else if (is_one_of(m.word, {"dest_changed", "dest_closing", "force_create", "rebuild_geometry"})) {
        pxm_object_method(x, m.s);
    } else if (m.word == "setup_capture" && texture) {
        const long mode = m.ac ? number_of(line[1]) : 0;
        pxm_object_method(x, m.s, reinterpret_cast<void *>(static_cast<intptr_t>(mode)));
    } else if (m.word == "ui") {
        auto arg = [&](size_t i) {
            return reinterpret_cast<void *>(static_cast<intptr_t>(i < line.size() ? number_of(line[i]) : 0));
        };
        pxm_object_method(x, sym("do_ob3d_ui"), arg(1), arg(2));
    } else if (m.word == "project") {
        std::array<float, 3> p{};
        for (size_t i = 0; i < 3 && i + 1 < line.size(); ++i) p[i] = static_cast<float>(atom_getfloat(&line[i + 1]));
        project(x, p);
    } else if (ruxfuzz::reaches_outside(m.word.c_str()) || m.word == "file" || !bounded(m.word, line)) {
        return;
    } else if (in.current == kBox) {
        // Through the box, as a patcher sends it: "bang" draws, attributes are set through the
        // wrapper, "get..." answers out of the dumpout.
        typedmess(static_cast<t_object *>(in.objects[kBox]), m.s, m.ac, m.av);
    } else if (pxm_object_attr_get(x, m.s)) {
        object_attr_setvalueof(x, m.s, m.ac, m.av);
    } else {
        ruxfuzz::send_typed(x, m.s, m.ac, m.av);
    }
}

// What a capture or a draw left bound or pushed goes, so that the next input starts as this one
// did.
void settle(Input &in) {
    in.scene->dest->context->make_current();
    t_pxm_glproctable *t = _pxm_gl_get_proctable();
    if (t) t->glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    for (GLenum mode : {GL_MODELVIEW, GL_PROJECTION}) {
        glMatrixMode(mode);
        GLint depth = 1;
        glGetIntegerv(mode == GL_MODELVIEW ? GL_MODELVIEW_STACK_DEPTH : GL_PROJECTION_STACK_DEPTH, &depth);
        for (; depth > 1; --depth) glPopMatrix();
    }
    glMatrixMode(GL_MODELVIEW);
    while (glGetError() != GL_NO_ERROR) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ruxfuzz::gl_scene(kDest);
    const ruxfuzz::Lines description{kShaderText};
    if (!ruxfuzz::write_description(kShaderFile, description.begin(), description.end())) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096) return 0;
    Input in;
    in.scene = &ruxfuzz::gl_scene(kDest);
    t_symbol *const readback = pxm::settings().glreadback.load();
    const int32_t attribpush = pxm::settings().glattribpush.load();
    {
        const ruxfuzz::NamedMatrices matrices({"fuzz_ob3d_m0", "fuzz_ob3d_m1", "fuzz_ob3d_m2"});
        make(in, kOb0);
        for (const std::string &line : ruxfuzz::lines_of(data, size)) run_line(in, matrices, ruxfuzz::atoms_of(line));
        // The drawing objects go before what they draw into.
        for (Who w : {kOb0, kOb1, kBox, kFbo, kTx0, kTx1, kSh0}) unmake(in, w);
    }
    if (in.chunk) {
        for (t_pxm_glchunk *c = in.chunk; c; c = c->next) {
            if (c->vertex_matrix_name != _pxm_sym_nothing) pxm_object_unregister(c->vertex_matrix);
            if (c->index_matrix && c->index_matrix_name != _pxm_sym_nothing) pxm_object_unregister(c->index_matrix);
        }
        pxm_glchunk_delete(in.chunk);
    }
    in.scene->dest->chunks->clear();
    pxm::settings().glreadback.store(readback);
    pxm::settings().glattribpush.store(attribpush);
    settle(in);
    rux::console_pending_clear();
    return 0;
}
