// The runtime's result numbers as the library's result codes, and the console text of a code.
#pragma once

#include <string>

#include "pxm_object.h"

namespace pxm {

// 0 stays 0; -4 'OMEM', -3 'DUPL', -2 'INVP', every other value 'EROR'.
t_pxm_result map_result(t_rux_err err);

// The message posted for a code, the class name standing for "%s"; empty for 0 and 'SPRS'.
std::string result_message(t_pxm_result code, const char *classname);

// The pointer-sized word that carries a result (method answers, the selector slot of a
// deferred call) and back.
inline void *result_word(t_pxm_result r) { return reinterpret_cast<void *>(static_cast<intptr_t>(r)); }
inline t_pxm_result word_result(const void *w) {
    return static_cast<t_pxm_result>(reinterpret_cast<intptr_t>(w));
}

}  // namespace pxm
