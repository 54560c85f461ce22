#include "tools/console.h"

#include <cstdio>
#include <deque>
#include <mutex>
#include <string>

#include "rux_post.h"
#include "rux_symbol.h"
#include "system/post.h"
#include "platform/plat_debugout.h"

namespace rux {

namespace {

constexpr int kFlagBegin = 1;
constexpr int kFlagAppend = 2;
constexpr int kFlagEnd = 4;
constexpr int kFlagBeginOnNewPoster = 8;
constexpr size_t kLineChars = 2049;
// A program without a console window posts without end: the pending list keeps as many lines
// as the window's ring can hold, the newest.
constexpr size_t kPendingLines = 10000;

// Assembles lines from the flags of each post, as the console window does with its rows,
// and writes each finished line to standard output.
class LineEcho {
public:
    // `name` is the poster's post name (null without a poster).
    void take(t_object *x, t_symbol *name, int flags, const char *text) {
        if ((flags & kFlagBegin) || ((flags & kFlagBeginOnNewPoster) && x != current_)) flush();
        if (flags & kFlagAppend) {
            if (line_.empty()) name_ = name && name->name[0] ? name->name : "";
            if (!line_.empty()) line_ += ' ';
            line_ += text;
            if (line_.size() > kLineChars) line_.resize(kLineChars);
            current_ = x;
        }
        if (flags & kFlagEnd) flush();
    }

    bool on = true;

private:
    void flush() {
        if (!line_.empty() && on) {
            // A text that begins with the poster's name already says who posted it.
            const bool named = line_.size() > name_.size() + 1 && line_.compare(0, name_.size(), name_) == 0 &&
                               line_.compare(name_.size(), 2, ": ") == 0;
            if (!name_.empty() && !named) {
                std::fwrite(name_.data(), 1, name_.size(), stdout);
                std::fwrite(": ", 1, 2, stdout);
            }
            std::fwrite(line_.data(), 1, line_.size(), stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);
        }
        line_.clear();
        name_.clear();
    }

    std::string line_;
    std::string name_;
    t_object *current_ = nullptr;
};

std::mutex g_console_mutex;
std::deque<PendingPost> g_pending;
LineEcho g_echo;

}  // namespace

std::vector<PendingPost> console_pending() {
    std::lock_guard<std::mutex> lock(g_console_mutex);
    return std::vector<PendingPost>(g_pending.begin(), g_pending.end());
}

void console_pending_clear() {
    std::lock_guard<std::mutex> lock(g_console_mutex);
    g_pending.clear();
}

void console_setecho(bool on) {
    std::lock_guard<std::mutex> lock(g_console_mutex);
    g_echo.on = on;
}

}  // namespace rux

using namespace rux;

extern "C" RUX_API void object_poststring(t_object *x, long kind, long flags, const char *text) {
    if (!text) text = "";
    int k = static_cast<int>(static_cast<signed char>(kind & 0xff));
    int f = static_cast<int>(flags & 0xff);
    // Asked before the console is locked: the poster answers "postname" itself.
    t_symbol *name = x ? object_getpostname(x) : nullptr;
    {
        std::lock_guard<std::mutex> lock(g_console_mutex);
        if (g_pending.size() == kPendingLines) g_pending.pop_front();
        g_pending.push_back(PendingPost{x, k, f, text});
        g_echo.take(x, name, f, text);
    }
    if (post_mirrortoconsole()) {
        plat::debug_output(text);
        plat::debug_output("\n");
    }
}
