// Alerts. Without alert windows an alert is recorded and posted to the console as an error, so
// that it is seen and nothing waits for a button.
#include "app/ouchstring.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "rux_ouchstring.h"
#include "rux_post.h"
#include "rux_qelem.h"
#include "system/sched_level.h"

namespace rux {

namespace {
std::mutex g_mutex;
std::vector<std::string> g_history;
}  // namespace

std::vector<std::string> ouchstring_history() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_history;
}

void ouchstring_clearhistory() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_history.clear();
}

}  // namespace rux

namespace rux {

namespace {

void show(const char *text) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_history.emplace_back(text);
    }
    error("%s", text);
}

// At interrupt level an alert waits for the main thread; one waits at a time, and alerts
// raised while it waits are dropped.
bool g_pending = false;
char g_pending_text[256];

void show_pending(void *, t_symbol *, short, t_atom *) {
    char text[256];
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        std::snprintf(text, sizeof(text), "%s", g_pending_text);
        g_pending = false;
    }
    show(text);
}

}  // namespace

}  // namespace rux

extern "C" RUX_API void ouchstring(const char *fmt, ...) {
    char text[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    if (rux::sched_atinterruptlevel() && !rux::sched_onmainthread()) {
        {
            std::lock_guard<std::mutex> lock(rux::g_mutex);
            if (rux::g_pending) return;
            rux::g_pending = true;
            std::snprintf(rux::g_pending_text, sizeof(rux::g_pending_text), "%s", text);
        }
        defer(nullptr, rux::show_pending, nullptr, 0, nullptr);
        return;
    }
    rux::show(text);
}
