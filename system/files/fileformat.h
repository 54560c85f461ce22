// The file-format registry: registrations of suffixes for types, content sniffers, and the
// helpers that find, strip and match suffixes.
#pragma once

#include <vector>

#include "rux_fileformat.h"

// One registration. Registrations are never removed.
struct t_fileformat {
    t_symbol *suffix;       // with the leading dot, as registered
    t_fourcc type;
    int32_t nosub;          // 1: fileformat_stripsuffix keeps the suffix unless forced
    t_symbol *description;  // the empty symbol when none
    int16_t ambiguous;      // 1 when another registration has the same suffix
};

// One content test. Sniffers are never removed.
struct t_fileformat_sniffer {
    t_fourcc type;
    int32_t bytes;  // how many leading bytes the test needs
    t_fileformat_sniffproc test;
    void *data;
};

extern "C" {
// Start-up: the built-in formats and sniffers (once).
void fileformat_init(void);
void fileformat_define(t_symbol *description, t_symbol *suffix, t_symbol *type, long nosub, t_symbol *kind);
long fileformat_stripsuffix_extended(char *name, const t_fourcc *types, long numtypes, long force);
// Fills buffer (256 bytes) with the name's suffix registered for one of the types, or "".
void fileformat_matchsuffix(const char *name, char *buffer, const t_fourcc *types, long numtypes);
// 1 when a type was decided (possibly 0), else 0. A sniff may open the file.
long fileformat_gettype(t_fourcc *type, const char *name, short path, const t_fourcc *types, long numtypes, short sniff);
t_fourcc fileformat_typeforsuffix(t_symbol *suffix);
long fileformat_typeforname(const char *name, t_fourcc *type);
long fileformat_istextsuffix(const char *name);
void typecode_fromstring(t_symbol *text, t_fourcc *code);
void filekind_addformat(t_symbol *type, t_symbol *suffix, t_symbol *kind);
}

namespace rux {

// The registrations and the sniffers in registration order (a snapshot; records stay valid).
std::vector<t_fileformat *> fileformat_registrations();
std::vector<t_fileformat_sniffer *> fileformat_sniffers();
// Takes out the sniffer of the type when it has this test (tests: the registry never forgets one
// otherwise, so no snapshot may be in use).
void fileformat_removesniffer(t_fourcc type, t_fileformat_sniffproc test);
// The suffixes registered for a type, in registry order; without those registered with
// nosub when `skip_nosub`.
std::vector<t_fileformat *> fileformat_fortype(t_fourcc type, bool skip_nosub);
// True when the name ends in a suffix registered for one of the types.
bool fileformat_hasregisteredsuffix(const char *name, const t_fourcc *types, long numtypes);
// The four characters of a code as text (for symbols and messages).
void fourcc_totext(t_fourcc code, char text[5]);

// Control-object messages: "fileformat", "formats", "definekind", "dumpkinds".
void fileformat_msg_fileformat(long argc, t_atom *argv);
void fileformat_msg_formats();
void filekind_msg_definekind(long argc, t_atom *argv);
void filekind_msg_dumpkinds();

}  // namespace rux
