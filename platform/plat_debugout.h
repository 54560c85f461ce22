// The debugger output: text for the developer, not for the console. Here it is standard error.
#pragma once

namespace plat {

// Writes the text as it stands (no newline is added).
void debug_output(const char *text);

}  // namespace plat
