// Entry-point lookup of the GL layer. EGL answers an address for any name, so the layer
// decides itself which gl names exist: those that the current context's GL version or one of
// its extensions brings, by the Khronos registry's table of commands.
#include <GL/gl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "plat_gl_internal.h"

namespace plat {

namespace {

// Decides which gl and wgl names have an address in the current context. A gl name is searched in
// a sorted table whose entry points to a run of features, and it exists when the context's version
// or extensions cover one of them. What the layer's own contexts offer is cached by EGL handle, so
// proc_forget_context() must be called when one goes away, or a new context with the same handle
// would inherit its answers. The wgl names come from a fixed map. A resolver, once set, replaces
// the whole lookup.
struct GlCommand {
    uint32_t name;  // offset in kGlCommandText
    uint16_t first;
    uint16_t count;
};

#include "plat_gl_commands.inc"

// What a context offers: its GL version and its extensions.
struct Offer {
    int major = 0, minor = 0;
    std::set<std::string> extensions;
};

std::mutex g_mutex;
std::map<EGLContext, Offer> g_offers;  // of the layer's own contexts
std::function<void *(const char *)> g_resolver;

// Needs a current context, since the strings are those of whatever is current on this thread. A
// null version leaves 0.0, which covers no GL version from 1.0 up.
Offer read_offer() {
    Offer o;
    const char *version = reinterpret_cast<const char *>(glGetString(GL_VERSION));
    // Reads the two leading numbers and ignores what follows: "4.6.0 extra" gives 4 and 6.
    if (version) std::sscanf(version, "%d.%d", &o.major, &o.minor);
    const char *ext = reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS));
    std::istringstream words(ext ? ext : "");
    // Stored as whole words, so that GL_EXT_texture is not found merely because GL_EXT_texture3D
    // is there.
    for (std::string w; words >> w;) o.extensions.insert(w);
    return o;
}

bool offers(const Offer &o, const char *feature) {
    int major = 0, minor = 0;
    // Both numbers must parse for a feature to count as a version; anything else is looked up as
    // an extension. For GL_VERSION_3_2, a 4.1 context passes on its major number and a 3.1 context
    // fails on its minor one.
    if (std::sscanf(feature, "GL_VERSION_%d_%d", &major, &minor) == 2)
        return o.major > major || (o.major == major && o.minor >= minor);
    return o.extensions.count(feature) != 0;
}

bool current_offers(const GlCommand &c) {
    const EGLContext current = eglGetCurrentContext();
    const bool ours = wglGetCurrentContext() != nullptr;
    // A context made outside the layer is read afresh: its handle may be reused later.
    std::unique_lock<std::mutex> lock(g_mutex);
    Offer fresh;
    const Offer *o = &fresh;
    if (ours) {
        auto it = g_offers.find(current);
        // Read once per context. The lock stays held through the comparison below, so the entry
        // cannot be erased by another thread while it is in use.
        if (it == g_offers.end()) it = g_offers.emplace(current, read_offer()).first;
        o = &it->second;
    } else {
        // The result is local to this call, so the GL queries need not keep other threads waiting.
        lock.unlock();
        fresh = read_offer();
    }
    // One matching feature is enough. With first 10 and count 3, entries 10, 11 and 12 of
    // kGlBrings are tried.
    for (uint16_t i = 0; i < c.count; ++i)
        if (offers(*o, kGlFeatureText + kGlFeatures[kGlBrings[c.first + i]])) return true;
    return false;
}

// Needs the table sorted in strcmp order, or names would be missed. The search stops at the first
// entry not below the name, which for an unknown name is a neighbour or the end, hence the final
// comparison.
const GlCommand *find_command(const char *name) {
    const GlCommand *begin = kGlCommands;
    const GlCommand *end = kGlCommands + sizeof kGlCommands / sizeof kGlCommands[0];
    const GlCommand *it = std::lower_bound(begin, end, name, [](const GlCommand &c, const char *n) {
        return std::strcmp(kGlCommandText + c.name, n) < 0;
    });
    return it != end && std::strcmp(kGlCommandText + it->name, name) == 0 ? it : nullptr;
}

template <typename F> PROC as_proc(F f) { return reinterpret_cast<PROC>(f); }

// What the display's pixel formats offer pbuffers.
struct PbufferOffer {
    bool float_pixels = false;
    bool render_texture = false;
};

const PbufferOffer &pbuffer_offer() {
    // Worked out once, which holds because the display's formats do not change after it is made.
    static const PbufferOffer offer = [] {
        PbufferOffer o;
        for (const gl::Format &f : gl::display().formats) {
            if (!f.pbuffer) continue;
            o.float_pixels = o.float_pixels || f.is_float;
            o.render_texture = o.render_texture || f.bind_rgb || f.bind_rgba;
        }
        return o;
    }();
    return offer;
}

// The layer's own wgl extensions. A float pixel format is of the ARB pixel type, which is the
// ATI one too.
const std::string &wgl_extensions() {
    // Static because wglGetExtensionsStringARB() hands out a pointer into this string, which has
    // to stay valid after the call.
    static const std::string text = [] {
        const PbufferOffer &o = pbuffer_offer();
        std::string t = "WGL_ARB_extensions_string WGL_ARB_pixel_format";
        if (o.float_pixels) t += " WGL_ARB_pixel_format_float WGL_ATI_pixel_format_float";
        t += " WGL_ARB_pbuffer";
        if (o.render_texture) t += " WGL_ARB_render_texture WGL_NV_render_texture_rectangle";
        return t + " WGL_EXT_swap_control";
    }();
    return text;
}

PROC wgl_entry(const char *name) {
    // Withheld in the same case in which wgl_extensions() leaves out the render-texture names, so
    // the string and the lookup agree.
    if (!pbuffer_offer().render_texture &&
        (std::strcmp(name, "wglBindTexImageARB") == 0 || std::strcmp(name, "wglReleaseTexImageARB") == 0))
        return nullptr;
    static const std::map<std::string, PROC> entries = {
        {"wglGetExtensionsStringARB", as_proc(&wglGetExtensionsStringARB)},
        {"wglChoosePixelFormatARB", as_proc(&wglChoosePixelFormatARB)},
        {"wglGetPixelFormatAttribivARB", as_proc(&wglGetPixelFormatAttribivARB)},
        {"wglGetPixelFormatAttribfvARB", as_proc(&wglGetPixelFormatAttribfvARB)},
        {"wglSwapIntervalEXT", as_proc(&wglSwapIntervalEXT)},
        {"wglGetSwapIntervalEXT", as_proc(&wglGetSwapIntervalEXT)},
        {"wglCreatePbufferARB", as_proc(&wglCreatePbufferARB)},
        {"wglGetPbufferDCARB", as_proc(&wglGetPbufferDCARB)},
        {"wglReleasePbufferDCARB", as_proc(&wglReleasePbufferDCARB)},
        {"wglDestroyPbufferARB", as_proc(&wglDestroyPbufferARB)},
        {"wglQueryPbufferARB", as_proc(&wglQueryPbufferARB)},
        {"wglBindTexImageARB", as_proc(&wglBindTexImageARB)},
        {"wglReleaseTexImageARB", as_proc(&wglReleaseTexImageARB)},
    };
    auto it = entries.find(name);
    return it == entries.end() ? nullptr : it->second;
}

}  // namespace

namespace gl {

void proc_forget_context(EGLContext egl) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Erasing a context that was never looked up does nothing.
    g_offers.erase(egl);
}

}  // namespace gl

PROC wglGetProcAddress(const char *name) {
    std::function<void *(const char *)> resolver;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        resolver = g_resolver;
    }
    // The resolver's answer is final: a null from it is returned without setting the last error.
    // It also gets null names and calls made with no current context.
    if (resolver) return reinterpret_cast<PROC>(resolver(name));
    // Without a current context the wgl names are refused as well as the gl ones.
    if (!name || eglGetCurrentContext() == EGL_NO_CONTEXT) return gl::fail(kErrorInvalidHandle, static_cast<PROC>(nullptr));
    if (std::strncmp(name, "wgl", 3) == 0) {
        PROC p = wgl_entry(name);
        return p ? p : gl::fail(kErrorInvalidParameter, static_cast<PROC>(nullptr));
    }
    const GlCommand *c = find_command(name);
    if (!c || !current_offers(*c)) return gl::fail(kErrorInvalidParameter, static_cast<PROC>(nullptr));
    // EGL is asked last, because its answer alone does not show that a name exists.
    return reinterpret_cast<PROC>(eglGetProcAddress(name));
}

const char *wglGetExtensionsStringARB(HDC) { return wgl_extensions().c_str(); }

void gl_set_proc_resolver(std::function<void *(const char *name)> resolver) {
    // An empty function brings back the layer's own lookup.
    std::lock_guard<std::mutex> lock(g_mutex);
    g_resolver = std::move(resolver);
}

}  // namespace plat
