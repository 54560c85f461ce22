// Loading a text preference file: the application shell's loader, as the text preferences use it.
#pragma once

extern "C" {
// Evaluates the messages of the file `name` of folder `path`, the folder being the default path
// during the load. Only files of the types 'ruxb' and 'TEXT' are loaded; others do nothing.
// Answers the object the load made, which a settings file never makes (null).
void *textpreferences_loadfile(short path, const char *name);
}
