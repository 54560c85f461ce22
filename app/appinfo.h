// What the application shell knows of the running program: its file, its name and the name of
// a standalone application's own collective.
#pragma once

extern "C" {
// The executable's full name (UTF-8), made once and cached; null when the platform gives none.
const char *main_get_appfilename(void);
// The application's name ("Rux").
const char *main_get_appname(void);
// Writes the name of a standalone application's own collective: the executable's file name
// without its application suffix, followed by the collective suffix.
void collective_getappname(char *buffer);
}
