// A file written in the place of another: the new contents go to a temporary file beside the
// target, which then takes the target's place by a rename, so that a failed write leaves the
// target as it was. The runtime's writers and the movie framework's share these two steps.
// Every function that can fail answers 0 for success or the platform's error number (errno).
#pragma once

#include <string>

namespace plat {

// Makes a new file beside `target` (in its folder, under a hidden name of its own that fits the
// folder's limit on a name's length, however long the target's name is) and opens it for reading
// and writing, close-on-exec. While the target exists the file is this user's alone (mode 0600)
// until it takes the target's place; otherwise it has the permissions of any new file. Answers
// the descriptor with `temp` set to the file's full name, or -1 with `err` set.
int file_create_beside(const std::string &target, std::string &temp, int &err);

// Puts the written file `temp` in the place of `target`: it takes the permissions of the file it
// replaces, and its owner and group where this user may give them, and is renamed over it. Where
// the owner or group cannot be kept, the set-user-id and set-group-id bits are dropped and the new
// group gets no more than the old mode gave everyone else. It takes the old file's access control
// list (or has none where the old file had none, whatever its folder's default) and its other
// extended attributes, except those that describe the old contents (a program file's
// capabilities, the system's integrity measures); where one of them cannot be read or given, the
// write fails, told (file_set_tell). On a failure the target is as it was and `temp` is left to
// the caller.
int file_put_in_place(const std::string &temp, const std::string &target);

// Where file_put_in_place tells, in a line naming the file, why it did not put a file in place
// when the system's error alone would not say (an attribute that could not be kept): the
// runtime's console. Without one nothing is told.
using FileTell = void (*)(const char *line);
void file_set_tell(FileTell tell);

}  // namespace plat
