// Whether the program is quitting: long work that nobody waits for (walks over folder trees,
// starts put off until the main loop runs) asks this between its steps and stops.
#pragma once

namespace plat {

// True while a quit signal waits unread (signalpipe_pending), and from the moment the program
// takes up a quit (a quit signal read, a quit request past its questions) until that quit is
// refused. Unlike a waiting signal, a quit taken up does not stop objects from being made: the
// text being typed into a box still becomes the box.
bool quit_underway();
void quit_setunderway(bool on);

}  // namespace plat
