// Reading XML files into documents with expat. The parser hands over every name and text in
// UTF-8 whatever the encoding the file declares, and the tree keeps UTF-8, so parsed text is
// kept as it comes. The parse is guarded: nesting deeper than 4096 elements ends it, no external
// entity or document type definition is loaded, expat's limits on entity amplification stay on,
// and files of 2 GiB or more are refused.
#include <expat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "pxm_memory.h"
#include "matrix/core/xml/pxm_xml_internal.h"
#include "rux_dialog.h"
#include "rux_locatefile.h"
#include "rux_path.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"

namespace pxm {

namespace {

constexpr int32_t kMaxDepth = 4096;
constexpr size_t kMaxLineText = 255;
constexpr t_ptr_size kMaxFileBytes = static_cast<t_ptr_size>(INT32_MAX);

// Consecutive pieces of character data are gathered and handed over in one piece before
// anything else happens, so that a long text is not rebuilt for every piece.
struct ParseState {
    t_pxm_xml_document *doc;
    XML_Parser parser;
    bool too_deep = false;
    std::string pending;

    void flush() {
        if (pending.empty()) return;
        t_pxm_xml_node *current = doc->current;
        const XmlSyms &s = xml_syms();
        if (!current) {
            pending.clear();
            return;
        }
        if (current->nodetype == s.cdata) {
            xml_charnode_append(reinterpret_cast<t_pxm_xml_charnode *>(current), pending.data(), pending.size());
        } else if (current->lastchild && current->lastchild->nodetype == s.text) {
            xml_charnode_append(reinterpret_cast<t_pxm_xml_charnode *>(current->lastchild), pending.data(),
                                pending.size());
        } else if (t_pxm_xml_charnode *t = xml_charnode_make(xml_class(s.text), doc, pending.data(), pending.size())) {
            pxm_xml_node_appendchild(current, &t->node);
        }
        pending.clear();
    }
};

t_pxm_xml_document *doc_of(void *user) {
    auto *st = static_cast<ParseState *>(user);
    st->flush();
    return st->doc;
}

void on_start(void *user, const XML_Char *name, const XML_Char **atts) {
    auto *st = static_cast<ParseState *>(user);
    st->flush();
    if (st->doc->depth >= kMaxDepth) {
        st->too_deep = true;
        XML_StopParser(st->parser, XML_FALSE);
        return;
    }
    pxm_xml_document_xmlparse_element_start(st->doc, name, atts);
}

void on_end(void *user, const XML_Char *name) { pxm_xml_document_xmlparse_element_end(doc_of(user), name); }

void on_chars(void *user, const XML_Char *s, int len) {
    if (len > 0) static_cast<ParseState *>(user)->pending.append(s, static_cast<size_t>(len));
}

void on_comment(void *user, const XML_Char *data) {
    t_pxm_xml_document *doc = doc_of(user);
    if (!doc->current) return;
    if (t_pxm_xml_comment *c = pxm_xml_document_createcomment(doc, data))
        pxm_xml_node_appendchild(doc->current, &c->node);
}

void on_cdata_start(void *user) {
    t_pxm_xml_document *doc = doc_of(user);
    if (!doc->current) return;
    t_pxm_xml_cdata *c = pxm_xml_cdata_new();
    if (!c) return;
    c->node.ownerdocument = &doc->node;
    pxm_xml_node_appendchild(doc->current, &c->node);
    doc->current = &c->node;
    ++doc->depth;
}

void on_cdata_end(void *user) { pxm_xml_document_xmlparse_element_end(doc_of(user), nullptr); }

// References to entities of the document's own type declaration arrive here and are dropped,
// as are processing instructions and everything else that has no handler of its own.
void on_default(void *user, const XML_Char *, int) { static_cast<ParseState *>(user)->flush(); }

void on_doctype_start(void *user, const XML_Char *, const XML_Char *, const XML_Char *, int) { doc_of(user); }
void on_doctype_end(void *user) { doc_of(user); }

void on_xmldecl(void *user, const XML_Char *, const XML_Char *encoding, int) {
    t_pxm_xml_document *doc = doc_of(user);
    pxm_xml_document_setencoding(doc, encoding ? gensym(encoding) : nullptr);
}

void post_error(t_pxm_xml_document *doc, XML_Parser p, const char *text, long length, bool too_deep) {
    const long offset = std::clamp<long>(static_cast<long>(XML_GetCurrentByteIndex(p)), 0, length);
    const char *message = too_deep ? "elements nested too deeply" : XML_ErrorString(XML_GetErrorCode(p));
    pxm_object_error(doc, "pxm_xml_document: error reading file at byte offset %ld / %s", offset,
                     message ? message : "");
    const long line = 1 + static_cast<long>(std::count(text, text + offset, '\n'));
    long end = offset;
    while (end < length && text[end] != 0 && text[end] != '\r' && text[end] != '\n' &&
           static_cast<size_t>(end - offset) < kMaxLineText)
        ++end;
    pxm_object_error(doc, "line (%ld): %s", line, std::string(text + offset, static_cast<size_t>(end - offset)).c_str());
}

t_pxm_result parse(t_pxm_xml_document *x, const char *text, long length) {
    x->current = &x->node;
    x->depth = 0;
    XML_Parser p = XML_ParserCreate(nullptr);
    if (!p) {
        pxm_object_error(x, "pxm_xml_document: could not allocate memory for parser");
        return PXM_ERR_GENERIC;
    }
    ParseState state{x, p, false, std::string()};
    XML_SetUserData(p, &state);
    XML_SetXmlDeclHandler(p, on_xmldecl);
    XML_SetElementHandler(p, on_start, on_end);
    XML_SetDefaultHandler(p, on_default);
    XML_SetCharacterDataHandler(p, on_chars);
    XML_SetCommentHandler(p, on_comment);
    XML_SetDoctypeDeclHandler(p, on_doctype_start, on_doctype_end);
    XML_SetCdataSectionHandler(p, on_cdata_start, on_cdata_end);

    t_pxm_result result = PXM_ERR_NONE;
    if (XML_Parse(p, text, static_cast<int>(length), XML_TRUE) != XML_STATUS_OK) {
        post_error(x, p, text, length, state.too_deep);
        result = PXM_ERR_GENERIC;
    }
    state.flush();
    XML_ParserFree(p);
    x->current = nullptr;
    x->depth = 0;
    return result;
}

// The whole file; false (posted) when it is too large or cannot be read.
bool read_whole(t_pxm_xml_document *x, t_sysfile *f, std::string &text) {
    t_ptr_size size = 0;
    if (sysfile_geteof(f, &size) != 0) return false;
    if (size >= kMaxFileBytes) {
        pxm_object_error(x, "pxm_xml_document: file %s is too large to read", x->filename->name);
        return false;
    }
    try {
        text.resize(size);
    } catch (const std::bad_alloc &) {
        pxm_object_error(x, "pxm_xml_document: could not allocate buffer for reading file");
        return false;
    }
    t_ptr_size count = size;
    if (size && (sysfile_read(f, &count, text.data()) != 0 || count != size)) return false;
    return true;
}

}  // namespace

}  // namespace pxm

using namespace pxm;

extern "C" {

PXM_API t_pxm_result pxm_xml_document_read(t_pxm_xml_document *x, t_symbol *, long ac, t_atom *av) {
    if (!x) return PXM_ERR_GENERIC;
    char name[MAX_PATH_CHARS] = "<none>";
    short path = 0;
    t_fourcc type = 0;
    if (ac > 0 && av && av[0].a_type == A_SYM && av[0].a_w.w_sym) {
        std::snprintf(name, sizeof name, "%s", av[0].a_w.w_sym->name);
        if (locatefile_extended(name, &path, &type, nullptr, 0) != 0) return PXM_ERR_GENERIC;
    } else if (open_dialog(name, &path, &type, nullptr, 0) != 0) {
        return PXM_ERR_GENERIC;
    }
    t_sysfile *f = nullptr;
    if (path_openkindsysfile(name, path, &f, PATH_KIND_DOCUMENT) != 0 || !f) return PXM_ERR_GENERIC;
    x->filename = gensym(name);
    x->path = path;
    pxm_xml_node_removeallchildren(&x->node);
    std::string text;
    const bool whole = read_whole(x, f, text);
    sysfile_close(f);
    if (!whole) return PXM_ERR_GENERIC;
    return parse(x, text.data(), static_cast<long>(text.size()));
}

PXM_API char *pxm_xml_document_convertparsed(t_pxm_xml_document *, const char *text, char **result) {
    char *copy = nullptr;
    if (text) {
        const size_t n = std::strlen(text) + 1;
        copy = sysmem_newptr(n);
        if (copy) std::memcpy(copy, text, n);
    }
    if (result) *result = copy;
    return copy;
}

PXM_API void pxm_xml_document_xmlparse_element_start(void *d, const char *name, const char **atts) {
    auto *doc = static_cast<t_pxm_xml_document *>(d);
    if (!doc || !doc->current) return;
    t_pxm_xml_element *el = pxm_xml_document_createelement(doc, gensym(name ? name : ""));
    if (!el) return;
    pxm_xml_node_appendchild(doc->current, &el->node);
    doc->current = &el->node;
    ++doc->depth;
    for (const char **a = atts; a && a[0] && a[1]; a += 2) {
        t_pxm_xml_attribute *attr = pxm_xml_document_createattribute(doc, gensym(a[0]));
        if (!attr) continue;
        // Values stay text until they are read as atoms.
        pxm_xml_node_setnodevalasstring(&attr->node, a[1]);
        attr->specified = 1;
        // The parser has refused a tag that names an attribute twice.
        if (!xml_element_appendattribute(el, attr)) object_free(attr);
    }
}

PXM_API void pxm_xml_document_xmlparse_element_end(void *d, const char *) {
    auto *doc = static_cast<t_pxm_xml_document *>(d);
    if (!doc) return;
    if (doc->current && doc->current != &doc->node) doc->current = doc->current->parentnode;
    --doc->depth;
}

}  // extern "C"
