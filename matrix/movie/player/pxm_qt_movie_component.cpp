// The movie's connection to a movie component's output: while component mode is on, the movie
// draws into the world of the component's instance instead of its own offscreen world. Several
// movies may share one component object; the one that took it last ("access") owns the output,
// and a movie that finds itself no longer the owner, or no longer routed, opens the connection
// again at its next frame.
#include <cstdint>

#include "pxm_object.h"
#include "matrix/movie/player/pxm_qt_movie.h"
#include "matrix/movie/player/pxm_qt_movie_methods.h"
#include "rux_atom.h"
#include "rux_post.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

// The component calls that open and close an output instance and set the mode it opens in.
constexpr int16_t kCallBeginOutput = 5;
constexpr int16_t kCallEndOutput = 6;
constexpr int16_t kCallSetOutputMode = 7;

long ask(pxm_qt_movie *x, const char *message) {
    return static_cast<long>(reinterpret_cast<intptr_t>(pxm_object_method(x->compobject, gensym(message), x)));
}

void post_word(const char *text) {
    t_atom a;
    atom_setsym(&a, gensym(text));
    postatom(&a);
}

}  // namespace

void pxm_qt_movie_component_release(pxm_qt_movie *x) {
    if (!x->movie) return;
    x->compoutput = nullptr;
    qt().movie_set_world(x->movie, nullptr);
    x->routed = 0;
    pxm_qt_movie_mreset(x);
    // The sound media go to the output of "soc"; the list is collected again by the next route.
    movie_sound_route(x, true);
}

void pxm_qt_movie_component_connect(pxm_qt_movie *x) {
    x->compconnected = 0;
    if (!x->compobject || !x->compinstance) return;
    auto *instance = static_cast<mv::Instance>(x->compinstance);
    const long count = ask(x, "getcount");
    if (count == 1) {
        ask(x, "access");
        pxm_qt_movie_component_release(x);
        qt().component_call(instance, kCallEndOutput, nullptr);
        ask(x, "clear_misc");
        pxm_object_post(x, "%s", "");
        post_word("pxm.qt.movie: opening connection...");
        int32_t err = qt().component_call(instance, kCallSetOutputMode, &x->compmodevalue);
        if (err == mv::kOk) err = qt().component_call(instance, kCallBeginOutput, nullptr);
        if (err != mv::kOk) {
            post_word("failed");
            return;
        }
    }
    x->compworld = pxm_object_method(x->compobject, gensym("getgworld"), x);
    if (x->compworld && x->movie) {
        x->compoutput = x->compinstance;
        pxm_qt_movie_route(x);
        // The movie draws into the component's world from now on.
        x->compconnected = 1;
    }
    // An output without a world has nothing to draw into: that is no success.
    if (count == 1) post_word(x->compconnected ? "success" : "failed");
}

}  // namespace pxm
