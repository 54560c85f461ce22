// Assembly back-end: support tests, the loaders of program text and files, the program headers
// and the instruction count.
#include <cstring>

#include "matrix/gl/shader/asm/pxm_gl_shader_asm.h"
#include "matrix/gl/shader/pxm_gl_shader_program.h"
#include "pxm_gl_context.h"
#include "pxm_gl_support.h"
#include "pxm_library.h"
#include "rux_atom.h"
#include "rux_post.h"

namespace pxm::gl {

namespace {

// Loads assembly text or files into a shader's vertex and fragment slots and decides from the
// header what each program is. The loaders share one path: begin_load checks support and clears
// the slot's old GL program, the text is set or read, then finish_load recognises the header and
// counts the instructions. No GL program is made here; that waits for compile, which relies on the
// language, target and length set on this path. The support tests read the flags of the current
// context.
constexpr GLenum kVertexTarget = 0x8620;    // GL_VERTEX_PROGRAM_ARB and _NV
constexpr GLenum kArbFragmentTarget = 0x8804;
constexpr GLenum kNvFragmentTarget = 0x8870;

// Two failures are kept apart: PXM_ERR_INVALID_PTR when there is no context or no valid support
// record, PXM_ERR_HW_UNAVAILABLE when the record says no. A null x is accepted and means no
// messages.
t_pxm_result check(t_pxm_gl_shader *x, bool (*has)(const t_pxm_gl_support *), const char *unsupported) {
    const t_pxm_gl_context *c = pxm_gl_get_context();
    const t_pxm_gl_support *s = c ? c->support : nullptr;
    const bool verbose = x && x->verbose;
    if (!s || !s->valid) {
        if (verbose) error("pxm.gl.shader: unable to verify system support for ARB ASM programs");
        return PXM_ERR_INVALID_PTR;
    }
    if (!has(s)) {
        if (verbose) error("%s", unsupported);
        return PXM_ERR_HW_UNAVAILABLE;
    }
    return PXM_ERR_NONE;
}

// One known header: the text a program must begin with, whether it is ARB or NV, and the GL target
// it runs on.
struct Header {
    const char *text;
    bool arb;
    GLenum target;
};
// No entry is a prefix of another, so the order does not matter; keep that true when adding one,
// because the first match decides.
constexpr Header kHeaders[] = {
    {"!!ARBvp1.0", true, kVertexTarget}, {"!!ARBfp1.0", true, kArbFragmentTarget}, {"!!VP2.0", false, kVertexTarget},
    {"!!VP1.0", false, kVertexTarget},   {"!!FP1.0", false, kNvFragmentTarget},    {"!!FP1.1", false, kNvFragmentTarget},
    {"!!FP2.0", false, kNvFragmentTarget},
};

// Language and target from the text's header. A program of the other stage is refused too: it
// would run in this stage's slot as a program of the other (quietly for the "arb" message, which
// tries a single file as either).
t_pxm_result recognise(t_pxm_gl_shader *x, t_pxm_gl_shader_program *p, bool vertex, bool quiet) {
    // Without text the empty string matches no header, so the slot ends in the refusal below.
    const char *text = p->source && p->sourcelength > 0 ? *p->source : "";
    const long length = p->sourcelength > 0 ? p->sourcelength : 0;
    for (const Header &h : kHeaders) {
        if (!pxm_gl_shader_prefix_match(h.text, text, length)) continue;
        // For "!!ARBfp1.0" in the vertex slot the target is 0x8804, so false != true leaves the
        // loop and the text is refused.
        if ((h.target == kVertexTarget) != vertex) break;
        p->language = h.arb ? shader_syms().arb : shader_syms().nv;
        p->gltarget = static_cast<int32_t>(h.target);
        return PXM_ERR_NONE;
    }
    // The slot holds no program rather than text nothing can run.
    p->sourcelength = -1;
    // With this language and the length of -1, compile, link and bind all pass over the slot.
    p->language = shader_syms().unknown;
    if (!quiet) pxm_object_error(x, "pxm.gl.shader: invalid ASM program!");
    return PXM_ERR_GENERIC;
}

// Counts the instructions of a loaded ARB program (and of NV vertex programs, with the ARB
// vertex table) and tells them when verbose.
void count(t_pxm_gl_shader *x, t_pxm_gl_shader_program *p, bool vertex) {
    // NV fragment programs, with target 0x8870, leave here uncounted, and their instcount stays as
    // it was.
    if (p->gltarget != static_cast<int32_t>(vertex ? kVertexTarget : kArbFragmentTarget)) return;
    // Needs a program that recognise has accepted: a header matched, so the source is there and is
    // not empty.
    const char *text = *p->source;
    const long n = vertex ? pxm_gl_shader_asm_count_vertex(text, p->sourcelength)
                          : pxm_gl_shader_asm_count_fragment(text, p->sourcelength);
    p->instcount = static_cast<int32_t>(n);
    if (x->verbose) post("pxm.gl.shader: ARB program instructions = %ld", n);
}

// The steps every loader shares up to the text: support, the stage's program, its old GL
// program, the kind, and the program's name, type and file.
t_pxm_gl_shader_program *begin_load(t_pxm_gl_shader *x, int slot, t_symbol *file, t_pxm_result *err) {
    // This tests the languages of the programs already in the shader; that of the new text is
    // known only after recognise, and compile tests again then.
    if ((*err = pxm_gl_shader_asm_check_support(x))) return nullptr;
    t_pxm_gl_shader_program *p = x->programs[slot];
    if (!p) {
        *err = PXM_ERR_INVALID_OBJ;
        return nullptr;
    }
    // Has to come before recognise, which overwrites the language and target that the deletion
    // needs to pick the right GL calls.
    pxm_gl_shader_asm_delete_program(x, p);
    const ShaderSyms &y = shader_syms();
    x->kind = y.asm_;
    p->name = _pxm_sym_nothing;
    p->type = slot == PXM_GL_SHADER_VERTEX ? y.vertex : y.fragment;
    p->file = file;
    return p;
}

// Counting follows recognition because it depends on the target set there. Quiet silences only the
// message about the header.
t_pxm_result finish_load(t_pxm_gl_shader *x, t_pxm_gl_shader_program *p, int slot, bool quiet = false) {
    if (const t_pxm_result err = recognise(x, p, slot == PXM_GL_SHADER_VERTEX, quiet)) return err;
    count(x, p, slot == PXM_GL_SHADER_VERTEX);
    return PXM_ERR_NONE;
}

t_pxm_result load_text(t_pxm_gl_shader *x, int slot, const char *text, long length) {
    if (!x) return PXM_ERR_INVALID_PTR;
    t_pxm_result err = PXM_ERR_NONE;
    t_pxm_gl_shader_program *p = begin_load(x, slot, _pxm_sym_nothing, &err);
    if (!p) return err;
    if ((err = pxm_gl_shader_program_settext(x, p, text, length))) return err;
    return finish_load(x, p, slot);
}

t_pxm_result load_file(t_pxm_gl_shader *x, int slot, long ac, t_atom *av, bool quiet = false) {
    if (!x) return PXM_ERR_INVALID_PTR;
    // A missing or non-symbol atom gives the empty file name, not an error at this point.
    t_symbol *file = ac > 0 && av && atom_gettype(av) == A_SYM ? atom_getsym(av) : _pxm_sym_nothing;
    t_pxm_result err = PXM_ERR_NONE;
    t_pxm_gl_shader_program *p = begin_load(x, slot, file, &err);
    if (!p) return err;
    // Whatever the reader's error was, callers see PXM_ERR_DATA_UNAVAILABLE.
    if (pxm_gl_shader_program_readfile(x, p)) return PXM_ERR_DATA_UNAVAILABLE;
    return finish_load(x, p, slot, quiet);
}

// The scan in count_with compares exactly three bytes and skips letters after X; a longer name, or
// one starting with Y or Z, would need changes there.
const char *const kVertexInstructions[] = {"ABS", "ADD", "ARL", "DP3", "DP4", "DPH", "DST", "EX2", "EXP",
                                           "FLR", "FRC", "LG2", "LIT", "LOG", "MAD", "MAX", "MIN", "MOV",
                                           "MUL", "POW", "RCP", "RSQ", "SGE", "SLT", "SUB", "SWZ", "XPD"};
const char *const kFragmentInstructions[] = {"ABS", "ADD", "CMP", "COS", "DP3", "DP4", "DPH", "DST", "EX2",
                                             "FLR", "FRC", "KIL", "LG2", "LIT", "LRP", "MAD", "MAX", "MIN",
                                             "MOV", "MUL", "POW", "RCP", "RSQ", "SCS", "SGE", "SIN", "SLT",
                                             "SUB", "SWZ", "TEX", "TXB", "TXP", "XPD"};

// Past the next line feed, or the end.
long next_line(const char *text, long at, long length) {
    const void *lf = std::memchr(text + at, '\n', static_cast<size_t>(length - at));
    return lf ? static_cast<const char *>(lf) - text + 1 : length;
}

// Scans the text byte by byte and counts a line at most once: after a match the rest of the line
// is skipped, so operands are not taken for instructions. "MOV a, b;\n# ADD\nMUL c, d, e;\n" gives
// 2, as the comment is skipped from its # on. A suffix does no harm: MUL_SAT matches by its first
// three letters.
template <size_t N> long count_with(const char *const (&table)[N], const char *text, long length) {
    if (!text || length <= 0) return 0;
    long n = 0;
    for (long at = 0; at < length;) {
        if (text[at] == '#') {
            at = next_line(text, at, length);
            continue;
        }
        // Every mnemonic is three capitals: a position that starts none is passed quickly.
        bool found = false;
        // The length test comes first and keeps the three-byte compare inside the text, which need
        // not end in a zero.
        if (at + 3 <= length && text[at] >= 'A' && text[at] <= 'X') {
            for (const char *m : table) {
                if (std::memcmp(text + at, m, 3) == 0) {
                    found = true;
                    break;
                }
            }
        }
        if (found) {
            ++n;
            at = next_line(text, at, length);
        } else {
            ++at;
        }
    }
    return n;
}

}  // namespace

// Both stages must be supported, even for a shader that uses just one of them.
t_pxm_result pxm_gl_shader_asm_check_arb(t_pxm_gl_shader *x) {
    return check(
        x, [](const t_pxm_gl_support *s) { return s->arbvertexprogram && s->arbfragmentprogram; },
        "pxm.gl.shader: ARB not supported for current hardware config");
}

t_pxm_result pxm_gl_shader_asm_check_nv(t_pxm_gl_shader *x) {
    return check(
        x, [](const t_pxm_gl_support *s) { return s->nvvertexprogram && s->nvfragmentprogram; },
        "pxm.gl.shader: NV not supported for current hardware config");
}

// Asks only for the families in use: a shader whose programs are neither ARB nor NV yet passes
// without a look at the context.
t_pxm_result pxm_gl_shader_asm_check_support(t_pxm_gl_shader *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    const ShaderSyms &y = shader_syms();
    for (t_pxm_gl_shader_program *p : x->programs) {
        if (!p) break;
        t_pxm_result err = PXM_ERR_NONE;
        if (p->language == y.arb) err = pxm_gl_shader_asm_check_arb(x);
        else if (p->language == y.nv) err = pxm_gl_shader_asm_check_nv(x);
        if (err) return err;
    }
    return PXM_ERR_NONE;
}

// An empty or null prefix matches anything. Otherwise the match starts at the first byte, so
// "!!FP1.0" needs at least 7 characters and a leading blank makes it fail.
bool pxm_gl_shader_prefix_match(const char *prefix, const char *text, long length) {
    const size_t n = prefix ? std::strlen(prefix) : 0;
    if (n == 0) return true;
    return text && length >= static_cast<long>(n) && std::memcmp(text, prefix, n) == 0;
}

t_pxm_result pxm_gl_shader_asm_vertex_text(t_pxm_gl_shader *x, const char *text, long length) {
    return load_text(x, PXM_GL_SHADER_VERTEX, text, length);
}

t_pxm_result pxm_gl_shader_asm_fragment_text(t_pxm_gl_shader *x, const char *text, long length) {
    return load_text(x, PXM_GL_SHADER_FRAGMENT, text, length);
}

t_pxm_result pxm_gl_shader_asm_vertex_file(t_pxm_gl_shader *x, t_symbol *, long ac, t_atom *av) {
    return load_file(x, PXM_GL_SHADER_VERTEX, ac, av);
}

t_pxm_result pxm_gl_shader_asm_fragment_file(t_pxm_gl_shader *x, t_symbol *, long ac, t_atom *av) {
    return load_file(x, PXM_GL_SHADER_FRAGMENT, ac, av);
}

t_pxm_result pxm_gl_shader_asm_message(t_pxm_gl_shader *x, t_symbol *s, long ac, t_atom *av) {
    if (!x) return PXM_ERR_INVALID_PTR;
    if (ac < 0 || !av) ac = 0;
    // Forces the next bind through link, whatever the loads below bring.
    x->built = 0;
    // With two files the first is the vertex program and the second the fragment program; an error
    // in the first leaves the second unread.
    if (ac >= 2) {
        const t_pxm_result err = pxm_gl_shader_asm_vertex_file(x, s, 1, av);
        return err ? err : pxm_gl_shader_asm_fragment_file(x, s, 1, av + 1);
    }
    // A single file is tried as a vertex program first, without the header message. If that fails
    // for any reason, the same file is loaded into the fragment slot, and that result is the
    // answer. A file starting with "!!ARBfp1.0" takes this way and leaves the vertex slot without
    // a program.
    const t_pxm_result err = load_file(x, PXM_GL_SHADER_VERTEX, ac, av, ac == 1);
    return err && ac == 1 ? pxm_gl_shader_asm_fragment_file(x, s, 1, av) : err;
}

long pxm_gl_shader_asm_count_vertex(const char *text, long length) {
    return count_with(kVertexInstructions, text, length);
}

long pxm_gl_shader_asm_count_fragment(const char *text, long length) {
    return count_with(kFragmentInstructions, text, length);
}

}  // namespace pxm::gl
