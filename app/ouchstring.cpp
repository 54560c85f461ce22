// Alerts. Without alert windows an alert is recorded and posted to the console as an error, so
// that it is seen and nothing waits for a button: it answers as if its first (default) button
// had been pressed.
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
std::vector<AlertRecord> g_history;
int16_t g_lastanswer = -1;

// The record's fields keep their lengths: buttons 127 characters, message and detail 511.
std::string cut(const char *text, size_t most) {
    std::string s = text ? text : "";
    if (s.size() > most) s.resize(most);
    return s;
}
}  // namespace

std::vector<std::string> ouchstring_history() {
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<std::string> messages;
    for (const AlertRecord &r : g_history) messages.push_back(r.message);
    return messages;
}

std::vector<AlertRecord> alert_history() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_history;
}

void ouchstring_clearhistory() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_history.clear();
}

int alert_show(const char *message, const char *detail, const char *button1, const char *button2,
               const char *button3) {
    AlertRecord r{cut(message, 511), cut(detail, 511), {cut(button1, 127), cut(button2, 127), cut(button3, 127)}};
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_history.push_back(r);
        g_lastanswer = 1;
    }
    if (r.detail.empty())
        error("%s", r.message.c_str());
    else
        error("%s %s", r.message.c_str(), r.detail.c_str());
    return 1;
}

}  // namespace rux

namespace rux {

namespace {

void show(const char *text) { alert_show(text, nullptr, "OK", nullptr, nullptr); }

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
