/*
 * Joins a flag the program sets with the signal pipe's pending state; either one means quitting.
 */
#include "plat_quit.h"

#include <atomic>

#include "plat_signalpipe.h"

namespace plat {

namespace {
std::atomic<bool> g_underway{false};
}  // namespace

bool quit_underway() { return g_underway.load(std::memory_order_relaxed) || signalpipe_pending(); }

void quit_setunderway(bool on) { g_underway.store(on, std::memory_order_relaxed); }

}  // namespace plat
