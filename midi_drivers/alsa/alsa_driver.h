/* The platform MIDI driver over the ALSA sequencer, loaded under the name "midi_mme". */
#ifndef MIDI_ALSA_DRIVER_H
#define MIDI_ALSA_DRIVER_H

#ifdef __cplusplus
extern "C" {
#endif

/* The body of the driver's "main": defines the driver class "midi_mme". */
void midi_alsa_main(void *module);

#ifdef __cplusplus
}
#endif

#endif
