// A stand-in for the shader compiler runtime in tests: it takes the profiles, compiled texts,
// parameters, errors and listings a test scripts, records every call, and runs what it "compiled"
// as real ARB programs, so that Cg programs given as ARB text draw in the test's context. It is
// in place while it lives.
#pragma once

#include <GL/gl.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/gl/plat_cg.h"

namespace gltest {

class CgDouble : public plat::cg::CgRuntime {
public:
    CgDouble();
    ~CgDouble() override;
    CgDouble(const CgDouble &) = delete;
    CgDouble &operator=(const CgDouble &) = delete;

    // --- Script ---
    std::set<int32_t> supported{plat::cg::kProfileARBVP1, plat::cg::kProfileARBFP1};
    std::map<int32_t, int32_t> latest{{plat::cg::kGLVertex, plat::cg::kProfileARBVP1},
                                      {plat::cg::kGLFragment, plat::cg::kProfileARBFP1}};
    // The compiled text of programs made for a profile (an ARB program, or anything).
    std::map<int32_t, std::string> compiled;
    // Parameters every program has: name -> the program-local register its value goes to.
    std::map<std::string, int> registers;
    // Names of parameters that are arrays.
    std::set<std::string> arrays;
    // The error the next program creation reports, with its text and the listing.
    int32_t error_on_create = 0;
    std::string error_text, listing;

    // --- Record ---
    // Every call as "name arg ...", parameters by name.
    std::vector<std::string> calls;
    int count(const std::string &call) const;  // calls that begin with the words
    int contexts_alive() const { return contexts_alive_; }

    // --- The runtime ---
    int32_t cgGetError() override;
    const char *cgGetErrorString(int32_t e) override;
    const char *cgGetLastListing(plat::cg::CgContext c) override;
    plat::cg::CgContext cgCreateContext() override;
    bool cgIsContext(plat::cg::CgContext c) override;
    void cgDestroyContext(plat::cg::CgContext c) override;
    bool cgGLIsProfileSupported(int32_t profile) override;
    int32_t cgGLGetLatestProfile(int32_t cls) override;
    const char *cgGetProfileString(int32_t profile) override;
    void cgGLSetOptimalOptions(int32_t profile) override;
    void cgGLEnableProfile(int32_t profile) override;
    void cgGLDisableProfile(int32_t profile) override;
    plat::cg::CgProgram cgCreateProgram(plat::cg::CgContext c, int32_t type, const char *text, int32_t profile,
                                        const char *entry, const char **args) override;
    plat::cg::CgProgram cgCreateProgramFromFile(plat::cg::CgContext c, int32_t type, const char *file, int32_t profile,
                                                const char *entry, const char **args) override;
    const char *cgGetProgramString(plat::cg::CgProgram p, int32_t which) override;
    void cgDestroyProgram(plat::cg::CgProgram p) override;
    void cgGLLoadProgram(plat::cg::CgProgram p) override;
    bool cgGLIsProgramLoaded(plat::cg::CgProgram p) override;
    void cgGLBindProgram(plat::cg::CgProgram p) override;
    void cgGLUnbindProgram(int32_t profile) override;
    plat::cg::CgParameter cgGetNamedParameter(plat::cg::CgProgram p, const char *name) override;
    plat::cg::CgParameter cgGetFirstParameter(plat::cg::CgProgram p, int32_t space) override;
    plat::cg::CgParameter cgGetNextParameter(plat::cg::CgParameter h) override;
    int32_t cgGetParameterVariability(plat::cg::CgParameter h) override;
    int32_t cgGetParameterType(plat::cg::CgParameter h) override;
    const char *cgGetParameterName(plat::cg::CgParameter h) override;
    int32_t cgGetParameterResource(plat::cg::CgParameter h) override;
    long cgGetParameterResourceIndex(plat::cg::CgParameter h) override;
    const double *cgGetParameterValues(plat::cg::CgParameter h, int32_t kind, int *count) override;
    const char *cgGetEnumString(int32_t e) override;
    const char *cgGetTypeString(int32_t t) override;
    const char *cgGetResourceString(int32_t r) override;
    void cgGLEnableClientState(plat::cg::CgParameter h) override;
    void cgGLSetStateMatrixParameter(plat::cg::CgParameter h, int32_t matrix, int32_t transform) override;
    void cgGLSetParameter1fv(plat::cg::CgParameter h, const float *v) override { vector(h, 1, v); }
    void cgGLSetParameter2fv(plat::cg::CgParameter h, const float *v) override { vector(h, 2, v); }
    void cgGLSetParameter3fv(plat::cg::CgParameter h, const float *v) override { vector(h, 3, v); }
    void cgGLSetParameter4fv(plat::cg::CgParameter h, const float *v) override { vector(h, 4, v); }
    void cgGLSetParameterArray1f(plat::cg::CgParameter h, long o, long n, const float *v) override { array(h, 1, o, n, v); }
    void cgGLSetParameterArray2f(plat::cg::CgParameter h, long o, long n, const float *v) override { array(h, 2, o, n, v); }
    void cgGLSetParameterArray3f(plat::cg::CgParameter h, long o, long n, const float *v) override { array(h, 3, o, n, v); }
    void cgGLSetParameterArray4f(plat::cg::CgParameter h, long o, long n, const float *v) override { array(h, 4, o, n, v); }
    void cgGLSetMatrixParameterfr(plat::cg::CgParameter h, const float *v) override { matrices(h, "fr", 0, 1, v); }
    void cgGLSetMatrixParameterfc(plat::cg::CgParameter h, const float *v) override { matrices(h, "fc", 0, 1, v); }
    void cgGLSetMatrixParameterArrayfr(plat::cg::CgParameter h, long o, long n, const float *v) override {
        matrices(h, "Arrayfr", o, n, v);
    }
    void cgGLSetMatrixParameterArrayfc(plat::cg::CgParameter h, long o, long n, const float *v) override {
        matrices(h, "Arrayfc", o, n, v);
    }
    void cgGLSetTextureParameter(plat::cg::CgParameter h, uint32_t texture) override;
    void cgGLEnableTextureParameter(plat::cg::CgParameter h) override;

    struct Program;
    struct Parameter;

private:
    void vector(plat::cg::CgParameter h, int n, const float *v);
    void array(plat::cg::CgParameter h, int n, long offset, long count, const float *v);
    void matrices(plat::cg::CgParameter h, const char *form, long offset, long count, const float *v);
    void local(const Parameter *p, int reg, const float *four);
    Program *make(plat::cg::CgContext c, int32_t profile, std::string source, std::string file);

    plat::cg::CgRuntime *before_ = nullptr;
    int32_t pending_ = 0;
    int contexts_alive_ = 0;
    std::set<plat::cg::CgContext> contexts_;
    std::vector<std::unique_ptr<Program>> programs_;
};

// The GL target a profile's programs run on.
GLenum cg_profile_target(int32_t profile);

}  // namespace gltest
