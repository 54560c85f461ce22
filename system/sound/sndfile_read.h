// The three header readers of sndfile_info. Each fills what its header gives (sample rate, data
// size and offset, sample size, channels, sample format, byte order, AIFF blocks) and answers
// false when the file is plainly not of its format (wrong magic or form type).
#pragma once

#include "rux_sndfile.h"
#include "sndfile_bytes.h"

namespace rux::snd {

bool read_wave(HeaderReader &r, t_sndfile_info *info);
bool read_aiff(HeaderReader &r, t_sndfile_info *info);
bool read_snd(HeaderReader &r, t_sndfile_info *info);

}  // namespace rux::snd
