// The shader cache: one table of entries by program cache key.
#include "matrix/gl/shader/pxm_gl_shader_cache.h"

#include <cstdlib>
#include <cstring>

#include "matrix/gl/shader/pxm_gl_shader_param_alloc.h"
#include "pxm_object.h"
#include "rux_hashtab.h"

namespace pxm::gl {

namespace {

t_hashtab *g_table = nullptr;
t_class *g_entry_class = nullptr;

// A NUL-terminated copy of the text (its length + 1 bytes), or null. Compiled text is a plain
// block, as the program record frees it; it comes through the seam of failing allocations.
char *copy_text(const char *text, int32_t *size) {
    const size_t n = std::strlen(text) + 1;
    auto *copy = static_cast<char *>(param_alloc(n));
    if (!copy) return nullptr;
    std::memcpy(copy, text, n);
    *size = static_cast<int32_t>(n);
    return copy;
}

void free_compiled(t_pxm_gl_shader_program *p) {
    std::free(p->compiled);
    p->compiled = nullptr;
    p->compiledsize = 0;
}

}  // namespace

void pxm_gl_shader_cache_init() {
    if (g_table) return;
    g_entry_class = pxm_class_new("pxm_gl_shader_cache_entry", reinterpret_cast<t_method>(pxm_gl_shader_cache_entry_new),
                                  reinterpret_cast<t_method>(pxm_gl_shader_cache_entry_free),
                                  sizeof(t_pxm_gl_shader_cache_entry), A_CANT, 0);
    g_table = hashtab_new(0);
    // Nobody listens to the table: stores and removals need not be announced.
    if (g_table) hashtab_flags(g_table, ITEM_FLAG_SILENT);
}

t_pxm_gl_shader_cache_entry *pxm_gl_shader_cache_entry_new(t_pxm_gl_shader_program *p) {
    if (!g_entry_class) return nullptr;
    auto *e = static_cast<t_pxm_gl_shader_cache_entry *>(pxm_object_alloc(g_entry_class));
    if (!e) return nullptr;
    e->key = e->file = nullptr;
    e->text = nullptr;
    e->size = 0;
    e->date = 0;
    if (!p) return e;
    if (p->compiled && p->compiledsize > 0) {
        e->text = copy_text(p->compiled, &e->size);
        if (!e->text) {
            pxm_object_free(e);
            return nullptr;
        }
    }
    e->key = p->key;
    e->file = p->file;
    e->date = p->moddate;
    return e;
}

void pxm_gl_shader_cache_entry_free(t_pxm_gl_shader_cache_entry *e) {
    if (!e) return;
    std::free(e->text);
    e->text = nullptr;
    e->size = 0;
}

t_pxm_result pxm_gl_shader_cache_lookup(t_pxm_gl_shader_program *p) {
    if (!g_table || !p || !p->key) return PXM_ERR_GENERIC;
    t_object *found = nullptr;
    if (hashtab_lookup(g_table, p->key, &found) != 0 || !found) return PXM_ERR_GENERIC;
    auto *e = reinterpret_cast<t_pxm_gl_shader_cache_entry *>(found);
    if (p->moddate > e->date) {
        hashtab_delete(g_table, p->key);
        return PXM_ERR_GENERIC;
    }
    // The copy is made before the program's own text goes: without memory the program keeps it.
    int32_t size = 0;
    char *copy = nullptr;
    if (e->text && !(copy = copy_text(e->text, &size))) return PXM_ERR_INVALID_PTR;
    free_compiled(p);
    p->compiled = copy;
    p->compiledsize = size;
    p->moddate = e->date;
    return PXM_ERR_NONE;
}

t_pxm_result pxm_gl_shader_cache_store(t_pxm_gl_shader_program *p) {
    if (!p) return PXM_ERR_INVALID_PTR;
    if (pxm_gl_shader_cache_lookup(p) == PXM_ERR_NONE) return PXM_ERR_NONE;
    if (!p->compiled || p->compiledsize <= 0 || !p->key || !g_table) return PXM_ERR_GENERIC;
    t_pxm_gl_shader_cache_entry *e = pxm_gl_shader_cache_entry_new(p);
    if (!e) return PXM_ERR_INVALID_PTR;
    hashtab_store(g_table, p->key, &e->ob);
    return PXM_ERR_NONE;
}

void pxm_gl_shader_flush_cache() {
    if (g_table) hashtab_clear(g_table);
}

long pxm_gl_shader_cache_size() { return g_table ? hashtab_getsize(g_table) : 0; }

}  // namespace pxm::gl
