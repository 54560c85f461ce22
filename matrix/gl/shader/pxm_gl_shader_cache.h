// The process-wide cache of compiled program text: programs of the same description file (by
// full path) and the same name share one compilation while it is not older than their source.
// Entries are made by the cache alone; their class is never registered by name.
#ifndef PXM_GL_SHADER_CACHE_H
#define PXM_GL_SHADER_CACHE_H

#include <cstdint>

#include "matrix/gl/shader/pxm_gl_shader_internal.h"

struct t_pxm_gl_shader_cache_entry {
    t_object ob;
    t_symbol *key;   // the program's cache key
    t_symbol *file;  // the program's source file
    char *text;      // NUL-terminated copy of the compiled text, or null
    int32_t size;    // bytes of text including the NUL
    uint32_t date;   // the program's source date when the entry was made
};

namespace pxm::gl {

// Makes the table and the entry class (once).
void pxm_gl_shader_cache_init();

// A new entry holding a copy of the program's compiled text, key, file and date; null when
// memory runs out.
t_pxm_gl_shader_cache_entry *pxm_gl_shader_cache_entry_new(t_pxm_gl_shader_program *p);
void pxm_gl_shader_cache_entry_free(t_pxm_gl_shader_cache_entry *e);

// 0 with the program's compiled text replaced by a copy of a fresh entry's; 'EROR' without one
// (a stale entry is dropped); 'INVP' when memory runs out.
t_pxm_result pxm_gl_shader_cache_lookup(t_pxm_gl_shader_program *p);
// 0 when the program's text is cached now or was taken from the cache; 'EROR' when the program
// has no compiled text.
t_pxm_result pxm_gl_shader_cache_store(t_pxm_gl_shader_program *p);
// "flush_cache": frees every entry.
void pxm_gl_shader_flush_cache();
// Entries held now.
long pxm_gl_shader_cache_size();

}  // namespace pxm::gl

#endif
