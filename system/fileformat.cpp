// The file-format registry: suffixes registered for four-character file types.
#include "system/fileformat.h"

#include <strings.h>

#include <cstring>

namespace {

// Answers what type a file name's suffix stands for, and cuts a registered suffix off a name, by
// scanning one constant table from the top without regard to case. Nothing changes the table at
// run time, so the order of its rows settles which type a suffix shared by several rows gets.
struct Registration {
    const char *suffix;
    t_fourcc type;
    bool nosub;  // the suffix stays on the name when it is stripped
};

// The built-in registrations, in registration order.
const Registration kBuiltin[] = {
    {".txt", FOURCC('T', 'E', 'X', 'T'), false},     {".vqe", FOURCC('i', 'L', 'a', 'F'), false},
    {".exe", FOURCC('A', 'P', 'P', 'L'), false},     {".pat", FOURCC('r', 'u', 'x', 'b'), false},
    {".vqb", FOURCC('r', 'u', 'x', 'b'), false},     {".pat", FOURCC('T', 'E', 'X', 'T'), false},
    {".vqf", FOURCC('v', 'q', '@', 'c'), false},     {".help", FOURCC('r', 'u', 'x', 'b'), true},
    {".help", FOURCC('T', 'E', 'X', 'T'), true},     {".ruxpat", FOURCC('J', 'S', 'O', 'N'), false},
    {".ruxhelp", FOURCC('J', 'S', 'O', 'N'), true},
};

bool in_list(t_fourcc type, const t_fourcc *types, long numtypes) {
    for (long i = 0; i < numtypes; ++i)
        if (types[i] == type) return true;
    return false;
}

}  // namespace

extern "C" RUX_API long fileformat_stripsuffix(char *name, t_fourcc *types, long numtypes) {
    if (!name || !types) return 0;
    size_t len = std::strlen(name);
    for (long t = 0; t < numtypes; ++t)
        for (const Registration &r : kBuiltin) {
            size_t slen = std::strlen(r.suffix);
            // The length test is strict, so a name that is nothing but a suffix stays whole:
            // ".pat" is left alone, while "a.PAT" asked for 'TEXT' has length 5, is cut at index 1
            // and answers 4.
            if (r.type == types[t] && !r.nosub && len > slen && strcasecmp(name + len - slen, r.suffix) == 0) {
                name[len - slen] = 0;
                return static_cast<long>(slen);
            }
        }
    return 0;
}

extern "C" long fileformat_gettype(t_fourcc *type, const char *name, short, const t_fourcc *types, long numtypes,
                                   short) {
    if (!type) return 0;
    *type = 0;
    if (!name) return 0;
    const char *dot = std::strrchr(name, '.');
    if (!dot) return 0;
    const Registration *first = nullptr;
    // The scan goes on past the first match because a later row may carry a type of the caller's
    // list: "x.pat" gives 'ruxb' without a list but 'TEXT' when only 'TEXT' is listed.
    for (const Registration &r : kBuiltin) {
        if (strcasecmp(dot, r.suffix) != 0) continue;
        if (!first) first = &r;
        // An ambiguous suffix answers the registration whose type was asked for.
        if (types && in_list(r.type, types, numtypes)) {
            *type = r.type;
            return 1;
        }
    }
    // A suffix whose types are all outside the list still answers its first row's type.
    if (!first) return 0;
    *type = first->type;
    return 1;
}
