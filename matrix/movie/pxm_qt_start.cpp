// The movie framework's start and quit, and the version probe of the first movie object.
#include "matrix/movie/pxm_qt_start.h"

#include <atomic>
#include <string>

#include "matrix/core/java/pxm_java.h"
#include "matrix/core/objects/pxm_library_internal.h"
#include "matrix/core/pxm_settings.h"
#include "matrix/movie/pxm_qt_codec_internal.h"
#include "matrix/movie/pxm_qt_component.h"
#include "matrix/movie/pxm_qt_framework.h"
#include "matrix/movie/pxm_qt_utils_internal.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_quittask.h"

namespace pxm {

namespace {

std::atomic<bool> g_up{false};
std::atomic<bool> g_objects_allowed{true};
QtVersion g_version;

// The address where the framework's libraries are found.
const char kDownloadAddress[] = "https://ffmpeg.org/download.html";

// The optional entry points of the newer client layer, bound in this order.
const char *const kEntryNames[8] = {
    "MediaContainsDisplayOffsets",     "MovieAudioExtractionBegin",          "MovieAudioExtractionEnd",
    "MovieAudioExtractionFillBuffer",  "MovieAudioExtractionGetProperty",    "MovieAudioExtractionGetPropertyInfo",
    "MovieAudioExtractionSetProperty", "GetMediaDisplayDuration",
};

// The framework replaces a file only where the runtime's own writers would: a link is followed to
// the file it names, and a folder, pipe or device is refused, told.
bool may_write(std::string &target) {
    char file[MAX_PATH_CHARS];
    if (path_maywritefile(target.c_str(), file, sizeof file) != 0) return false;
    target = file;
    return true;
}

}  // namespace

bool qt_failed() { return !g_objects_allowed.load(std::memory_order_acquire); }

bool qt_framework_up() { return g_up.load(std::memory_order_acquire); }

QtVersion &qt_version() { return g_version; }

void qt_startup() {
    if (!movie_start_claim()) return;
    // Plug-ins read the codec symbols whether or not the framework is there.
    pxm_qt_codec_gensymbols();
    mv::movie_set_write_check(may_write);
    if (qt().initialize(2) != mv::kOk) {
        error("Quicktime not installed.");
        post("Pixmo requires Quicktime to be installed to run.");
        post("Please download from %s and install.", kDownloadAddress);
        g_objects_allowed.store(false, std::memory_order_release);
    } else {
        g_up.store(true, std::memory_order_release);
        // The panorama entry points have no counterpart here.
        qt().enter_movies();
        pxm_qt_component_init();
        pxm_qt_codec_init();
        qt_utils_gensymbols();
    }
    quittask_install(reinterpret_cast<t_method>(pxm_qt_quittask), nullptr);
    if (!qt_failed() && settings().java.load(std::memory_order_relaxed) != 0) {
        pxm_java_init();
        startup_record().movie_start_started_java = true;
    }
}

void pxm_qt_movie_checkversion() {
    int32_t version = 0;
    if (qt().version(mv::kVersionSelector, &version) != mv::kOk) version = 0;
    g_version.v60 = version >= 0x06000000;
    g_version.v64 = version >= 0x06408000;
    g_version.v65 = version >= 0x06500000;
    g_version.v7 = version >= 0x07000000;
    if (g_version.v64) pxm_qt_movie_bindextensions();
    g_version.checked = true;
}

void pxm_qt_movie_bindextensions() {
    // The newer client layer is part of the framework in use: nothing is loaded by name.
    g_version.library = true;
    if (!g_version.v7) return;
    bool all = true;
    for (int i = 0; i < 8; ++i) {
        g_version.entries[i] = qt().extension(kEntryNames[i]);
        all = all && g_version.entries[i];
    }
    if (!all) {
        post("warning: Pixmo thinks QT 7 is installed, but cannot load some QT 7 functions");
        post("spigot~ and other QT 7 specific Pixmo features will be disabled.");
        post("check /WINDOWS/system32 for an out of date qtmlclient.dll, or try reinstalling QT");
        g_version.v7 = false;
    }
}

}  // namespace pxm

extern "C" void pxm_qt_quittask(void *) {
    using namespace pxm;
    if (!g_up.exchange(false, std::memory_order_acq_rel)) return;
    pxm_qt_codec_cleanup();
    qt().exit_movies();
    qt().terminate();
}
