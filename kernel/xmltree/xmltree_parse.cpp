// Reading XML text into a document with expat. The parser hands over every name and text in
// UTF-8 whatever the encoding the text declares, so nothing is converted again here.
#include <expat.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "rux_post.h"
#include "rux_symbol.h"
#include "kernel/objects/critical.h"
#include "xmltree.h"

namespace rux {

namespace {

// Deeper nesting is refused: freeing, writing and printing a tree walk it recursively.
constexpr long kMaxDepth = 4096;
constexpr size_t kMaxLineText = 255;

// Consecutive pieces of character data are gathered and handed over in one piece before
// anything else happens, so that a long text is not rebuilt for every piece.
struct ParseState {
    t_xmltree_document *doc;
    XML_Parser parser;
    bool too_deep;
    std::string pending;

    void flush() {
        if (pending.empty()) return;
        xmltree_document_xmlparse_characterdata(doc, pending.data(), static_cast<int>(pending.size()));
        pending.clear();
    }
};

t_xmltree_document *doc_of(void *user) {
    auto *st = static_cast<ParseState *>(user);
    st->flush();
    return st->doc;
}

bool is_native(t_symbol *s) {
    static const char *const names[] = {"utf-8", "utf-16", "iso-8859-1", "us-ascii"};
    for (const char *n : names)
        if (s == gensym(n)) return true;
    return false;
}

// Expat's handlers, each handing its work to the exported callbacks with the document.
void on_start(void *user, const XML_Char *name, const XML_Char **atts) {
    auto *st = static_cast<ParseState *>(user);
    st->flush();
    if (st->doc->depth >= kMaxDepth) {
        st->too_deep = true;
        XML_StopParser(st->parser, XML_FALSE);
        return;
    }
    xmltree_document_xmlparse_element_start(st->doc, name, atts);
}
void on_end(void *user, const XML_Char *name) { xmltree_document_xmlparse_element_end(doc_of(user), name); }
void on_chars(void *user, const XML_Char *s, int len) {
    if (len > 0) static_cast<ParseState *>(user)->pending.append(s, static_cast<size_t>(len));
}
void on_comment(void *user, const XML_Char *data) { xmltree_document_xmlparse_comment(doc_of(user), data); }
void on_cdata_start(void *user) { xmltree_document_xmlparse_cdata_start(doc_of(user)); }
void on_cdata_end(void *user) { xmltree_document_xmlparse_cdata_end(doc_of(user)); }
void on_default(void *user, const XML_Char *s, int len) {
    xmltree_document_xmlparse_default(static_cast<ParseState *>(user)->doc, s, len);
}
void on_doctype_start(void *user, const XML_Char *name, const XML_Char *sysid, const XML_Char *pubid, int subset) {
    xmltree_document_xmlparse_doctype_start(doc_of(user), name, sysid, pubid, subset);
}
void on_doctype_end(void *user) { xmltree_document_xmlparse_doctype_end(doc_of(user)); }

void on_pi(void *user, const XML_Char *target, const XML_Char *data) {
    xmltree_document_createprocessinginstruction(doc_of(user), gensym(target ? target : ""), gensym(data ? data : ""));
}

// The declaration's encoding, compared as written: only the native names in lower case keep it.
void on_xmldecl(void *user, const XML_Char *, const XML_Char *encoding, int) {
    t_xmltree_document *doc = doc_of(user);
    t_symbol *e = encoding ? gensym(encoding) : nullptr;
    if (e && is_native(e)) {
        doc->native = 1;
        doc->encoding = e;
    } else {
        doc->native = 0;
        doc->encoding = xml_syms().utf8;
    }
}

void post_error(XML_Parser p, const char *text, long length, const char *pathname, bool too_deep) {
    const long offset = std::clamp<long>(static_cast<long>(XML_GetCurrentByteIndex(p)), 0, length);
    const char *message = too_deep ? "elements nested too deeply" : XML_ErrorString(XML_GetErrorCode(p));
    if (pathname)
        error("xmltree_document: error reading file %s at byte offset %ld / %s", pathname, offset, message);
    else
        error("xmltree_document: error reading buffer at byte offset %ld / %s", offset, message);
    const long line = 1 + std::count(text, text + offset, '\n');
    size_t end = static_cast<size_t>(offset);
    while (end < static_cast<size_t>(length) && text[end] != '\n' && text[end] != 0 &&
           end - static_cast<size_t>(offset) < kMaxLineText)
        ++end;
    error("line (%ld): %s", line, std::string(text + offset, end - static_cast<size_t>(offset)).c_str());
}

}  // namespace

t_rux_err xmltree_document_parse(t_xmltree_document *x, const char *text, long length, const char *pathname) {
    if (!x || (!text && length > 0)) return RUX_ERR_GENERIC;
    x->current = &x->node;
    x->depth = 0;
    XML_Parser p = XML_ParserCreate(nullptr);
    if (!p) {
        error("xmltree_document: could not allocate memory for parser");
        return RUX_ERR_OUT_OF_MEMORY;
    }
    ParseState state{x, p, false, std::string()};
    XML_SetUserData(p, &state);
    XML_SetElementHandler(p, on_start, on_end);
    XML_SetCharacterDataHandler(p, on_chars);
    XML_SetCommentHandler(p, on_comment);
    XML_SetCdataSectionHandler(p, on_cdata_start, on_cdata_end);
    XML_SetProcessingInstructionHandler(p, on_pi);
    XML_SetXmlDeclHandler(p, on_xmldecl);
    XML_SetDefaultHandlerExpand(p, on_default);
    XML_SetDoctypeDeclHandler(p, on_doctype_start, on_doctype_end);

    t_rux_err result = RUX_ERR_NONE;
    const int len = static_cast<int>(std::min<long>(std::max(length, 0L), INT32_MAX));
    if (XML_Parse(p, text ? text : "", len, XML_TRUE) != XML_STATUS_OK) {
        post_error(p, text ? text : "", len, pathname, state.too_deep);
        result = RUX_ERR_GENERIC;
    }
    state.flush();
    XML_ParserFree(p);
    x->current = nullptr;
    x->depth = 0;
    return result;
}

t_rux_err xmltree_document_readbuffer(t_xmltree_document *x, const char *text, long length) {
    return xmltree_document_parse(x, text, length, nullptr);
}

t_rux_err xmltree_document_createprocessinginstruction(t_xmltree_document *x, t_symbol *target, t_symbol *data) {
    if (!x) return RUX_ERR_GENERIC;
    x->pi = 1;
    x->pitarget = target ? target : xml_syms().empty;
    x->pidata = data ? data : xml_syms().empty;
    return RUX_ERR_NONE;
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API void xmltree_document_xmlparse_element_start(void *d, const char *name, const char **atts) {
    auto *doc = static_cast<t_xmltree_document *>(d);
    t_xmltree_element *el = xmltree_document_createelement(doc, gensym(name ? name : ""));
    if (!el) return;
    // The element and its attribute nodes are linked in one stay in the global region, which
    // every change of links takes.
    CriticalGuard guard(nullptr);
    xmltree_node_appendchild(doc->current, &el->node);
    doc->current = &el->node;
    ++doc->depth;
    for (const char **a = atts; a && a[0] && a[1]; a += 2) {
        t_xmltree_attribute *attr = xmltree_document_createattribute(doc, gensym(a[0]));
        if (!attr) continue;
        xmltree_node_setnodevalasstring(&attr->node, a[1]);
        attr->specified = 1;
        // The parser has refused a tag that names an attribute twice.
        if (!xmltree_element_appendattribute(el, attr)) object_free(attr);
    }
}

RUX_API void xmltree_document_xmlparse_element_end(void *d, const char *) {
    auto *doc = static_cast<t_xmltree_document *>(d);
    --doc->depth;
    if (doc->current && doc->current->parent) doc->current = doc->current->parent;
}

// Character data arrives in pieces of any length; each is kept whole.
RUX_API void xmltree_document_xmlparse_characterdata(void *d, const char *s, int len) {
    auto *doc = static_cast<t_xmltree_document *>(d);
    t_xmltree_node *cur = doc->current;
    if (!cur || !s || len <= 0) return;
    // Up to the first zero byte, as the text's C string would be taken.
    const size_t n = strnlen(s, static_cast<size_t>(len));
    if (cur->nodetype == xml_syms().cdata) {
        xmltree_charnode_append(reinterpret_cast<t_xmltree_charnode *>(cur), s, n);
    } else if (cur->lastchild && cur->lastchild->nodetype == xml_syms().text) {
        xmltree_charnode_append(reinterpret_cast<t_xmltree_charnode *>(cur->lastchild), s, n);
    } else if (t_xmltree_text *t = xmltree_charnode_make(xmltree_text_class(), doc, s, n)) {
        xmltree_node_appendchild(cur, &t->node);
    }
}

RUX_API void xmltree_document_xmlparse_comment(void *d, const char *data) {
    auto *doc = static_cast<t_xmltree_document *>(d);
    if (t_xmltree_comment *c = xmltree_document_createcomment(doc, data ? data : ""))
        xmltree_node_appendchild(doc->current, &c->node);
}

RUX_API void xmltree_document_xmlparse_cdata_start(void *d) {
    auto *doc = static_cast<t_xmltree_document *>(d);
    t_xmltree_cdata *c = xmltree_document_createcdatasection(doc, nullptr);
    if (!c) return;
    xmltree_node_appendchild(doc->current, &c->node);
    doc->current = &c->node;
    ++doc->depth;
}

RUX_API void xmltree_document_xmlparse_cdata_end(void *d) { xmltree_document_xmlparse_element_end(d, nullptr); }

}  // extern "C"
