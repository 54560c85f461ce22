// Internals of message-stack tracing: the process-wide switches, the stacks' push and pop, the
// break into the debugger, and the classes.
#pragma once

#include <atomic>
#include <cstdint>

#include "rux_msgstack.h"

namespace rux {

// The process-wide switches. The sends read `msgstack_enabled` once per send with a relaxed
// load; the others are read only while tracing.
extern std::atomic<char> msgstack_enabled __attribute__((visibility("hidden")));  // tracing is on
extern std::atomic<char> msgstack_abandon;       // the current event is being abandoned
extern std::atomic<char> msgstack_hold;          // the debugger holds execution
extern std::atomic<char> msgstack_step;          // every call through a connection breaks
extern std::atomic<char> msgstack_endpending;    // switch tracing off when the event ends
extern std::atomic<int32_t> msgstack_timing;     // above 1: timing trees are collected
extern std::atomic<char> msgstack_quitwatch;     // a break sets a 2,000 ms quit deadline
extern std::atomic<char> msgstack_quitrequested; // the application was asked to quit while held

inline bool msgstack_on() { return msgstack_enabled.load(std::memory_order_relaxed) != 0; }
inline bool msgstack_flag(const std::atomic<char> &f) { return f.load(std::memory_order_relaxed) != 0; }

// Registers the three classes and binds "__MSG_STACK_CURRENT__" (start-up).
void msg_stack_initclasses();

// The calling thread's stack when it has one (never makes one).
t_msg_stack *msg_stack_find();
// Pushes a node with a copy of up to 256 atoms; pops and frees the top node.
t_msg_stack_node *msg_stack_push(t_msg_stack *x, t_symbol *s, long ac, const t_atom *av);
void msg_stack_pop(t_msg_stack *x);
// Tells the stack's clients "modified" when it has any.
void msg_stack_modified(t_msg_stack *x);

// Stops in the debugger at the stack's top node: shows the debugger, highlights the patch cord
// and runs the application's event loop until the user continues.
void msg_stack_break(t_msg_stack *x);

// The main-thread idle's part: after a break with the quit watch on, sends "quit" to the
// application once the deadline has passed while execution is still held.
void msg_stack_idlecheck();
// When that check has something to do (monotonic ms), or 0 when it has not.
double msg_stack_deadline();

// Milliseconds since the program's time origin (the timing nodes' clock).
double msg_stack_now();

// Timing nodes made so far, against the process limit of 100,000.
long msg_stack_stats_count();

}  // namespace rux
