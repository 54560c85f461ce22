// Alerts: what tests and the console see of them until alerts have windows.
#pragma once

#include <string>
#include <vector>

namespace rux {

// The alert texts shown so far, oldest first.
std::vector<std::string> ouchstring_history();
void ouchstring_clearhistory();

}  // namespace rux
