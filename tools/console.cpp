#include "tools/console.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "rux_post.h"
#include "rux_symbol.h"
#include "kernel/text/utf8_cut.h"
#include "platform/plat_debugout.h"
#include "system/info/post.h"
#include "tools/console/jruxwindow_internal.h"

namespace rux {

namespace {

// A program that never shows its console posts without end: the pending list keeps as many
// lines as the console's ring holds, the newest.
constexpr size_t kPendingLines = 10000;

// Assembles lines from the flags of each post, as the console does with its rows, and writes
// each finished line to standard output.
class LineEcho {
public:
    // `name` is the poster's post name (null without a poster).
    void take(t_object *x, t_symbol *name, int flags, const char *text, size_t length) {
        if ((flags & kPostBegin) || ((flags & kPostBeginOnNewPoster) && x != current_)) flush();
        if (flags & kPostAppend) {
            if (line_.empty()) name_ = name && name->name[0] ? console_shownname(name)->name : "";
            if (!line_.empty()) line_ += ' ';
            line_.append(text, length);
            if (line_.size() > kLineChars) line_.resize(utf8_cutlength(line_.data(), line_.size(), kLineChars));
            current_ = x;
        }
        if (flags & kPostEnd) flush();
    }

private:
    void flush() {
        if (!line_.empty()) {
            // A text that begins with the poster's name already says who posted it.
            const bool named = line_.size() > name_.size() + 1 && line_.compare(0, name_.size(), name_) == 0 &&
                               line_.compare(name_.size(), 2, ": ") == 0;
            if (!name_.empty() && !named) {
                line_.insert(0, ": ");
                line_.insert(0, name_);
            }
            line_ += '\n';
            std::fwrite(line_.data(), 1, line_.size(), stdout);
            std::fflush(stdout);
        }
        line_.clear();
        name_.clear();
    }

    std::string line_;
    std::string name_;
    t_object *current_ = nullptr;
};

// Recursive: taking the list over asks posters for their names, and a name query may post.
std::recursive_mutex g_pending_lock;
std::deque<PendingPost> g_pending;
std::atomic<t_jruxwindow *> g_console{nullptr};

std::mutex g_echo_lock;
LineEcho g_echo;
std::atomic<bool> g_echo_on{true};

}  // namespace

t_jruxwindow *console_get() { return g_console.load(std::memory_order_acquire); }

long console_attach(t_jruxwindow *x) {
    // Under the pending list's lock a post either joins the list before it is moved or finds
    // the console: the moved lines come first in the ring. Post names are asked now, not when
    // the lines were posted.
    std::lock_guard<std::recursive_mutex> hold(g_pending_lock);
    long moved = 0;
    std::deque<PendingPost> taken;
    taken.swap(g_pending);
    for (const PendingPost &p : taken) {
        jruxwindow_putpost(x, p.object, object_getpostname(p.object), p.kind, p.flags, p.text.c_str());
        ++moved;
    }
    // Lines posted while a poster was asked for its name follow, with the empty name that such
    // posts always get: asking their posters again could post again without end.
    for (const PendingPost &p : g_pending) {
        jruxwindow_putpost(x, p.object, gensym(""), p.kind, p.flags, p.text.c_str());
        ++moved;
    }
    g_pending.clear();
    g_console.store(x, std::memory_order_release);
    return moved;
}

void console_detach() {
    std::lock_guard<std::recursive_mutex> hold(g_pending_lock);
    g_console.store(nullptr, std::memory_order_release);
}

std::vector<PendingPost> console_pending() {
    std::lock_guard<std::recursive_mutex> hold(g_pending_lock);
    return std::vector<PendingPost>(g_pending.begin(), g_pending.end());
}

void console_pending_clear() {
    std::lock_guard<std::recursive_mutex> hold(g_pending_lock);
    g_pending.clear();
}

void console_setecho(bool on) { g_echo_on.store(on, std::memory_order_relaxed); }
bool console_echo() { return g_echo_on.load(std::memory_order_relaxed); }

t_symbol *console_shownname(t_symbol *postname) {
    static t_symbol *const jpatcher = gensym("jpatcher");
    static t_symbol *const patcher = gensym("patcher");
    return postname == jpatcher ? patcher : postname;
}

size_t console_textlength(const char *text) {
    const size_t length = strnlen(text, kLineChars + 1);
    return utf8_cutlength(text, length, kLineChars);
}

}  // namespace rux

using namespace rux;

extern "C" RUX_API void object_poststring(t_object *x, long kind, long flags, const char *text) {
    if (!text) text = "";
    const int k = static_cast<signed char>(kind & 0xff);
    const int f = static_cast<signed char>(flags & 0xff);
    const size_t length = console_textlength(text);
    const bool echo = console_echo();
    t_jruxwindow *console = console_get();
    // Asked before any lock is taken: the poster answers "postname" itself.
    t_symbol *name = (echo || console) && x ? object_getpostname(x) : nullptr;
    if (!console) {
        std::lock_guard<std::recursive_mutex> hold(g_pending_lock);
        console = g_console.load(std::memory_order_acquire);
        if (!console) {
            if (g_pending.size() == kPendingLines) g_pending.pop_front();
            g_pending.push_back(PendingPost{x, k, f, std::string(text, length)});
        }
    }
    if (console) {
        if (!name && x) name = object_getpostname(x);
        jruxwindow_putpost(console, x, name ? name : gensym(""), k, f, text);
        jruxwindow_scheduledrain(console);
    }
    if (echo) {
        std::lock_guard<std::mutex> hold(g_echo_lock);
        g_echo.take(x, name, f, text, length);
    }
    if (post_mirrortoconsole()) {
        plat::debug_output(text);
        plat::debug_output("\n");
    }
}

extern "C" RUX_API void post_getpos(short *row, short *column) {
    if (row) *row = 0;
    if (column) *column = 0;
}
