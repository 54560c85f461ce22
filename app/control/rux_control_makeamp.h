// The device file of a patcher, as the control object's "makeamp" writes it.
#pragma once

#include <cstdint>
#include <string>

#include "rux_fileformat.h"
#include "rux_types.h"

namespace rux {

constexpr t_fourcc kAmpAudio = FOURCC('a', 'a', 'a', 'a');
constexpr t_fourcc kAmpMidi = FOURCC('m', 'm', 'm', 'm');
constexpr t_fourcc kAmpInstrument = FOURCC('i', 'i', 'i', 'i');
constexpr size_t kAmpHeaderBytes = 20;
// The largest patcher file taken (1 GiB): its length must fit the header's 32 bits with room.
constexpr uint64_t kMostAmpSource = uint64_t(1) << 30;

// The device file's name: the source's suffix (from the last full stop of its file name)
// replaced by ".amp", or ".amp" appended.
std::string makeamp_outputname(const std::string &name);
// Writes the device file of kind `kind` for the patcher file (a full name) beside it, through a
// temporary file renamed over the target. 0, with the target's name in `written`; else the
// platform's error, posted: a source that is its own output, over 1 GiB or unreadable, or a
// target that cannot be written.
int makeamp_write(const std::string &source, t_fourcc kind, std::string *written);

}  // namespace rux
