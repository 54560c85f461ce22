// Directory-change notification: folders watched through inotify, with one thread that waits
// for changes and reports each to a callback.
#pragma once

#include <string>

namespace plat {

// Called on the watcher thread with the watch id of a folder that changed, or -1 when the
// kernel dropped notifications (every watched folder may have changed).
using t_folderchange = void (*)(int watch);

// Starts the watcher thread once; later calls answer true at once. False with `err` set when
// the notification instance or the thread cannot be made.
bool folderwatch_start(t_folderchange callback, int &err);
// While held (the program's start-up holds it until its first document has loaded), the
// instance is made without its thread: nothing needs changes reported before the main loop
// runs, and the changes made meanwhile wait in the instance's queue, to be reported as soon as
// the release starts the thread.
void folderwatch_hold(bool hold);
// Whether the watcher thread runs.
bool folderwatch_running();
// Stops the thread and ends the instance and every watch (tests that need a fresh instance).
void folderwatch_stop_fortests();
// Watches a folder (not its subfolders) for changes of names, attributes, sizes and contents;
// the watch id, or -1 with `err` set. Watching one folder twice answers the same id.
int folderwatch_add(const std::string &folder, int &err);
// Ends a watch; 0 or the platform's error.
int folderwatch_remove(int watch);

}  // namespace plat
