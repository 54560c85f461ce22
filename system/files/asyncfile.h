// The asynchronous file worker's ring of requests, shared by the exported calls.
#pragma once

#include "rux_asyncfile.h"

namespace rux {

// Requests that may wait in the ring at once.
constexpr long kAsyncfileSlots = 4096;

// Starts the worker once (the first call); later calls do nothing.
void asyncfile_start();
// Queues a request; with ASYNCFILE_FLAG_WAIT in its flags, returns once the worker is done with
// it. -1 when refused: no request, the ring full, quitting (except the quit request itself), or
// a waiting request while there is no worker to perform it. With `wait_for_room` a full ring
// makes the caller wait for room instead (closing and quitting must not be lost).
t_rux_err asyncfile_enqueue(t_asyncfile_params *params, bool wait_for_room = false);
// Whether a worker thread is running.
bool asyncfile_running();

// The quit task: performs what is queued, ends the worker and refuses every later request.
void asyncfile_quit(void *);
// Lets a process that has quit the worker start it again (for tests).
void asyncfile_reset();

}  // namespace rux
