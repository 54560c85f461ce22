// Alerts: what tests and the console see of them until alerts have windows.
#pragma once

#include <string>
#include <vector>

namespace rux {

// What one alert showed.
struct AlertRecord {
    std::string message;
    std::string detail;
    std::string buttons[3];  // an empty text hides the button
};

// Shows an alert with up to three buttons (null or empty hides one); answers the button chosen
// (1, 2 or 3). Main thread only.
int alert_show(const char *message, const char *detail, const char *button1, const char *button2,
               const char *button3);

// The alerts shown so far, oldest first: their messages, and the whole records.
std::vector<std::string> ouchstring_history();
std::vector<AlertRecord> alert_history();
void ouchstring_clearhistory();

}  // namespace rux
