// The library's start-up: its symbols, the start-up line, the registration of every library
// class in a fixed order, the start-up file "pixmo-config.txt", and the deferred start of the
// movie framework, which runs at a later idle tick of the main thread and so sees what the
// start-up file set.
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <climits>
#include <cstdlib>

#include "pxm_gl_ob3d.h"
#include "pxm_library.h"
#include "pxm_linklist.h"
#include "pxm_rand.h"
#include "pxm_xml.h"
#include "matrix/core/attributes/pxm_attr_class.h"
#include "matrix/core/pxm_charset.h"
#include "pxm_kernel_object.h"
#include "pxm_library_internal.h"
#include "pxm_linklist_class.h"
#include "pxm_listener_class.h"
#include "matrix/core/storage/pxm_matrix_internal.h"
#include "matrix/core/named/pxm_matrix_wrapper.h"
#include "matrix/core/mop/pxm_mop_internal.h"
#include "matrix/core/parallel/pxm_parallel_internal.h"
#include "matrix/core/pxm_tree.h"
#include "pxm_wrapper_internal.h"
#include "matrix/functor/pxm_functor_internal.h"
#include "matrix/movie/player/pxm_qt_movie.h"
#include "matrix/movie/recorder/pxm_qt_record.h"
#include "matrix/movie/pxm_qt_start.h"
#include "matrix/ops/expr/pxm_expr.h"
#include "matrix/ops/pxm_colorspace_class.h"
#include "matrix/ops/linalg/pxm_la.h"
#include "matrix/ops/pxm_op.h"
#include "rux_binbuf.h"
#include "rux_class.h"
#include "rux_locatefile.h"
#include "rux_oldclass.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_qelem.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

// 1 in the library image: nothing starts the movie framework before registration arms it.
std::atomic<int> g_movie_start{1};
std::atomic<bool> g_registered{false};
StartupRecord g_record;

void movie_start_deferred(void *, t_symbol *, short, t_atom *) { qt_startup(); }

void start_once() {
    pxm_symbols_init();
    library_namespace();
    post("Pixmo %s installed", PXM_VERSION_TEXT);
    pxm_library_registerclasses();
    pxm_config_read();
}

}  // namespace

t_symbol *library_namespace() {
    static t_symbol *const name = gensym("pixmo");
    return name;
}

const std::string &library_path() {
    static const std::string path = [] {
        Dl_info info{};
        if (!dladdr(reinterpret_cast<void *>(&pxm_library_start), &info) || !info.dli_fname) return std::string();
        char resolved[PATH_MAX];
        return std::string(realpath(info.dli_fname, resolved) ? resolved : info.dli_fname);
    }();
    return path;
}

bool movie_start_pending() { return g_movie_start.load(std::memory_order_acquire) == 0; }

void movie_start_arm() { g_movie_start.store(0, std::memory_order_release); }

bool movie_start_claim() { return g_movie_start.exchange(1, std::memory_order_acq_rel) == 0; }

StartupRecord &startup_record() { return g_record; }

}  // namespace pxm

using namespace pxm;

extern "C" {

PXM_API t_pxm_result pxm_library_start(void) {
    static pthread_once_t once = PTHREAD_ONCE_INIT;
    pthread_once(&once, start_once);
    return PXM_ERR_NONE;
}

PXM_API t_pxm_result pxm_library_registerclasses(void) {
    if (g_registered.exchange(true)) return PXM_ERR_NONE;
    // Every process starts from a seed of its own; the first draw of the process is used here.
    pxm_rand_setseed(0);
    pxm_rand();

    // The classes that later registrations build their attributes and lists with come first.
    t_class *classclass = pxm_class_new("pxm_class", reinterpret_cast<t_method>(pxm_class_new),
                                        reinterpret_cast<t_method>(pxm_class_free), sizeof(t_class), A_CANT, 0);
    if (!classclass) post("couldn't allocate memory for class pxm_class");
    t_class *listclass = linklist_initclass();
    if (classclass) pxm_class_register(classclass);
    if (listclass) pxm_class_register(listclass);
    attr_initclasses();
    wrapper_initclasses();
    matrix_initclass();
    matrix_wrapper_initclass();
    mop_initclasses();

    kernel_init();
    pxm_la_mult_init();
    pxm_la_uppertri_init();
    pxm_la_trace_init();
    pxm_la_diagproduct_init();
    pxm_la_determinant_init();
    pxm_la_inverse_init();
    pxm_gl_init();
    parallel_init();
    pxm_op_init();
    tree_initclasses();
    pxm_expr_init();
    pxm_functor_init();
    listener_initclass();
    charset_initclass();
    pxm_xml_init();
    pxm_uyvy2argb_init();
    pxm_argb2uyvy_init();
    pxm_uyvy2ayuv_init();
    pxm_ayuv2uyvy_init();
    pxm_argb2ayuv_init();
    pxm_ayuv2argb_init();
    pxm_uyvy2luma_init();
    pxm_luma2uyvy_init();
    pxm_ayuv2luma_init();
    pxm_luma2ayuv_init();
    pxm_qt_movie_init();
    pxm_qt_record_init();

    movie_start_arm();
    g_record.movie_pending_after_registration = movie_start_pending();
    defer_low(gensym("pxm")->thing, movie_start_deferred, nullptr, 0, nullptr);
    return PXM_ERR_NONE;
}

PXM_API void pxm_config_read(void) {
    char name[MAX_PATH_CHARS] = "pixmo-config.txt";
    short path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(name, &path, &type, nullptr, 0) != 0) return;
    t_binbuf *b = binbuf_new();
    if (!b) return;
    if (binbuf_read(b, name, path, 0) == 0) binbuf_eval(b, 0, nullptr, nullptr);
    freeobject(b);
}

}  // extern "C"
