// The movie framework's start and quit: the once-only start at the first idle tick after the
// library's class registration (or at the first library object asked for before it), the
// library's quit task, and the version probe that the first movie object runs.
#pragma once

namespace pxm {

// The start: initialises the framework's client layer; without it posts why and from then on
// no library object is made; with it enters the movie services, registers the movie component
// class, builds the codec tables and interns the utility symbols. The codec symbols are
// interned in both cases. Installs the quit task and, the framework being up and the "java"
// setting on, starts the Java bridge.
void qt_startup();
// True when the start found no framework: pxm_object_new then makes nothing.
bool qt_failed();
// True while the framework is up (started and not yet taken down at quit).
bool qt_framework_up();

// What the version probe found.
struct QtVersion {
    bool checked = false;
    bool v60 = false;  // 6.0 or later
    bool v64 = false;  // 6.4 or later: the newer client layer's entry points are looked for
    bool v65 = false;  // 6.5 or later
    bool v7 = false;   // 7.0 or later and every optional entry point bound
    bool library = false;  // the newer client layer is there
    void *entries[8] = {};
};
QtVersion &qt_version();
// The probe (run by the first movie object) and the binding it runs from 6.4 on.
void pxm_qt_movie_checkversion();
void pxm_qt_movie_bindextensions();

}  // namespace pxm

extern "C" {
// The library's quit task: takes the framework down when it is up.
void pxm_qt_quittask(void *);
}
