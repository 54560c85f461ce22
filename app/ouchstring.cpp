// Alerts: the record, its layout, who answers it, the last answer, and the alert that waits
// for the main thread when it was asked for elsewhere. The exported calls ouchstring, advise
// and wind_advise format their message and show it with their buttons.
#include "app/ouchstring.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "rux_main.h"
#include "rux_ouchstring.h"
#include "rux_post.h"
#include "rux_qelem.h"
#include "kernel/text/utf8_cut.h"
#include "system/scheduling/sched_level.h"

namespace rux {

namespace {

// Guards the history, the answerer, the last answer and the waiting alert: the waiting alert is
// written on the timer thread while the main thread shows and empties it.
std::mutex g_mutex;
std::vector<AlertRecord> g_history;
AlertAnswerer g_answerer;
int16_t g_lastanswer = -1;

bool g_pending = false;
AlertRecord g_pending_alert;

// Alerts being answered now, on the main thread: one shows at a time.
int g_showing = 0;

std::string cut(const char *text, size_t most) {
    std::string s = text ? text : "";
    if (s.size() > most) s.resize(most);
    return s;
}

// MulDiv of the dialog-unit conversion: rounded to the nearest pixel.
int muldiv(int v, int num, int den) { return (v * num + (v >= 0 ? den / 2 : -den / 2)) / den; }

AlertRect to_pixels(int x, int y, int w, int h, int bx, int by) {
    return AlertRect{muldiv(x, bx, 4), muldiv(y, by, 8), muldiv(w, bx, 4), muldiv(h, by, 8)};
}

int answer(const AlertRecord &r) {
    AlertAnswerer answerer;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        answerer = g_answerer;
    }
    int bx = 0, by = 0;
    alert_baseunits(&bx, &by);
    AlertLayout layout = alert_layout(r, bx, by);
    if (answerer) return answerer(r, layout);
    // One question at a time: an alert asked for while another shows (from the events its loop
    // runs) would stand beside it, both waiting on each other's answer.
    if (g_showing == 1 && alert_dialog_available()) return alert_dialog_run(r, layout, main_get_frame());
    // No display, or another alert up: the console shows the alert, and it is answered as its
    // close button would be.
    if (r.detail.empty())
        error("%s", r.message.c_str());
    else
        error("%s %s", r.message.c_str(), r.detail.c_str());
    return 0;
}

void show_pending(void *, t_symbol *, short, t_atom *) {
    // It waits for the alert that shows now, which queues it again when answered.
    if (g_showing > 0) return;
    AlertRecord r;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_pending) return;
        r = g_pending_alert;
    }
    alert_show(r.message.c_str(), r.detail.c_str(), r.buttons[0].c_str(), r.buttons[1].c_str(), r.buttons[2].c_str());
    std::lock_guard<std::mutex> lock(g_mutex);
    g_pending = false;
    g_pending_alert = AlertRecord{};
}

}  // namespace

AlertLayout alert_layout(const AlertRecord &record, int bx, int by) {
    AlertLayout l;
    l.dialog = to_pixels(0, 0, 250, 90, bx, by);
    l.icon = to_pixels(8, 22, 21, 20, bx, by);
    l.message = to_pixels(45, 10, 190, 20, bx, by);
    l.detail = to_pixels(45, 35, 190, 20, bx, by);
    if (record.detail.empty()) l.message.y += 20;
    const int xs[3] = {46, 114, 182};
    for (int i = 0; i < 3; ++i) {
        l.buttons[i] = to_pixels(xs[i], 67, 58, 15, bx, by);
        l.shown[i] = !record.buttons[i].empty();
    }
    return l;
}

int alert_show(const char *message, const char *detail, const char *button1, const char *button2,
               const char *button3) {
    AlertRecord r{cut(message, 511), cut(detail, 511), {cut(button1, 127), cut(button2, 127), cut(button3, 127)}};
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_history.push_back(r);
    }
    ++g_showing;
    const int result = answer(r);
    --g_showing;
    bool waiting = false;
    int answered = 0;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        waiting = g_showing == 0 && g_pending;
        if (result >= 1 && result <= 3) {
            g_lastanswer = static_cast<int16_t>(result);
            answered = result;
        } else {
            // Closing an alert that offers Cancel cancels: an earlier answer ("Don't Save") must
            // never stand for a dialog the user only dismissed.
            answered = !r.buttons[2].empty() ? 3 : g_lastanswer;
        }
    }
    // An alert that waited for this one comes next.
    if (waiting) defer_low(nullptr, show_pending, nullptr, 0, nullptr);
    return answered;
}

void alert_post(const char *message, const char *detail, const char *button1, const char *button2,
                const char *button3) {
    const bool interrupt = sched_atinterruptlevel();
    if (!interrupt && sched_onmainthread() && g_showing == 0) {
        alert_show(message, detail, button1, button2, button3);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_pending) return;
        g_pending = true;
        g_pending_alert = AlertRecord{cut(message, 511), cut(detail, 511),
                                      {cut(button1, 127), cut(button2, 127), cut(button3, 127)}};
    }
    // At interrupt level defer queues at the front; another thread gets the back of the queue,
    // since defer would run the call at once on that thread.
    if (interrupt)
        defer(nullptr, show_pending, nullptr, 0, nullptr);
    else
        defer_low(nullptr, show_pending, nullptr, 0, nullptr);
}

bool alert_showing() { return g_showing > 0; }

int16_t alert_lastanswer() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_lastanswer;
}

void alert_setlastanswer(int16_t answer) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_lastanswer = answer;
}

void alert_setanswerer(AlertAnswerer answerer) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_answerer = std::move(answerer);
}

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

}  // namespace rux

extern "C" {

RUX_API void ouchstring(const char *fmt, ...) {
    char text[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof(text), fmt ? fmt : "", ap);
    va_end(ap);
    rux::alert_post(text, nullptr, "OK", nullptr, nullptr);
}

RUX_API long advise(const char *fmt, ...) {
    char text[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof(text), fmt ? fmt : "", ap);
    va_end(ap);
    return rux::alert_show(text, nullptr, "Yes", "No", "Cancel");
}

RUX_API long wind_advise(t_object *, const char *fmt, ...) {
    // The question shows at most 259 bytes, cut at a whole UTF-8 character.
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof(text), fmt ? fmt : "", ap);
    va_end(ap);
    text[rux::utf8_cutlength(text, std::strlen(text), 259)] = 0;
    return rux::alert_show(text, nullptr, "Save", "Don't Save", "Cancel");
}

}  // extern "C"
