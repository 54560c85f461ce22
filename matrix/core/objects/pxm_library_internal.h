// The library's process-wide start-up state, as its other parts see it.
#pragma once

#include <string>

#include "rux_types.h"

namespace pxm {

// The library namespace "pixmo" (interned on first use).
t_symbol *library_namespace();

// The full name of the library's own file, found from its code; empty when unknown.
const std::string &library_path();

// The deferred start of the movie framework. The flag reads 1 (started, or not to be started
// by anyone) until class registration clears it as its last step; the start sets it again.
bool movie_start_pending();
void movie_start_arm();
// Sets the flag; true for the one caller that found it cleared.
bool movie_start_claim();

// What the start-up did, kept for tests: whether the movie start was still pending right after
// class registration, and whether the movie start started the Java bridge.
struct StartupRecord {
    bool movie_pending_after_registration = false;
    bool movie_start_started_java = false;
};
StartupRecord &startup_record();

}  // namespace pxm
