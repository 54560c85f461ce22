// Alerts: a message with up to three buttons, shown modally on the main thread. Alerts asked
// for on other threads wait for the main thread; one waits at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace rux {

// What one alert showed. Buttons are cut at 127 characters, message and detail at 511.
struct AlertRecord {
    std::string message;
    std::string detail;
    std::string buttons[3];  // an empty text hides the button
};

struct AlertRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const AlertRect &o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

// Where the dialog puts its parts, in pixels of its client area.
struct AlertLayout {
    AlertRect dialog;  // the client area (x and y 0)
    AlertRect icon;
    AlertRect message;
    AlertRect detail;
    AlertRect buttons[3];
    bool shown[3] = {false, false, false};
};

// The dialog's layout for the record, from its dialog units and the font's base units (the
// average character width and the character height, in pixels): with no detail text the
// message moves 20 pixels down; a button without text is hidden.
AlertLayout alert_layout(const AlertRecord &record, int baseunit_x, int baseunit_y);
// The base units of the alert dialog's font.
void alert_baseunits(int *x, int *y);

// Shows an alert with up to three buttons (null or empty hides one); answers the button chosen
// (1, 2 or 3), or, when the dialog is closed with its close button, the third (Cancel) when it
// shows, else the last answer of any alert (-1 before any button was pressed). On the keyboard,
// Tab moves between the buttons, Space presses the one with the focus, Return the first (the
// default) and Escape the third (the cancel button; without one, Escape closes as the close
// button). Main thread only.
int alert_show(const char *message, const char *detail, const char *button1, const char *button2,
               const char *button3);
// Whether an alert is being answered now. While one is, a second alert_show is not shown: it
// goes to the console and is answered as its close button would be.
bool alert_showing();
// Shows the alert now on the main thread when no other alert shows; else (another alert up, the
// timer thread, interrupt level) it is queued for the main thread, where it shows once no other
// alert does, unless an alert already waits: then it is dropped.
void alert_post(const char *message, const char *detail, const char *button1, const char *button2,
                const char *button3);

// The last alert answer (-1 at start).
int16_t alert_lastanswer();
void alert_setlastanswer(int16_t answer);

// Who answers alerts: given the record and its layout, answers 1, 2 or 3 for a button, or 0
// for the close button. Tests set a scripted one; an empty function restores the built-in
// answerer, the dialog when there is a display, else the console (the alert is posted as an
// error and answered as its close button would be).
using AlertAnswerer = std::function<int(const AlertRecord &, const AlertLayout &)>;
void alert_setanswerer(AlertAnswerer answerer);

// The alerts shown so far, oldest first: their messages, and the whole records.
std::vector<std::string> ouchstring_history();
std::vector<AlertRecord> alert_history();
void ouchstring_clearhistory();

// The toolkit dialog (alert_dialog.cpp): whether it can be shown here and now, and showing
// it (1 to 3, or 0 when closed with the close button). `owner` is a toolkit component or null.
bool alert_dialog_available();
int alert_dialog_run(const AlertRecord &record, const AlertLayout &layout, void *owner);

}  // namespace rux
