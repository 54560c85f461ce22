// The minimised state of our top-level windows, kept from the display's events. The toolkit
// asks whether a window is minimised each time a component in it moves or changes size (to know
// whether the change shows), and asks the X server every time: one round trip per moved view,
// so moving ten thousand views waited on the server ten thousand times. Here the first question
// for a window asks the server and the answer is kept until the window manager changes the
// window's state (its property event arrives) or the window goes; the answer is what the server
// would give, since the state only changes by the property the event announces.
#pragma once

namespace rux::toolkit {

// Once the toolkit has its display: answers its minimised-state questions from the kept state.
// Again after the toolkit was shut down and started: the new connection is served too.
void windowstate_start();
// How many times the server was asked for a window's state since the start (for tests: moving
// views must not ask again).
unsigned long windowstate_server_queries();

}  // namespace rux::toolkit
