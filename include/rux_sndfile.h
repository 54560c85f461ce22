/* Sound-file headers: reading the header of an AIFF, AIFF-C, WAVE or ".snd" file into an info
 * record, and writing a matching header in front of sample data that the caller then writes.
 * Every field is read and written in the byte order of its format (AIFF and ".snd" big-endian,
 * WAVE little-endian) whatever the machine's. */
#ifndef RUX_SNDFILE_H
#define RUX_SNDFILE_H

#include "rux_types.h"
#include "rux_fileformat.h"
#include "rux_sysfile.h"

RUX_BEGIN_DECLS

/* What sndfile_info found. The instrument and marker blocks are copies of the AIFF "INST" and
 * "MARK" chunks (chunk header included) made with sysmem_newptr: the caller frees them with
 * sysmem_freeptr. Their size fields, the instrument's gain and sustain-loop fields and the marker
 * count, ids and positions are in machine order; everything else is as in the file. */
typedef struct t_sndfile_info {
    int32_t sr;           /* sample rate, samples per second */
    uint32_t datasize;    /* bytes of sample data */
    int32_t samplesize;   /* bytes per sample */
    t_fourcc filetype;    /* the type used to read the file */
    t_fourcc format;      /* 'NONE', 'UNSN', 'FL32', 'FL64', 'ALAW', 'ULAW', '????' or an unsupported compression */
    int32_t reserved;
    char name[128];
    int32_t bigendian;    /* 1 when the samples are big-endian */
    int32_t channels;
    uint32_t frames;      /* datasize / framesize */
    char *instrument;     /* the AIFF "INST" chunk, or null */
    char *markers;        /* the AIFF "MARK" chunk, or null */
    int32_t framesize;    /* samplesize * channels */
    uint32_t dataoffset;  /* where the sample data starts in the file */
} t_sndfile_info;

/* Reads the header of the file `name` in folder `path`. With type 0 the type comes from the
 * name's suffix. Types read: '.WAV' and 'WAVE', 'AIFF' and 'AIFC', 'NxTS' and 'ULAW' (".snd").
 * 0 when the header gives a sample size and a channel count, else non-zero (the open error
 * when the file cannot be opened). */
RUX_API short sndfile_info(const char *name, short path, t_fourcc type, t_sndfile_info *info);

/* Writes a header at the file's current position: format 'AIFF' (AIFF for the sample format
 * 'NONE', else AIFF-C), 'WAVE' or 'ULAW' (".snd"). 0 when written; -1 for another format; the
 * file layer's error when the header could not be written. */
RUX_API short sndfile_writeheader(t_sysfile **file, t_fourcc format, uint32_t datasize, long channels,
                                  long samplesize, long sr, t_fourcc sampleformat);

RUX_END_DECLS

#endif
