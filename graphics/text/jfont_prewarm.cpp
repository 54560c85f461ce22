// Reading the installed faces takes tens of milliseconds (the toolkit opens every font file,
// and so does the line-height reader): start-up hands them to two threads of their own, which
// overlap each other and the rest of start-up, and every way into the toolkit's fonts waits for
// them first.
// The toolkit's face list is not safe to build from two threads at once; after the wait it is
// only read.
#include <atomic>
#include <mutex>
#include <thread>

#include <juce_graphics/juce_graphics.h>

#include "graphics/text/jfont.h"
#include "graphics/text/jfont_typeface.h"
#include "platform/fonts/plat_font_describe.h"

namespace rux::graphics {

namespace {

std::mutex g_lock;
// Never destroyed: a program that ends in the middle of its start-up must not end on a
// thread object still running.
std::thread *g_thread = nullptr;
std::thread *g_heights = nullptr;  // the line-height reader, which touches no toolkit font
std::atomic<bool> g_pending{false};
// Set when start-up waits for the thread: the glyphs not loaded by then are left for later.
std::atomic<bool> g_enough{false};
const char kFirstGlyphs[] = "eatoinsrlcpmdubghf kvywxjqz0123456789.+-*/";
thread_local bool t_prewarming = false;
std::atomic<bool> g_deferred_allowed{false};

// Runs a reading that only lists the faces of the font files: their descriptions kept from the
// last start answer it without opening the files.
void listing_faces(void (*read)()) {
    plat::font_describe_only(true);
    read();
    plat::font_describe_only(false);
}

}  // namespace

void fonts_prewarm() {
    std::lock_guard<std::mutex> guard(g_lock);
    static bool started = false;
    if (started) return;
    started = true;
    typefaces_install();
    g_pending.store(true, std::memory_order_release);
    g_heights = new std::thread([] { listing_faces(installed_line_heights_read); });
    g_thread = new std::thread([] {
        t_prewarming = true;
        // The first use of the toolkit's face list builds it; the line height of the default
        // face waits for the other thread's reading of the font files, for every later font.
        listing_faces(installed_faces_read);
        juce::Font plain(juce::Font::getDefaultSansSerifFontName(), 12.0f, juce::Font::plain);
        line_height_in_ems(plain);
        // The first document measures its box texts in the boxes' default face at once, and the
        // toolkit loads each glyph the first time with its kerning against every character of the
        // face (tens of microseconds a glyph): the characters most box texts are made of, the most
        // used first, are loaded here beside start-up instead of on the main thread when the
        // document opens, until start-up waits for this thread; the rest load when first measured.
        const juce::Font box = make_font("Arial", false, false, 12);
        for (const char *c = kFirstGlyphs; *c && !g_enough.load(std::memory_order_relaxed); ++c)
            box.getStringWidthFloat(juce::String::charToString(static_cast<juce::juce_wchar>(*c)));
    });
}

void fonts_allow_deferred() { g_deferred_allowed.store(true, std::memory_order_release); }

bool fonts_deferrable() {
    return g_deferred_allowed.load(std::memory_order_acquire) && !t_prewarming &&
           g_pending.load(std::memory_order_acquire);
}

void fonts_mark_reading() {
    std::lock_guard<std::mutex> guard(g_lock);
    g_pending.store(true, std::memory_order_release);
}

void fonts_wait() {
    if (t_prewarming || !g_pending.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> guard(g_lock);
    g_enough.store(true, std::memory_order_relaxed);
    for (std::thread **t : {&g_thread, &g_heights}) {
        if (!*t) continue;
        (*t)->join();
        delete *t;
        *t = nullptr;
    }
    g_pending.store(false, std::memory_order_release);
}

}  // namespace rux::graphics
