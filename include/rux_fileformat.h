/* File types: four-character codes, the name suffixes registered for them, and the content
 * sniffers that recognise a file by its first bytes. Suffixes compare without regard to case. */
#ifndef RUX_FILEFORMAT_H
#define RUX_FILEFORMAT_H

#include "rux_types.h"

RUX_BEGIN_DECLS

/* A four-character code, first character most significant. */
typedef uint32_t t_fourcc;
#define FOURCC(a, b, c, d) \
    (((uint32_t)(unsigned char)(a) << 24) | ((uint32_t)(unsigned char)(b) << 16) | \
     ((uint32_t)(unsigned char)(c) << 8) | (uint32_t)(unsigned char)(d))

struct t_sysfile;

/* A content test: called with the open file, the leading bytes, 0, the number of bytes
 * available (at most the byte count the sniffer asked for), the file's size and the sniffer's
 * match data; non-zero when the content has the sniffer's type. */
typedef long (*t_fileformat_sniffproc)(struct t_sysfile *file, const unsigned char *bytes, long zero, long available,
                                       long filesize, void *data);

/* The most leading bytes a sniffer may ask for. */
#define FILEFORMAT_SNIFF_MAXBYTES 256

/* Copies the name's suffix (from its last '.' to the end) into buffer, or "" without one. */
RUX_API void fileformat_suffix(const char *name, char *buffer);
/* Removes from the name (in place) a suffix registered for one of the types, unless the
 * suffix was registered to stay on names; answers the number of characters removed. */
RUX_API long fileformat_stripsuffix(char *name, t_fourcc *types, long numtypes);
/* Adds a content test for a type; a type keeps the first test installed for it. bytes is at
 * most FILEFORMAT_SNIFF_MAXBYTES. */
RUX_API void fileformat_installsniffer(t_fourcc type, t_fileformat_sniffproc test, long bytes, void *data);
/* Recognises the file by its content among the types (any type when numtypes is 0); 1 with
 * *type set when a test recognised it, else 0 with *type untouched. */
RUX_API long fileformat_sniff(const char *name, short path, t_fourcc *type, t_fourcc *types, long numtypes);

RUX_END_DECLS

#endif
