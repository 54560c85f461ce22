// The shader compiler runtime behind the "cg" language: contexts, programs compiled for a
// profile, their parameters, and the GL side that loads, enables and binds programs and hands
// them values. The calls keep the runtime's own names, so that the back-end reads as the runtime
// is used; the types are handles of our own.
//
// No such runtime exists on this platform. The default back end knows no profile: every profile
// is unsupported, the latest profile of a class is kProfileUnknown, and no call reports an error,
// so a "cg" program fails cleanly at the support test. Tests put a double in its place with
// cg_runtime_set.
#pragma once

#include <cstdint>

namespace plat::cg {

using CgContext = struct CgContextRec *;
using CgProgram = struct CgProgramRec *;
using CgParameter = struct CgParameterRec *;

// Profiles.
enum : int32_t {
    kProfileUnknown = 6145,
    kProfileVP20 = 6146,
    kProfileFP20 = 6147,
    kProfileVP30 = 6148,
    kProfileFP30 = 6149,
    kProfileARBVP1 = 6150,
    kProfileFP40 = 6151,
    kProfileARBFP1 = 7000,
    kProfileVP40 = 7001,
    kProfileGPUFP = 7010,
    kProfileGPUVP = 7011,
    kProfileGPUGP = 7012,
};

// Profile classes of cgGLGetLatestProfile.
enum : int32_t { kGLVertex = 8, kGLFragment = 9, kGLGeometry = 10 };

// Program sources, program strings, parameter enumeration and values.
enum : int32_t {
    kCompiledProgram = 4106,
    kProgramSource = 4104,
    kProgram = 4109,
    kDefault = 4110,
    kSource = 4112,
    kObject = 4113,
};

// Parameter variability.
enum : int32_t { kVarying = 4101, kUniform = 4102, kConstant = 4103 };

// Parameter types: kArray for arrays; any other value names the element type.
enum : int32_t { kTypeUnknown = 0, kArray = 2 };

// State matrices and their transforms.
enum : int32_t { kModelviewMatrix = 4, kProjectionMatrix = 5, kTextureMatrix = 6, kModelviewProjectionMatrix = 7 };
enum : int32_t { kMatrixIdentity = 0, kMatrixTranspose = 1, kMatrixInverse = 2, kMatrixInverseTranspose = 3 };

// Errors: 0 is none.
enum : int32_t { kNoError = 0 };

class CgRuntime {
public:
    virtual ~CgRuntime() = default;

    // Errors: the pending error (cleared by reading), its text, and the last compiler listing
    // of a context.
    virtual int32_t cgGetError() { return kNoError; }
    virtual const char *cgGetErrorString(int32_t) { return nullptr; }
    virtual const char *cgGetLastListing(CgContext) { return nullptr; }

    virtual CgContext cgCreateContext() { return nullptr; }
    virtual bool cgIsContext(CgContext) { return false; }
    virtual void cgDestroyContext(CgContext) {}

    // Profiles.
    virtual bool cgGLIsProfileSupported(int32_t) { return false; }
    virtual int32_t cgGLGetLatestProfile(int32_t) { return kProfileUnknown; }
    virtual const char *cgGetProfileString(int32_t) { return nullptr; }
    virtual void cgGLSetOptimalOptions(int32_t) {}
    virtual void cgGLEnableProfile(int32_t) {}
    virtual void cgGLDisableProfile(int32_t) {}

    // Programs: made from source text or from a compiled file; args is a null-terminated list
    // (or null); entry may be null.
    virtual CgProgram cgCreateProgram(CgContext, int32_t, const char *, int32_t, const char *, const char **) {
        return nullptr;
    }
    virtual CgProgram cgCreateProgramFromFile(CgContext, int32_t, const char *, int32_t, const char *, const char **) {
        return nullptr;
    }
    virtual const char *cgGetProgramString(CgProgram, int32_t) { return nullptr; }
    virtual void cgDestroyProgram(CgProgram) {}
    virtual void cgGLLoadProgram(CgProgram) {}
    virtual bool cgGLIsProgramLoaded(CgProgram) { return false; }
    virtual void cgGLBindProgram(CgProgram) {}
    virtual void cgGLUnbindProgram(int32_t) {}

    // Parameters.
    virtual CgParameter cgGetNamedParameter(CgProgram, const char *) { return nullptr; }
    virtual CgParameter cgGetFirstParameter(CgProgram, int32_t) { return nullptr; }
    virtual CgParameter cgGetNextParameter(CgParameter) { return nullptr; }
    virtual int32_t cgGetParameterVariability(CgParameter) { return 0; }
    virtual int32_t cgGetParameterType(CgParameter) { return kTypeUnknown; }
    virtual const char *cgGetParameterName(CgParameter) { return nullptr; }
    virtual int32_t cgGetParameterResource(CgParameter) { return 0; }
    virtual long cgGetParameterResourceIndex(CgParameter) { return 0; }
    // The values of kind kConstant or kDefault; count holds their number, null when none.
    virtual const double *cgGetParameterValues(CgParameter, int32_t, int *count) {
        if (count) *count = 0;
        return nullptr;
    }
    virtual const char *cgGetEnumString(int32_t) { return nullptr; }
    virtual const char *cgGetTypeString(int32_t) { return nullptr; }
    virtual const char *cgGetResourceString(int32_t) { return nullptr; }

    // Values handed to parameters.
    virtual void cgGLEnableClientState(CgParameter) {}
    virtual void cgGLSetStateMatrixParameter(CgParameter, int32_t, int32_t) {}
    // Vectors of 1 to 4 floats, and arrays of count such vectors from offset.
    virtual void cgGLSetParameter1fv(CgParameter, const float *) {}
    virtual void cgGLSetParameter2fv(CgParameter, const float *) {}
    virtual void cgGLSetParameter3fv(CgParameter, const float *) {}
    virtual void cgGLSetParameter4fv(CgParameter, const float *) {}
    virtual void cgGLSetParameterArray1f(CgParameter, long, long, const float *) {}
    virtual void cgGLSetParameterArray2f(CgParameter, long, long, const float *) {}
    virtual void cgGLSetParameterArray3f(CgParameter, long, long, const float *) {}
    virtual void cgGLSetParameterArray4f(CgParameter, long, long, const float *) {}
    // 4 x 4 matrices read by rows (fr) or by columns (fc), single or arrays.
    virtual void cgGLSetMatrixParameterfr(CgParameter, const float *) {}
    virtual void cgGLSetMatrixParameterfc(CgParameter, const float *) {}
    virtual void cgGLSetMatrixParameterArrayfr(CgParameter, long, long, const float *) {}
    virtual void cgGLSetMatrixParameterArrayfc(CgParameter, long, long, const float *) {}
    virtual void cgGLSetTextureParameter(CgParameter, uint32_t) {}
    virtual void cgGLEnableTextureParameter(CgParameter) {}
};

// The runtime in use: the default back end unless a double was set.
CgRuntime &cg_runtime();
// Puts a runtime in place of the default (null restores it); answers the one it replaces. The
// caller keeps the runtime alive while it is in use.
CgRuntime *cg_runtime_set(CgRuntime *r);

}  // namespace plat::cg
