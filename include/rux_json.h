/* JSON text to dictionaries and back: the reader ("jsonreader") builds dictionaries, atom
 * arrays and atoms while it parses; the writer ("jsonwriter") writes a dictionary as indented
 * text with CR LF line ends. dictionary_read and dictionary_write do the same for files. Both
 * classes are also reached by name with object_method. */
#ifndef RUX_JSON_H
#define RUX_JSON_H

#include "rux_types.h"
#include "rux_sysmem.h"
#include "rux_dictionary.h"

RUX_BEGIN_DECLS

typedef struct t_jsonreader t_jsonreader;
typedef struct t_jsonwriter t_jsonwriter;

/* Room that jsonreader_errorstring needs in the caller's buffer. */
#define JSONREADER_ERRORSTRING_SIZE 1024

/* A new reader or writer; free with object_free. */
RUX_API t_jsonreader *jsonreader_new(void);
RUX_API t_jsonwriter *jsonwriter_new(void);

/* Parses `length` bytes (parsestring: up to the terminating zero). 0 on success, with the
 * top-level value in *out: an object atom holding a dictionary or an atom array, which the
 * caller owns; a text with nothing in it gives 0 and leaves *out alone. -1 for a syntax error
 * or a text that ends before its value is complete (see jsonreader_errorstring). */
RUX_API t_rux_err jsonreader_parsestring(t_jsonreader *x, const char *text, t_atom *out);
RUX_API t_rux_err jsonreader_parse(t_jsonreader *x, const char *text, long length, t_atom *out);
/* The last parse's error ("error: none" after success) described with its line, column and the
 * text before it; `text` is the text that was parsed, `buffer` holds
 * JSONREADER_ERRORSTRING_SIZE bytes. Answers 0. */
RUX_API t_rux_err jsonreader_errorstring(t_jsonreader *x, const char *text, char *buffer);

/* Appends a dictionary's text, or one atom's text, to the writer's output. */
RUX_API t_rux_err jsonwriter_writedictionary(t_jsonwriter *x, t_dictionary *d);
RUX_API t_rux_err jsonwriter_writeatom(t_jsonwriter *x, const t_atom *a);

/* Files: a dictionary from a JSON file (*d null when the file holds an array), and a
 * dictionary to a file, saved through a temporary file so a failed save keeps the old file. */
RUX_API t_rux_err dictionary_read(const char *filename, short path, t_dictionary **d);
RUX_API t_rux_err dictionary_write(t_dictionary *d, const char *filename, short path);

RUX_END_DECLS

#endif
