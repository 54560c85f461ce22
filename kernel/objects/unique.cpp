#include "unique.h"

#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>

#include "rux_notify.h"
#include "rux_post.h"
#include "rux_random.h"
#include "rux_symbol.h"
#include "app/startup/main.h"

namespace rux {

namespace {

// Names are reused only once this many wait, so that a name is not handed out again soon.
constexpr size_t kReuseAfter = 10000;

std::mutex g_pool_mutex;
std::deque<t_symbol *> g_pool;
std::atomic<long> g_counter{0};

}  // namespace

void unique_giveback(t_symbol *name) {
    std::lock_guard<std::mutex> lock(g_pool_mutex);
    g_pool.push_back(name);
}

}  // namespace rux

extern "C" RUX_API t_symbol *symbol_unique(void) {
    {
        std::lock_guard<std::mutex> lock(rux::g_pool_mutex);
        if (rux::g_pool.size() > rux::kReuseAfter) {
            t_symbol *s = rux::g_pool.front();
            rux::g_pool.pop_front();
            if (main_debugswitch) post("symbol_unique: reusing %s", s->name);
            return s;
        }
    }
    long n = ++rux::g_counter;
    char name[32];
    std::snprintf(name, sizeof(name), "u%03ld%06ld", rand_next() % 1000, n % 1000000);
    return gensym(name);
}
