// The data of text, comment and CDATA nodes: each edit makes the new data in a block of its own
// and frees the old one. Offsets and counts outside the data are clamped into it.
#include <algorithm>
#include <cstring>

#include "pxm_memory.h"
#include "matrix/core/xml/pxm_xml_internal.h"

namespace pxm {

namespace {

long length_of(const char *text) { return text ? static_cast<long>(std::strlen(text)) : 0; }

// Replaces the data by: the first `keep` bytes, then `len` bytes of text, then the old data from
// `resume` to its end.
void splice(t_pxm_xml_charnode *x, long keep, const char *text, long len, long resume) {
    const long old = x->data ? x->length : 0;
    const long tail = old - resume;
    const long total = keep + len + tail;
    auto *block = static_cast<char *>(pxm_getbytes(total + 1));
    if (!block) return;
    if (keep) std::memcpy(block, x->data, static_cast<size_t>(keep));
    if (len) std::memcpy(block + keep, text, static_cast<size_t>(len));
    if (tail) std::memcpy(block + keep + len, x->data + resume, static_cast<size_t>(tail));
    block[total] = 0;
    if (x->data) pxm_freebytes(x->data, static_cast<long>(x->length) + 1);
    x->data = block;
    x->length = static_cast<int32_t>(total);
}

long clamp_offset(const t_pxm_xml_charnode *x, long offset) {
    return std::clamp(offset, 0L, x->data ? static_cast<long>(x->length) : 0L);
}

}  // namespace

void xml_charnode_append(t_pxm_xml_charnode *x, const char *text, size_t len) {
    const long at = x->data ? x->length : 0;
    splice(x, at, text, static_cast<long>(len), at);
}

t_pxm_xml_charnode *xml_charnode_make(t_class *c, t_pxm_xml_document *owner, const char *text, size_t len) {
    t_pxm_xml_charnode *x = nullptr;
    if (c == xml_class(xml_syms().text)) x = pxm_xml_text_new();
    else if (c == xml_class(xml_syms().comment)) x = pxm_xml_comment_new();
    else if (c == xml_class(xml_syms().cdata)) x = pxm_xml_cdata_new();
    if (!x) return nullptr;
    x->node.ownerdocument = owner ? &owner->node : nullptr;
    if (text && len) xml_charnode_append(x, text, len);
    return x;
}

}  // namespace pxm

using namespace pxm;

extern "C" {

PXM_API t_pxm_result pxm_xml_charnode_appenddata(t_pxm_xml_charnode *x, const char *text) {
    if (!x) return PXM_ERR_GENERIC;
    xml_charnode_append(x, text, static_cast<size_t>(length_of(text)));
    return PXM_ERR_NONE;
}

PXM_API t_pxm_result pxm_xml_charnode_insertdata(t_pxm_xml_charnode *x, long offset, const char *text) {
    if (!x) return PXM_ERR_GENERIC;
    offset = clamp_offset(x, offset);
    splice(x, offset, text, length_of(text), offset);
    return PXM_ERR_NONE;
}

PXM_API t_pxm_result pxm_xml_charnode_deletedata(t_pxm_xml_charnode *x, long offset, long count) {
    if (!x) return PXM_ERR_GENERIC;
    const long length = x->data ? x->length : 0;
    offset = clamp_offset(x, offset);
    // The length left: at least the kept head, at most the whole (a negative count deletes
    // nothing).
    const long left = std::clamp(length - count, offset, length);
    splice(x, offset, nullptr, 0, offset + (length - left));
    return PXM_ERR_NONE;
}

PXM_API t_pxm_result pxm_xml_charnode_replacedata(t_pxm_xml_charnode *x, long offset, long count, const char *text) {
    if (!x) return PXM_ERR_GENERIC;
    pxm_xml_charnode_deletedata(x, offset, count);
    return pxm_xml_charnode_insertdata(x, offset, text);
}

PXM_API char *pxm_xml_charnode_substringdata(t_pxm_xml_charnode *x, long offset, long count) {
    if (!x || !x->data || x->length <= 0) return nullptr;
    offset = std::clamp(offset, 0L, static_cast<long>(x->length) - 1);
    count = std::clamp(count, 0L, static_cast<long>(x->length) - offset);
    auto *out = static_cast<char *>(pxm_getbytes(count + 1));
    if (!out) return nullptr;
    std::memcpy(out, x->data + offset, static_cast<size_t>(count));
    out[count] = 0;
    return out;
}

}  // extern "C"
