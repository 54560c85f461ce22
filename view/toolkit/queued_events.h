// Display events that wait unread in the display library's queue. The toolkit reads the display's
// events when its connection shows data. A call that waits for the server's answer (a property,
// the focus, the pointer) or looks for one kind of event reads everything that came before into
// the library's queue, off the connection: those events then waited until something else arrived
// from the server. A key went unanswered, and a dialog that had just opened stayed unpainted and
// deaf until the mouse moved. Here, whenever a call left events queued, the toolkit is asked to
// read the queue on the next turn of its loop.
#pragma once

namespace rux::toolkit {

// Once the toolkit has its display; again after it was shut down and started, for the new
// connection. Nothing runs while the program rests: only calls to the display are followed.
void queuedevents_start();
// How many times the toolkit was asked to read queued events (tests).
unsigned long queuedevents_reads();

}  // namespace rux::toolkit
