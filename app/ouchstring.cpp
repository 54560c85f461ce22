// Alerts. Without alert windows an alert is recorded and posted to the console as an error, so
// that it is seen and nothing waits for a button.
#include "app/ouchstring.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "rux_ouchstring.h"
#include "rux_post.h"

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

extern "C" RUX_API void ouchstring(const char *fmt, ...) {
    char text[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    {
        std::lock_guard<std::mutex> lock(rux::g_mutex);
        rux::g_history.emplace_back(text);
    }
    error("%s", text);
}
