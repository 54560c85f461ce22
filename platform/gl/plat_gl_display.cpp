// The GL layer's one EGL display, its pixel formats and the per-thread last error.
#include <X11/Xlib.h>

#include <cstdlib>

#include "plat_gl_internal.h"

namespace plat {

namespace {

// Opens one EGL display on first use and turns its configs into the numbered list of pixel
// formats. make_display() tries X11, falls back to Mesa's surfaceless platform, reads the driver
// name and then lets add_formats() fill the list. display() keeps the result for good, so an index
// means the same format for the whole run. The registries record which handles are live, and the
// last error is kept per thread, so a caller must read it on the thread whose call failed.
thread_local DWORD t_last_error = 0;

// A failed query reads as 0, so an attribute this EGL does not know looks like a clear bit, a zero
// size or a type that matches nothing. Without the float extension, is_float therefore comes out
// false.
int config_attrib(EGLDisplay d, EGLConfig c, EGLint name) {
    EGLint v = 0;
    return eglGetConfigAttrib(d, c, name, &v) ? v : 0;
}

// The order of push_back is the public numbering: the first record becomes format 1, so reordering
// or filtering here renumbers the formats callers see.
void add_formats(gl::Display &dsp) {
    EGLint n = 0;
    // The first call only asks for the count. A failure or a count of zero leaves the list empty,
    // and gl::format() then refuses every index.
    if (!eglGetConfigs(dsp.egl, nullptr, 0, &n) || n <= 0) return;
    std::vector<EGLConfig> configs(static_cast<size_t>(n));
    eglGetConfigs(dsp.egl, configs.data(), n, &n);
    // Mesa's software rasteriser is no hardware acceleration.
    const bool accelerated = dsp.driver != "swrast" && dsp.driver != "kms_swrast";
    for (EGLConfig c : configs) {
        // The renderable type is a bit mask, so one bit is tested; the buffer type on the next
        // line is a single value and is compared whole.
        if (!(config_attrib(dsp.egl, c, EGL_RENDERABLE_TYPE) & EGL_OPENGL_BIT)) continue;
        if (config_attrib(dsp.egl, c, EGL_COLOR_BUFFER_TYPE) != EGL_RGB_BUFFER) continue;
        const EGLint surfaces = config_attrib(dsp.egl, c, EGL_SURFACE_TYPE);
        gl::Format f;
        f.config = c;
        f.window = (surfaces & EGL_WINDOW_BIT) != 0;
        f.pbuffer = (surfaces & EGL_PBUFFER_BIT) != 0;
        f.is_float = config_attrib(dsp.egl, c, EGL_COLOR_COMPONENT_TYPE_EXT) == EGL_COLOR_COMPONENT_TYPE_FLOAT_EXT;
        f.accelerated = accelerated;
        // Only pbuffers are ever bound as textures.
        f.bind_rgb = f.pbuffer && config_attrib(dsp.egl, c, EGL_BIND_TO_TEXTURE_RGB) == EGL_TRUE;
        f.bind_rgba = f.pbuffer && config_attrib(dsp.egl, c, EGL_BIND_TO_TEXTURE_RGBA) == EGL_TRUE;
        f.red = config_attrib(dsp.egl, c, EGL_RED_SIZE);
        f.green = config_attrib(dsp.egl, c, EGL_GREEN_SIZE);
        f.blue = config_attrib(dsp.egl, c, EGL_BLUE_SIZE);
        f.alpha = config_attrib(dsp.egl, c, EGL_ALPHA_SIZE);
        // EGL's buffer size is the sum of the colour channels with alpha: 8, 8, 8 and 8 give 32,
        // while 8, 8, 8 and 0 give 24.
        f.colour = config_attrib(dsp.egl, c, EGL_BUFFER_SIZE);
        f.depth = config_attrib(dsp.egl, c, EGL_DEPTH_SIZE);
        f.stencil = config_attrib(dsp.egl, c, EGL_STENCIL_SIZE);
        f.samples = config_attrib(dsp.egl, c, EGL_SAMPLES);
        f.sample_buffers = config_attrib(dsp.egl, c, EGL_SAMPLE_BUFFERS);
        if (!f.window && !f.pbuffer) continue;
        // Window surfaces are double-buffered; a window config also gives a single-buffered
        // format, and pbuffers are single-buffered.
        if (f.window) {
            // The double-buffered record goes in first. If the list is empty and a window config
            // comes first, it takes formats 1 and 2, and a pbuffer-only config after it takes 3.
            f.double_buffer = true;
            dsp.formats.push_back(f);
        }
        f.double_buffer = false;
        dsp.formats.push_back(f);
    }
}

// Answers an initialised display or EGL_NO_DISPLAY, so the caller needs one comparison to know
// whether to try the next platform.
EGLDisplay platform_display(EGLenum platform, void *native) {
    auto get = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!get) return EGL_NO_DISPLAY;
    EGLDisplay d = get(platform, native, nullptr);
    if (d == EGL_NO_DISPLAY) return d;
    EGLint major = 0, minor = 0;
    if (!eglInitialize(d, &major, &minor)) return EGL_NO_DISPLAY;
    return d;
}

gl::Display make_display() {
    gl::Display dsp;
    const char *name = std::getenv("DISPLAY");
    if (name && *name) {
        if (::Display *x = XOpenDisplay(name)) {
            dsp.egl = platform_display(EGL_PLATFORM_X11_KHR, x);
            // The X connection stays open while EGL uses it, and x11 is set only when EGL took it,
            // which is what gl_on_x11() relies on.
            if (dsp.egl != EGL_NO_DISPLAY) dsp.x11 = x;
            else XCloseDisplay(x);
        }
    }
    // Reached with DISPLAY unset or empty, with an X server that does not answer, and with an X
    // display that EGL refuses.
    if (dsp.egl == EGL_NO_DISPLAY) dsp.egl = platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY);
    if (dsp.egl == EGL_NO_DISPLAY) return dsp;
    // Without this entry point the driver name stays empty, and add_formats() then counts the
    // formats as accelerated.
    auto driver = reinterpret_cast<const char *(*)(EGLDisplay)>(eglGetProcAddress("eglGetDisplayDriverName"));
    if (driver) {
        const char *text = driver(dsp.egl);
        dsp.driver = text ? text : "";
    }
    // Must follow the driver name, from which the accelerated flag is derived.
    add_formats(dsp);
    return dsp;
}

}  // namespace

namespace gl {

const Display &display() {
    // Built once even when threads race for it. A failed attempt is kept too and is not repeated.
    static const Display dsp = make_display();
    return dsp;
}

const Format *format(int index) {
    const Display &d = display();
    // Indices start at 1: with three formats, 3 gives formats[2], while 0 and 4 are refused.
    // Testing for less than 1 first keeps a negative index away from the unsigned cast.
    if (index < 1 || static_cast<size_t>(index) > d.formats.size()) return fail(kErrorInvalidPixelFormat, nullptr);
    return &d.formats[static_cast<size_t>(index) - 1];
}

// The registries live as long as the process: objects still open at exit stay known to them
// (and to the leak checker) while static destructors run.
Registry<plat_gl_device> &devices() {
    static auto *r = new Registry<plat_gl_device>;
    return *r;
}
Registry<plat_gl_context> &contexts() {
    static auto *r = new Registry<plat_gl_context>;
    return *r;
}
Registry<plat_gl_bitmap> &bitmaps() {
    static auto *r = new Registry<plat_gl_bitmap>;
    return *r;
}
Registry<plat_gl_pbuffer> &pbuffers() {
    static auto *r = new Registry<plat_gl_pbuffer>;
    return *r;
}

}  // namespace gl

DWORD GetLastError() { return t_last_error; }
void SetLastError(DWORD code) { t_last_error = code; }

std::string FormatMessage(DWORD code) {
    switch (code) {
    case 0: return "The operation completed successfully.";
    case kErrorInvalidHandle: return "The handle is invalid.";
    case kErrorNotEnoughMemory: return "Not enough memory resources are available to process this command.";
    case kErrorInvalidData: return "The data is invalid.";
    case kErrorInvalidParameter: return "The parameter is incorrect.";
    case kErrorInvalidWindowHandle: return "Invalid window handle.";
    case kErrorCannotFindWndClass: return "Cannot find window class.";
    case kErrorNoSystemResources: return "Insufficient system resources exist to complete the requested service.";
    case kErrorInvalidOperation: return "The operation identifier is not valid.";
    case kErrorResourceTypeNotFound: return "The specified resource type cannot be found in the image file.";
    case kErrorInvalidPixelFormat: return "The pixel format is invalid.";
    default: return "Unknown error " + std::to_string(code) + ".";
    }
}

std::string gl_driver_name() { return gl::display().driver; }
bool gl_on_x11() { return gl::display().x11 != nullptr; }
// This is the connection EGL itself works on, so a caller must not close it.
void *gl_x11_display() { return gl::display().x11; }

}  // namespace plat
