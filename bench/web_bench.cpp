// The web box's own work, beside GLib doing the same with its own containers and URI functions:
// a link of 1,000 elements turned into atoms, and the 10,000th of 10,000 distinct visits
// recorded in the history and the back/forward stack.
#include <benchmark/benchmark.h>

#include <glib.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <string>
#include <vector>

#include "patcher/document/jpatcher.h"
#include "rux_atom.h"
#include "rux_newobject.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "view/web/jweb.h"
#include "view/web/web_links.h"

namespace {

constexpr int kElements = 1000, kVisits = 10000;

// A link of words, longs, floats and escaped texts, as a page would carry.
std::string link_text() {
    std::string text;
    for (int i = 0; i < kElements; ++i) {
        if (i) text += '/';
        switch (i % 4) {
            case 0: text += "word" + std::to_string(i % 50); break;
            case 1: text += std::to_string(i); break;
            case 2: text += std::to_string(i) + ".5"; break;
            default: text += "caf%C3%A9%20" + std::to_string(i % 20); break;
        }
    }
    return text;
}

void BM_LinkOf1000ElementsToAtoms(benchmark::State &st) {
    const std::string text = link_text();
    for (auto _ : st) {
        std::vector<t_atom> atoms = rux::web_linkatoms(text);
        benchmark::DoNotOptimize(atoms.data());
    }
    st.counters["elements"] = static_cast<double>(rux::web_linkatoms(text).size());
}
BENCHMARK(BM_LinkOf1000ElementsToAtoms)->Unit(benchmark::kMicrosecond);

// The anchor: GLib splitting the same text at "/" and unescaping each element (no atoms, no
// check of the bytes as UTF-8).
void BM_GlibSplitAndUnescape1000(benchmark::State &st) {
    const std::string text = link_text();
    for (auto _ : st) {
        gchar **parts = g_strsplit(text.c_str(), "/", 1024);
        for (gchar **p = parts; *p; ++p) {
            gchar *plain = g_uri_unescape_string(*p, nullptr);
            benchmark::DoNotOptimize(plain);
            g_free(plain);
        }
        g_strfreev(parts);
    }
}
BENCHMARK(BM_GlibSplitAndUnescape1000)->Unit(benchmark::kMicrosecond);

// A web box without views whose history holds 9,999 distinct visits.
struct Box {
    Box() {
        rux::jweb_register();
        t_atom av[4];
        for (int i = 0; i < 4; ++i) atom_setfloat(av + i, i < 2 ? 0 : 400);
        patcher = static_cast<rux::t_jpatcher *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 4, av));
        x = rux::jweb_cast(newobject_sprintf(&patcher->ob, "@ruxclass jweb @patching_rect 0 0 320 240"));
        for (int i = 0; i < kVisits; ++i)
            urls.push_back(gensym(("http://pages.example/visit/" + std::to_string(i)).c_str()));
        if (!x) return;
        x->title = gensym("A page");
        for (int i = 0; i + 1 < kVisits; ++i) rux::jweb_recordvisit(x, urls[static_cast<size_t>(i)]);
    }
    ~Box() { object_free(patcher); }
    // The box's fonts go with the toolkit, not left to the end of the program.
    juce::ScopedJuceInitialiser_GUI toolkit;
    // Takes the newest visit back out, so that the next one is the 10,000th again.
    void forgetNewest() {
        rux::JwebHistory &h = *x->history;
        rux::t_jweb_history *e = h.entries.front();
        h.byurl.erase(e->url);
        h.entries.pop_front();
        h.stack.pop_front();
        object_free(e);
    }
    rux::t_jpatcher *patcher = nullptr;
    rux::t_jweb *x = nullptr;
    std::vector<t_symbol *> urls;
};

void BM_Record10000thDistinctVisit(benchmark::State &st) {
    static Box box;
    if (!box.x || !box.x->history || box.x->history->entries.size() != kVisits - 1)
        return st.SkipWithError("no web box");
    t_symbol *last = box.urls.back();
    for (auto _ : st) {
        const auto start = std::chrono::steady_clock::now();
        rux::jweb_recordvisit(box.x, last);
        const auto end = std::chrono::steady_clock::now();
        st.SetIterationTime(std::chrono::duration<double>(end - start).count());
        box.forgetNewest();
    }
}
BENCHMARK(BM_Record10000thDistinctVisit)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The anchor: the same records in GLib's hash table and queues (an entry found by URL and moved
// to the front, or made and put there; the URL pushed on the stack).
struct GlibEntry {
    const char *url, *title;
    int views;
    gint64 last_access;
};

struct GlibHistory {
    GlibHistory() {
        for (int i = 0; i < kVisits; ++i) urls.push_back("http://pages.example/visit/" + std::to_string(i));
        for (int i = 0; i + 1 < kVisits; ++i) record(urls[static_cast<size_t>(i)].c_str());
    }
    ~GlibHistory() {
        for (GList *l = entries.head; l; l = l->next) g_free(l->data);
        g_queue_clear(&entries);
        g_queue_clear(&stack);
        g_hash_table_destroy(byurl);
    }
    void record(const char *url) {
        auto *link = static_cast<GList *>(g_hash_table_lookup(byurl, url));
        GlibEntry *e;
        if (link) {
            e = static_cast<GlibEntry *>(link->data);
            g_queue_unlink(&entries, link);
            g_queue_push_head_link(&entries, link);
        } else {
            e = g_new0(GlibEntry, 1);
            e->url = url;
            g_queue_push_head(&entries, e);
            g_hash_table_insert(byurl, const_cast<char *>(url), entries.head);
        }
        e->title = "A page";
        e->views += 1;
        e->last_access = g_get_real_time() / G_USEC_PER_SEC;
        if (g_queue_is_empty(&stack) || g_queue_peek_head(&stack) != url) g_queue_push_head(&stack, const_cast<char *>(url));
    }
    void forgetNewest() {
        auto *e = static_cast<GlibEntry *>(g_queue_pop_head(&entries));
        g_hash_table_remove(byurl, e->url);
        g_queue_pop_head(&stack);
        g_free(e);
    }
    GHashTable *byurl = g_hash_table_new(g_str_hash, g_str_equal);
    GQueue entries = G_QUEUE_INIT, stack = G_QUEUE_INIT;
    std::vector<std::string> urls;
};

void BM_Glib10000thDistinctVisit(benchmark::State &st) {
    static GlibHistory h;
    const char *last = h.urls.back().c_str();
    for (auto _ : st) {
        const auto start = std::chrono::steady_clock::now();
        h.record(last);
        const auto end = std::chrono::steady_clock::now();
        st.SetIterationTime(std::chrono::duration<double>(end - start).count());
        h.forgetNewest();
    }
}
BENCHMARK(BM_Glib10000thDistinctVisit)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
