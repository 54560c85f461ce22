// Display events that the toolkit's own round trips take off its connection (a reply waited for
// reads whatever came before it) wait in the connection's queue, where the loop's watch of the
// connection does not see them: they were handled only when more came from the display. A window
// uncovered just then kept the picture of what had covered it; a menu of the bar closed while the
// next one opened under the held button stayed on the screen until the button was let go. Here
// every event read into the queue is noticed, and what still waits there when the loop comes
// round is handed to the toolkit's reader of the connection.
#pragma once

namespace rux::toolkit {

// Once the toolkit has its display; again after the toolkit was shut down and started.
void queuedevents_start();
// Before the toolkit lets its display go.
void queuedevents_stop();
// Takes in, now, every event the display has sent the toolkit so far: a round trip to the server,
// then the toolkit's reader on what it brought. Main thread; nothing without a display.
void queuedevents_catchup();

}  // namespace rux::toolkit
