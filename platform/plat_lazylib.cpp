// The window system's and GL's libraries (X11 and its fixes extension, GL, GLU, EGL), the image decoders (JPEG, GIF,
// PNG), the compression libraries, the XML parser and the vector picture renderer (with the
// object, stream and 2-D libraries it is driven through) are opened when one of their functions
// is first called, not when the program starts: a program without a display, a GL object, a
// picture or an XML file never loads them, nor the dozen libraries they bring. Each function
// the runtime calls is a hidden stub here that jumps through a slot; the slot first holds a
// binder that opens the library, looks the function up, writes it into the slot and goes on
// into it with the caller's arguments untouched. A function missing from the list brings its
// library back into the runtime library's needs (the linker keeps only the libraries it calls
// into directly), and the program's tests of what it loads (tests/app) then fail.
// The font library is linked into the runtime instead (the font threads call it at every
// start); its calls into PNG, zlib and Brotli, for colour bitmap glyphs and compressed font
// files, come through here as well.
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define RUX_LAZY_FUNCTIONS(X) \
    X(JPEG, jpeg_CreateCompress) X(JPEG, jpeg_CreateDecompress) \
    X(JPEG, jpeg_calc_output_dimensions) X(JPEG, jpeg_destroy_compress) \
    X(JPEG, jpeg_destroy_decompress) X(JPEG, jpeg_finish_compress) X(JPEG, jpeg_finish_decompress) \
    X(JPEG, jpeg_mem_src) X(JPEG, jpeg_read_header) X(JPEG, jpeg_read_scanlines) \
    X(JPEG, jpeg_resync_to_restart) X(JPEG, jpeg_set_defaults) X(JPEG, jpeg_set_quality) \
    X(JPEG, jpeg_start_compress) X(JPEG, jpeg_start_decompress) X(JPEG, jpeg_std_error) \
    X(JPEG, jpeg_write_scanlines) \
    X(GIF, DGifCloseFile) X(GIF, DGifExtensionToGCB) X(GIF, DGifGetExtension) \
    X(GIF, DGifGetExtensionNext) X(GIF, DGifGetImageDesc) X(GIF, DGifGetLine) \
    X(GIF, DGifGetRecordType) X(GIF, DGifOpen) \
    X(GL, glBegin) X(GL, glBindBuffer) X(GL, glBindTexture) X(GL, glBlendFunc) X(GL, glClear) \
    X(GL, glClearColor) X(GL, glClearDepth) X(GL, glClipPlane) X(GL, glColor3fv) X(GL, glColor4f) \
    X(GL, glColor4fv) X(GL, glColorMask) X(GL, glColorMaterial) X(GL, glColorPointer) \
    X(GL, glCullFace) X(GL, glDeleteTextures) X(GL, glDepthMask) X(GL, glDepthRange) \
    X(GL, glDisable) X(GL, glDisableClientState) X(GL, glDrawArrays) X(GL, glDrawPixels) \
    X(GL, glEdgeFlag) X(GL, glEnable) X(GL, glEnableClientState) X(GL, glEnd) X(GL, glFinish) \
    X(GL, glFlush) X(GL, glFogf) X(GL, glFogi) X(GL, glFrustum) X(GL, glGenTextures) \
    X(GL, glGetBooleanv) X(GL, glGetDoublev) X(GL, glGetError) X(GL, glGetFloatv) \
    X(GL, glGetIntegerv) X(GL, glGetString) X(GL, glHint) X(GL, glIsEnabled) X(GL, glLightModelfv) \
    X(GL, glLightModeli) X(GL, glLightfv) X(GL, glLineStipple) X(GL, glLineWidth) \
    X(GL, glLoadIdentity) X(GL, glLoadMatrixd) X(GL, glLogicOp) X(GL, glMaterialfv) \
    X(GL, glMatrixMode) X(GL, glMultMatrixd) X(GL, glNormal3d) X(GL, glNormal3fv) X(GL, glOrtho) \
    X(GL, glPixelStorei) X(GL, glPixelZoom) X(GL, glPointSize) X(GL, glPolygonMode) \
    X(GL, glPolygonOffset) X(GL, glPopAttrib) X(GL, glPopClientAttrib) X(GL, glPopMatrix) \
    X(GL, glPushAttrib) X(GL, glPushClientAttrib) X(GL, glPushMatrix) X(GL, glReadPixels) \
    X(GL, glRectf) X(GL, glRotatef) X(GL, glScaled) X(GL, glScalef) X(GL, glScissor) \
    X(GL, glShadeModel) X(GL, glTexCoord2d) X(GL, glTexCoord2f) X(GL, glTexCoord2fv) \
    X(GL, glTexCoordPointer) X(GL, glTexEnvfv) X(GL, glTexEnvi) X(GL, glTexGenfv) \
    X(GL, glTexImage2D) X(GL, glTexParameterfv) X(GL, glTexParameteri) X(GL, glTranslatef) \
    X(GL, glVertex2d) X(GL, glVertex3d) X(GL, glVertex3fv) X(GL, glVertexPointer) \
    X(GL, glViewport) X(GL, glWindowPos2i) X(GL, glWindowPos3f) \
    X(GLU, gluLookAt) X(GLU, gluOrtho2D) X(GLU, gluPerspective) X(GLU, gluProject) \
    X(GLU, gluUnProject) \
    X(EGL, eglBindAPI) X(EGL, eglCreateContext) X(EGL, eglCreatePbufferSurface) \
    X(EGL, eglCreateWindowSurface) X(EGL, eglDestroyContext) X(EGL, eglDestroySurface) \
    X(EGL, eglGetConfigAttrib) X(EGL, eglGetConfigs) X(EGL, eglGetCurrentContext) \
    X(EGL, eglGetCurrentDisplay) X(EGL, eglGetCurrentSurface) X(EGL, eglGetProcAddress) \
    X(EGL, eglInitialize) X(EGL, eglMakeCurrent) X(EGL, eglQuerySurface) X(EGL, eglSwapBuffers) \
    X(EGL, eglSwapInterval) \
    X(X11, XChangeProperty) X(X11, XCheckTypedEvent) X(X11, XCloseDisplay) X(X11, XCreateWindow) \
    X(X11, XDestroyWindow) X(X11, XFlush) X(X11, XFree) X(X11, XGetWindowAttributes) \
    X(X11, XGetWindowProperty) X(X11, XInternAtom) X(X11, XInternAtoms) X(X11, XMapWindow) \
    X(X11, XMoveResizeWindow) X(X11, XOpenDisplay) X(X11, XQLength) X(X11, XQueryTree) X(X11, XReconfigureWMWindow) \
    X(X11, XSelectInput) X(X11, XSendEvent) X(X11, XSetAfterFunction) X(X11, XSetErrorHandler) X(X11, XStoreName) \
    X(X11, XSync) X(X11, XTranslateCoordinates) X(X11, XUnmapWindow) X(X11, XkbGetState) \
    X(XFIXES, XFixesQueryExtension) X(XFIXES, XFixesHideCursor) X(XFIXES, XFixesShowCursor) \
    X(EXPAT, XML_ErrorString) X(EXPAT, XML_GetCurrentByteIndex) X(EXPAT, XML_GetErrorCode) \
    X(EXPAT, XML_Parse) X(EXPAT, XML_ParserCreate) X(EXPAT, XML_ParserFree) \
    X(EXPAT, XML_SetCdataSectionHandler) X(EXPAT, XML_SetCharacterDataHandler) \
    X(EXPAT, XML_SetCommentHandler) X(EXPAT, XML_SetDefaultHandlerExpand) \
    X(EXPAT, XML_SetDoctypeDeclHandler) X(EXPAT, XML_SetElementHandler) \
    X(EXPAT, XML_SetProcessingInstructionHandler) X(EXPAT, XML_SetUserData) \
    X(EXPAT, XML_SetXmlDeclHandler) X(EXPAT, XML_StopParser) \
    X(PNG, png_create_info_struct) X(PNG, png_create_read_struct) X(PNG, png_create_write_struct) \
    X(PNG, png_destroy_read_struct) X(PNG, png_destroy_write_struct) X(PNG, png_get_IHDR) \
    X(PNG, png_get_io_ptr) X(PNG, png_get_tRNS) X(PNG, png_get_valid) \
    X(PNG, png_image_begin_read_from_memory) X(PNG, png_image_finish_read) X(PNG, png_image_free) \
    X(PNG, png_read_end) X(PNG, png_read_image) X(PNG, png_read_info) X(PNG, png_set_IHDR) \
    X(PNG, png_set_add_alpha) X(PNG, png_set_error_fn) X(PNG, png_set_expand) \
    X(PNG, png_set_gray_to_rgb) X(PNG, png_set_longjmp_fn) X(PNG, png_set_packing) \
    X(PNG, png_set_read_fn) X(PNG, png_set_sBIT) X(PNG, png_set_shift) X(PNG, png_set_strip_16) \
    X(PNG, png_set_write_fn) X(PNG, png_sig_cmp) X(PNG, png_write_end) X(PNG, png_write_info) \
    X(PNG, png_write_rows) X(PNG, png_error) X(PNG, png_get_error_ptr) X(PNG, png_read_update_info) \
    X(PNG, png_set_expand_gray_1_2_4_to_8) X(PNG, png_set_filler) X(PNG, png_set_interlace_handling) \
    X(PNG, png_set_palette_to_rgb) X(PNG, png_set_read_user_transform_fn) X(PNG, png_set_tRNS_to_alpha) \
    X(ZLIB, crc32) X(ZLIB, deflate) X(ZLIB, deflateBound) X(ZLIB, deflateEnd) X(ZLIB, deflateInit2_) \
    X(ZLIB, deflateParams) X(ZLIB, inflate) X(ZLIB, inflateEnd) X(ZLIB, inflateInit2_) \
    X(ZLIB, inflateReset) \
    X(BROTLI, BrotliDecoderDecompress) \
    X(RSVG, rsvg_handle_new_from_stream_sync) X(RSVG, rsvg_handle_get_geometry_for_layer) \
    X(RSVG, rsvg_handle_render_document) X(RSVG, rsvg_handle_get_intrinsic_size_in_pixels) \
    X(RSVG, rsvg_handle_get_intrinsic_dimensions) \
    X(GIO, g_memory_input_stream_new_from_data) X(GIO, g_file_new_for_path) \
    X(GOBJECT, g_object_unref) X(GLIB, g_error_free) \
    X(CAIRO, cairo_image_surface_create_for_data) X(CAIRO, cairo_create) X(CAIRO, cairo_destroy) \
    X(CAIRO, cairo_surface_destroy) X(CAIRO, cairo_set_matrix) X(CAIRO, cairo_surface_flush)

namespace {

enum Library : unsigned char {
    GL, GLU, EGL, X11, XFIXES, JPEG, GIF, EXPAT, PNG, ZLIB, BROTLI, RSVG, GIO, GOBJECT, GLIB, CAIRO, kLibraries
};

const char *const kLibraryFiles[kLibraries] = {
    "libGL.so.1",        "libGLU.so.1",     "libEGL.so.1",          "libX11.so.6",          "libXfixes.so.3",
    "libjpeg.so.62",
    "libgif.so.7",       "libexpat.so.1",   "libpng16.so.16",       "libz.so.1",            "libbrotlidec.so.1",
    "librsvg-2.so.2",    "libgio-2.0.so.0", "libgobject-2.0.so.0",  "libglib-2.0.so.0",     "libcairo.so.2"};

std::atomic<void *> g_handles[kLibraries];

}  // namespace

// The stubs, and for each a first target that names its slot (in r11) to the common binder.
#define RUX_LAZY_STUB(lib, name)                                                  \
    ".globl " #name "\n.hidden " #name "\n.type " #name ",@function\n" #name ":\n" \
    "    jmp *rux_lazyslot_" #name "(%rip)\n.size " #name ",.-" #name "\n"        \
    ".hidden rux_lazythunk_" #name "\n.globl rux_lazythunk_" #name "\n"           \
    "rux_lazythunk_" #name ":\n    lea rux_lazyslot_" #name "(%rip), %r11\n"     \
    "    jmp rux_lazy_common\n"

// The binder keeps every register that may carry an argument (rax counts the vector registers
// of a variadic call), calls rux_lazy_bind with the slot, and jumps to the function it answers
// with the stack as the caller left it. On entry rsp is 8 past a 16-byte boundary; seven pushes
// and 128 bytes restore the boundary for the call.
asm(".pushsection .text\n"
    ".hidden rux_lazy_common\n"
    ".type rux_lazy_common,@function\n"
    "rux_lazy_common:\n"
    "    push %rdi\n    push %rsi\n    push %rdx\n    push %rcx\n    push %r8\n    push %r9\n    push %rax\n"
    "    sub $128, %rsp\n"
    "    movdqu %xmm0, 0(%rsp)\n    movdqu %xmm1, 16(%rsp)\n    movdqu %xmm2, 32(%rsp)\n    movdqu %xmm3, 48(%rsp)\n"
    "    movdqu %xmm4, 64(%rsp)\n    movdqu %xmm5, 80(%rsp)\n    movdqu %xmm6, 96(%rsp)\n    movdqu %xmm7, 112(%rsp)\n"
    "    mov %r11, %rdi\n"
    "    call rux_lazy_bind\n"
    "    mov %rax, %r11\n"
    "    movdqu 0(%rsp), %xmm0\n    movdqu 16(%rsp), %xmm1\n    movdqu 32(%rsp), %xmm2\n    movdqu 48(%rsp), %xmm3\n"
    "    movdqu 64(%rsp), %xmm4\n    movdqu 80(%rsp), %xmm5\n    movdqu 96(%rsp), %xmm6\n    movdqu 112(%rsp), %xmm7\n"
    "    add $128, %rsp\n"
    "    pop %rax\n    pop %r9\n    pop %r8\n    pop %rcx\n    pop %rdx\n    pop %rsi\n    pop %rdi\n"
    "    jmp *%r11\n"
    ".size rux_lazy_common,.-rux_lazy_common\n" RUX_LAZY_FUNCTIONS(RUX_LAZY_STUB) ".popsection\n");

#define RUX_LAZY_DECLARE(lib, name)                                         \
    void rux_lazythunk_##name();                                            \
    __attribute__((visibility("hidden"))) void *rux_lazyslot_##name =       \
        reinterpret_cast<void *>(&rux_lazythunk_##name);

extern "C" {
RUX_LAZY_FUNCTIONS(RUX_LAZY_DECLARE)
}

namespace {

struct LazyFunction {
    void **slot;
    Library library;
    const char *name;
};

#define RUX_LAZY_ROW(lib, name) {&rux_lazyslot_##name, lib, #name},
const LazyFunction kFunctions[] = {RUX_LAZY_FUNCTIONS(RUX_LAZY_ROW)};

void *library_handle(Library library) {
    void *handle = g_handles[library].load(std::memory_order_acquire);
    if (handle) return handle;
    // Opened for everyone, as the libraries the program starts with are: their own plug-ins
    // (GL drivers) find them.
    handle = dlopen(kLibraryFiles[library], RTLD_NOW | RTLD_GLOBAL);
    if (handle) g_handles[library].store(handle, std::memory_order_release);
    return handle;
}

}  // namespace

// Answers the function of a slot, written into the slot for later calls. A library or function
// the system lacks ends the program with its name, as a missing library at start-up once did.
extern "C" __attribute__((visibility("hidden"))) void *rux_lazy_bind(void **slot) {
    for (const LazyFunction &f : kFunctions) {
        if (f.slot != slot) continue;
        void *handle = library_handle(f.library);
        void *fun = handle ? dlsym(handle, f.name) : nullptr;
        if (!fun) {
            std::fprintf(stderr, "cannot call %s: %s\n", f.name, handle ? "the function is missing" : dlerror());
            std::abort();
        }
        __atomic_store_n(slot, fun, __ATOMIC_RELEASE);
        return fun;
    }
    std::fprintf(stderr, "cannot bind an unknown library function\n");
    std::abort();
}
