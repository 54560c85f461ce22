// The file-format registry: suffixes registered for four-character file types.
#include "system/fileformat.h"

#include <strings.h>

#include <cstring>

namespace {

struct Registration {
    const char *suffix;
    t_fourcc type;
};

// The built-in registrations this build knows.
const Registration kBuiltin[] = {
    {".vqe", FOURCC('i', 'L', 'a', 'F')},
};

}  // namespace

extern "C" RUX_API long fileformat_stripsuffix(char *name, t_fourcc *types, long numtypes) {
    if (!name || !types) return 0;
    size_t len = std::strlen(name);
    for (long t = 0; t < numtypes; ++t)
        for (const Registration &r : kBuiltin) {
            size_t slen = std::strlen(r.suffix);
            if (r.type == types[t] && len > slen && strcasecmp(name + len - slen, r.suffix) == 0) {
                name[len - slen] = 0;
                return static_cast<long>(slen);
            }
        }
    return 0;
}
