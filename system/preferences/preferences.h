// The preferences module's internals: the preferences folder, the safe replacement of files in
// it, the definition of the built-in preferences, and the start-up and quit steps.
#pragma once

#include <string>

#include "rux_fileformat.h"
#include "rux_types.h"
#include "rux_dictionary.h"

namespace rux {

// The preferences folder: the application-data folder ($XDG_CONFIG_HOME, else ~/.config), then
// "Orvane", then `name` (or "Rux 5 Preferences" when it is empty) followed by " Files". The
// maker folder is made whatever `create` says; the last folder only with `create`. 0 with the
// folder's path id, or -1.
short preferences_getpath(const char *name, bool create, short *path);
// The user's application-data folder ($XDG_CONFIG_HOME, else ~/.config), "" without a home.
std::string preferences_appdatafolder();
// The maker folder "Orvane" in it, made (mode 0700) when missing: its full name, or "" (with
// the platform's error number in *err when it could not be made, 0 when there is no home).
std::string preferences_makerfolder(int *err);
// The full name of that folder without making anything ("" when there is no home folder).
std::string preferences_foldername(const char *name);
// Makes the folder as preferences_getpath does, before the path table exists: its full name,
// or "" when it cannot be made.
std::string preferences_makefolder(const char *name, bool create);
// Set when another running instance holds the preferences folder: files are then not written
// into it (preferences_replacefile answers 0 and writes nothing).
void preferences_setheldelsewhere(bool on);
bool preferences_heldelsewhere();

// Replaces the file `name` of folder `path` with `text`: written whole into a new file beside
// it, then renamed over it, so a failure leaves the old file as it was. 0, or the platform's
// error number.
int preferences_replacefile(short path, const char *name, const std::string &text);

// Flags of object_readattributesfile: only attributes marked "save" are set, and only from
// values of their kind; a file that exists but cannot be read is kept as "name.bak", told.
constexpr long ATTRFILE_SAVEDONLY = 1;
constexpr long ATTRFILE_KEEPUNREADABLE = 2;
// Reads a JSON file of attribute values into the object: each entry of the dictionary under
// `key` sets the attribute of its name (a missing attribute gets a placeholder, an instance
// attribute of type atom marked "instanceattr"). 0 with the file's dictionary and its entry
// (both kept by the caller), or -1 with nothing kept.
long object_readattributesfile(short path, const char *filename, t_object *x, t_symbol *key,
                               t_dictionary **file, t_dictionary **entry, long flags = 0);
// Writes the object's attributes as {key: {name: value}} into the file: with flags bit 0 every
// attribute, else those with "save"; with bit 1 those that differ from the class prototype. 0,
// or the error (posted as "error %d writing %s: " and the error's text).
long object_writeattributesfile(long flags, const char *filename, t_symbol *key, t_object *x, short path);

// Start-up and quit: the preferences file "ruxpreferences.ruxpref".
void preferences_readfile();
void preferences_writefile();

// The control object (the thing of "rux"), or null before it exists.
t_object *rux_control();

// Adds the built-in preferences and the inspector's messages to the control object's class.
void preferences_definebuiltins(t_class *c);
// Sets the built-in font, resolution and encoding preferences to their defaults.
void preferences_setdefaults();
// True while preferences_setdefaults runs.
bool preferences_settingdefaults();

// The option variables of the built-in preferences that no other module owns yet.
struct PreferenceOptions {
    char overdrive = 0;
    char allwindowsactive = 0;
    char autofixwidth = 1;
    char segpatchcords = 0;
    char assistance = 1;
    char layoutbubbles = 1;
    char ruxatstartup = 1;
    char filebrowseratstartup = 0;
    char floatdisplaycorrection = 1;
    char helpinlockedpatchers = 0;
    char autocompletion = 1;
    char autoboxedit_patching = 0;
    char autoboxedit_presentation = 0;
    char selecttextonclick_patching = 0;
    char selecttextonclick_presentation = 0;
    char probeenable = 0;
    char gridsnapdefault = 0;
    char gridshowdefault = 0;
    char politeautocompletion = 0;
    char savewatchpoints = 0;
    char disableschedstop = 0;
    char fixwidthonfontchange = 1;
    char quitonlastwindowclosed = 1;
    char enablerefresh = 1;
};
PreferenceOptions &preference_options();

// The option "savedialogshowsfilelocation", read by the save dialog.
extern char g_savedialogshowsfilelocation;

}  // namespace rux
