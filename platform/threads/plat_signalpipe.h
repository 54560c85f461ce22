// Signals as readable events: the handler only writes the signal's number into a pipe, and the
// message thread reads it when the pipe becomes readable.
#pragma once

namespace plat {

// Installs the handler for SIGINT and SIGTERM (replacing any earlier one); answers the pipe's
// reading end (non-blocking), or -1. A second call answers the same pipe.
int signalpipe_install();
// The next signal number waiting in the pipe, or 0 when none waits.
int signalpipe_next(int fd);
// True from a signal's arrival until the pipe has been read empty: long work on the message
// thread (loading a document) asks this between its steps and stops early.
bool signalpipe_pending();

}  // namespace plat
