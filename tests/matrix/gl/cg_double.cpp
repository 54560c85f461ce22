/*
 * Answers Cg runtime calls from a test's script and carries them out as ARB program calls on the
 * current GL context. Program and parameter handles are the addresses of objects the double owns,
 * while context handles are made-up numbers kept in a set. Creation goes through make, which
 * copies the script into a new Program; loading gives that program a GL name, and the numeric
 * parameter setters end in local, which writes program-local registers. A program must therefore
 * be loaded before its parameters are set. Many calls also append a line to calls, which count
 * searches.
 */
#include "cg_double.h"

#include <GL/glext.h>

#include <algorithm>
#include <cstdint>
#include <sstream>

#include "pxm_gl_proctable.h"

namespace gltest {

using namespace plat::cg;

// The back pointer to the owning program is what lets a bare parameter handle find its siblings,
// its GL name and its target. For an array or a matrix, reg is the first register.
struct CgDouble::Parameter {
    Program *program;
    std::string name;
    int reg;
    bool array;
};

// An id of 0 means not loaded yet. Parameters are held by unique_ptr so that their addresses,
// which serve as handles, stay fixed while the vector grows.
struct CgDouble::Program {
    int32_t profile;
    std::string source, file, compiled;
    GLuint id = 0;
    std::vector<std::unique_ptr<Parameter>> params;
};

namespace {

// The casts check nothing: a handle must be null or belong to a program that is still alive.
CgDouble::Program *as_program(CgProgram p) { return reinterpret_cast<CgDouble::Program *>(p); }
CgDouble::Parameter *as_param(CgParameter h) { return reinterpret_cast<CgDouble::Parameter *>(h); }
CgProgram handle(CgDouble::Program *p) { return reinterpret_cast<CgProgram>(p); }
CgParameter handle(CgDouble::Parameter *p) { return reinterpret_cast<CgParameter>(p); }

// The list ends at a null pointer, and a null list gives an empty text. Each argument brings its
// own leading space, so {"-a", "-b", nullptr} gives " -a -b", ready to append to a log line.
std::string args_text(const char **args) {
    std::string s;
    for (; args && *args; ++args) s += std::string(" ") + *args;
    return s;
}

}  // namespace

// Enabling, loading, binding and register writes take their target from here, so they agree for a
// given profile. A profile not listed, even an unknown one, counts as a fragment profile.
GLenum cg_profile_target(int32_t profile) {
    switch (profile) {
    case kProfileARBVP1: case kProfileVP20: case kProfileVP30: case kProfileVP40: case kProfileGPUVP:
        return GL_VERTEX_PROGRAM_ARB;
    default: return GL_FRAGMENT_PROGRAM_ARB;
    }
}

// The runtime that was set before is kept for the destructor to put back, so nested doubles must
// end in reverse order of creation.
CgDouble::CgDouble() { before_ = cg_runtime_set(this); }

CgDouble::~CgDouble() {
    // Programs that were loaded need their GL context still current here; those never loaded have
    // no name and cause no GL call.
    for (auto &p : programs_)
        if (p->id) _pxm_gl_get_proctable()->glDeleteProgramsARB(1, &p->id);
    cg_runtime_set(before_);
}

// A match must end at a space or at the end of the line, so "cgCreateProgram" does not count
// "cgCreateProgramFromFile ...". Leading arguments may be given too.
int CgDouble::count(const std::string &call) const {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const std::string &c) {
        return c.compare(0, call.size(), call) == 0 && (c.size() == call.size() || c[call.size()] == ' ');
    }));
}

// Reading clears the error, so a second call returns 0.
int32_t CgDouble::cgGetError() {
    const int32_t e = pending_;
    pending_ = 0;
    return e;
}

const char *CgDouble::cgGetErrorString(int32_t e) { return e ? error_text.c_str() : nullptr; }

const char *CgDouble::cgGetLastListing(CgContext c) {
    calls.push_back("cgGetLastListing");
    return contexts_.count(c) ? listing.c_str() : nullptr;
}

CgContext CgDouble::cgCreateContext() {
    // The counter is shared by all doubles in the process, so a handle from one is not taken for a
    // context of another. The first handle is 0x1010, the next 0x1020.
    static uintptr_t next = 0x1000;
    auto c = reinterpret_cast<CgContext>(next += 16);
    contexts_.insert(c);
    ++contexts_alive_;
    calls.push_back("cgCreateContext");
    return c;
}

bool CgDouble::cgIsContext(CgContext c) { return contexts_.count(c) != 0; }

void CgDouble::cgDestroyContext(CgContext c) {
    // Only a known context lowers the count, so destroying one twice cannot make it negative,
    // though both calls are logged.
    if (contexts_.erase(c)) --contexts_alive_;
    calls.push_back("cgDestroyContext");
}

bool CgDouble::cgGLIsProfileSupported(int32_t profile) { return supported.count(profile) != 0; }

int32_t CgDouble::cgGLGetLatestProfile(int32_t cls) {
    auto found = latest.find(cls);
    return found == latest.end() ? kProfileUnknown : found->second;
}

const char *CgDouble::cgGetProfileString(int32_t profile) { return profile == kProfileUnknown ? "unknown" : "profile"; }

void CgDouble::cgGLSetOptimalOptions(int32_t profile) { calls.push_back("cgGLSetOptimalOptions " + std::to_string(profile)); }

void CgDouble::cgGLEnableProfile(int32_t profile) {
    calls.push_back("cgGLEnableProfile " + std::to_string(profile));
    glEnable(cg_profile_target(profile));
}

void CgDouble::cgGLDisableProfile(int32_t profile) {
    calls.push_back("cgGLDisableProfile " + std::to_string(profile));
    glDisable(cg_profile_target(profile));
}

CgDouble::Program *CgDouble::make(CgContext c, int32_t profile, std::string source, std::string file) {
    // The scripted error is used up by one creation: it moves to pending_ for cgGetError, and the
    // next creation goes ahead. It is tested before the context, so a creation with an unknown
    // context uses it up too.
    if (error_on_create) {
        pending_ = error_on_create;
        error_on_create = 0;
        return nullptr;
    }
    if (!contexts_.count(c)) return nullptr;
    auto p = std::make_unique<Program>();
    p->profile = profile;
    p->source = std::move(source);
    p->file = std::move(file);
    // Looking with count first keeps operator[] from adding an empty entry to the test's script.
    // The text is copied, so later changes to the script reach only later programs.
    p->compiled = compiled.count(profile) ? compiled[profile] : std::string();
    // The map is walked in name order, which becomes the order of cgGetFirstParameter and
    // cgGetNextParameter, whatever the register numbers.
    for (const auto &r : registers)
        p->params.push_back(std::make_unique<Parameter>(Parameter{p.get(), r.first, r.second, arrays.count(r.first) != 0}));
    programs_.push_back(std::move(p));
    return programs_.back().get();
}

CgProgram CgDouble::cgCreateProgram(CgContext c, int32_t type, const char *text, int32_t profile, const char *entry,
                                    const char **args) {
    calls.push_back("cgCreateProgram " + std::to_string(type) + " " + std::to_string(profile) + " " +
                    (entry ? entry : "<null>") + args_text(args));
    return handle(make(c, profile, text ? text : "", ""));
}

CgProgram CgDouble::cgCreateProgramFromFile(CgContext c, int32_t type, const char *file, int32_t profile,
                                            const char *entry, const char **args) {
    calls.push_back("cgCreateProgramFromFile " + std::to_string(type) + " " + (file ? file : "<null>") + " " +
                    std::to_string(profile) + " " + (entry ? entry : "<null>") + args_text(args));
    // The file is not opened; only its name is kept, and the program's source stays empty.
    return handle(make(c, profile, "", file ? file : ""));
}

const char *CgDouble::cgGetProgramString(CgProgram h, int32_t which) {
    Program *p = as_program(h);
    if (!p) return nullptr;
    return which == kCompiledProgram ? p->compiled.c_str() : p->source.c_str();
}

void CgDouble::cgDestroyProgram(CgProgram h) {
    calls.push_back("cgDestroyProgram");
    // The handle is only compared with the owned programs, so a null or unknown one is logged and
    // otherwise ignored.
    auto at = std::find_if(programs_.begin(), programs_.end(), [&](const auto &p) { return p.get() == as_program(h); });
    if (at == programs_.end()) return;
    if ((*at)->id) _pxm_gl_get_proctable()->glDeleteProgramsARB(1, &(*at)->id);
    // Erasing frees the program's parameters and strings as well, which ends its parameter handles
    // and the texts returned by cgGetProgramString.
    programs_.erase(at);
}

void CgDouble::cgGLLoadProgram(CgProgram h) {
    calls.push_back("cgGLLoadProgram");
    Program *p = as_program(h);
    if (!p) return;
    t_pxm_glproctable *t = _pxm_gl_get_proctable();
    // The name is generated once, so loading again replaces the text under the same name.
    if (!p->id) t->glGenProgramsARB(1, &p->id);
    const GLenum target = cg_profile_target(p->profile);
    t->glBindProgramARB(target, p->id);
    t->glProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(p->compiled.size()),
                          p->compiled.c_str());
}

bool CgDouble::cgGLIsProgramLoaded(CgProgram h) {
    Program *p = as_program(h);
    return p && p->id;
}

void CgDouble::cgGLBindProgram(CgProgram h) {
    calls.push_back("cgGLBindProgram");
    Program *p = as_program(h);
    // A program not yet loaded has name 0, so this then has the effect of cgGLUnbindProgram.
    if (p) _pxm_gl_get_proctable()->glBindProgramARB(cg_profile_target(p->profile), p->id);
}

void CgDouble::cgGLUnbindProgram(int32_t profile) {
    calls.push_back("cgGLUnbindProgram " + std::to_string(profile));
    _pxm_gl_get_proctable()->glBindProgramARB(cg_profile_target(profile), 0);
}

CgParameter CgDouble::cgGetNamedParameter(CgProgram h, const char *name) {
    Program *p = as_program(h);
    if (!p || !name) return nullptr;
    for (auto &q : p->params)
        if (q->name == name) return handle(q.get());
    return nullptr;
}

CgParameter CgDouble::cgGetFirstParameter(CgProgram h, int32_t) {
    Program *p = as_program(h);
    return p && !p->params.empty() ? handle(p->params.front().get()) : nullptr;
}

CgParameter CgDouble::cgGetNextParameter(CgParameter h) {
    Parameter *q = as_param(h);
    if (!q) return nullptr;
    auto &list = q->program->params;
    // Writing i + 1 < size avoids wrapping below zero on an empty list and leaves the last
    // parameter without a successor.
    for (size_t i = 0; i + 1 < list.size(); ++i)
        if (list[i].get() == q) return handle(list[i + 1].get());
    return nullptr;
}

int32_t CgDouble::cgGetParameterVariability(CgParameter) { return kUniform; }
int32_t CgDouble::cgGetParameterType(CgParameter h) { return as_param(h) && as_param(h)->array ? kArray : 1045; }
const char *CgDouble::cgGetParameterName(CgParameter h) { return as_param(h) ? as_param(h)->name.c_str() : nullptr; }
int32_t CgDouble::cgGetParameterResource(CgParameter) { return 2178; }
long CgDouble::cgGetParameterResourceIndex(CgParameter h) { return as_param(h) ? as_param(h)->reg : 0; }

// The values are shared static data; an array reports three of them, anything else four. The count
// pointer must not be null.
const double *CgDouble::cgGetParameterValues(CgParameter h, int32_t, int *count) {
    static const double values[4] = {0.25, 0.5, 0.75, 1.0};
    *count = as_param(h) && as_param(h)->array ? 3 : 4;
    return values;
}

const char *CgDouble::cgGetEnumString(int32_t e) { return e == kUniform ? "CG_UNIFORM" : nullptr; }
const char *CgDouble::cgGetTypeString(int32_t t) { return t == kArray ? "array" : "float4"; }
const char *CgDouble::cgGetResourceString(int32_t) { return "c"; }

// Unlike the queries above, the setters from here on read the parameter directly, so the handle
// must not be null.
void CgDouble::cgGLEnableClientState(CgParameter h) { calls.push_back("cgGLEnableClientState " + as_param(h)->name); }

void CgDouble::cgGLSetStateMatrixParameter(CgParameter h, int32_t matrix, int32_t transform) {
    calls.push_back("cgGLSetStateMatrixParameter " + as_param(h)->name + " " + std::to_string(matrix) + " " +
                    std::to_string(transform));
}

void CgDouble::local(const Parameter *q, int reg, const float *four) {
    const GLenum target = cg_profile_target(q->program->profile);
    t_pxm_glproctable *t = _pxm_gl_get_proctable();
    // Program-local registers belong to the bound program, so it is bound first, and it stays
    // bound afterwards.
    t->glBindProgramARB(target, q->program->id);
    t->glProgramLocalParameter4fvARB(target, static_cast<GLuint>(reg), four);
}

void CgDouble::vector(CgParameter h, int n, const float *v) {
    Parameter *q = as_param(h);
    std::ostringstream line;
    line << "cgGLSetParameter" << n << "fv " << q->name;
    // Components not given stay 0: two values {1, 2} are written as {1, 2, 0, 0}, while the log
    // shows only "1 2".
    float four[4] = {0, 0, 0, 0};
    for (int i = 0; i < n; ++i) {
        four[i] = v[i];
        line << " " << v[i];
    }
    calls.push_back(line.str());
    local(q, q->reg, four);
}

void CgDouble::array(CgParameter h, int n, long offset, long count, const float *v) {
    Parameter *q = as_param(h);
    calls.push_back("cgGLSetParameterArray" + std::to_string(n) + "f " + q->name + " " + std::to_string(offset) + " " +
                    std::to_string(count));
    for (long e = 0; e < count; ++e) {
        float four[4] = {0, 0, 0, 0};
        // Elements are packed without padding but take a whole register each. With n = 3, register
        // 10 and offset 2, v[0..2] goes to register 12 and v[3..5] to 13.
        for (int i = 0; i < n; ++i) four[i] = v[e * n + i];
        local(q, static_cast<int>(q->reg + offset + e), four);
    }
}

void CgDouble::matrices(CgParameter h, const char *form, long offset, long count, const float *v) {
    Parameter *q = as_param(h);
    calls.push_back(std::string("cgGLSetMatrixParameter") + form + " " + q->name + " " + std::to_string(offset) + " " +
                    std::to_string(count));
    const bool by_rows = std::string(form).find("fr") != std::string::npos;
    // Each matrix takes four registers, one row each.
    for (long m = 0; m < count; ++m) {
        const float *a = v + 16 * m;
        for (int r = 0; r < 4; ++r) {
            float row[4];
            // For column order the row is gathered across columns, so row 0 takes a[0], a[4], a[8]
            // and a[12]. Both orders put the same rows in the registers.
            for (int c = 0; c < 4; ++c) row[c] = by_rows ? a[4 * r + c] : a[4 * c + r];
            // The offset counts whole matrices: with register 8, offset 1, m = 0 and r = 2 the row
            // goes to 8 + 4 + 2 = 14.
            local(q, static_cast<int>(q->reg + 4 * (offset + m) + r), row);
        }
    }
}

// Textures are only logged; no GL texture state changes.
void CgDouble::cgGLSetTextureParameter(CgParameter h, uint32_t texture) {
    calls.push_back("cgGLSetTextureParameter " + as_param(h)->name + " " + std::to_string(texture));
}

void CgDouble::cgGLEnableTextureParameter(CgParameter h) { calls.push_back("cgGLEnableTextureParameter " + as_param(h)->name); }

}  // namespace gltest
