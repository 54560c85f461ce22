/* The loopback MIDI driver: what is sent to one of its output ports arrives, as whole
 * messages, at its input port of the same name. */
#ifndef MIDI_LOOPBACK_DRIVER_H
#define MIDI_LOOPBACK_DRIVER_H

#ifdef __cplusplus
extern "C" {
#endif

/* The body of the driver's "main": defines the driver class "midi_loopback". */
void midi_loopback_main(void *module);

#ifdef __cplusplus
}
#endif

#endif
