// The text form of an XML tree: what "write" puts in a file and what "print" posts.
#include <cstring>
#include <string>

#include "rux_post.h"
#include "rux_sysmem.h"
#include "xmltree.h"

namespace rux {

namespace {

// Turns a node tree into indented XML text for writing and into posted lines for printing, and
// converts between plain characters and XML entities. xmltree_document_text collects its output in
// one string: header lines first, then write_node for the top-level nodes, which recurses through
// firstchild and nextsibling and escapes texts and attribute values. Printing walks the tree in
// the same way with print_node, but leaves values unescaped and cuts them to kPrintValueBytes.
// Both take attribute values from xmltree_value_text.
constexpr size_t kPrintValueBytes = 1024;

bool is_space(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// Each line of the text, its leading white space skipped, escaped and indented; a text of white
// space only writes nothing.
void write_text(std::string &out, const char *data, size_t len, const std::string &indent) {
    size_t i = 0;
    // Blank lines vanish, because line breaks count as leading white space of the next line: "a",
    // two line breaks and an indented "b" come out as two lines, each with the new indent. Spaces
    // at the end of a line stay. A zero byte ends the text even before len.
    for (;;) {
        while (i < len && is_space(data[i])) ++i;
        if (i >= len || data[i] == 0) return;
        size_t end = i;
        while (end < len && data[end] != 0 && data[end] != '\n' && data[end] != '\r') ++end;
        out += indent;
        xmltree_escape(out, data + i, end - i);
        out += '\n';
        if (end >= len || data[end] == 0) return;
        // Stays on the line break itself, which the skip at the top passes over, so a carriage
        // return and line feed count as one break.
        i = end;
    }
}

void write_node(std::string &out, t_xmltree_node *x, int depth) {
    const XmlSyms &s = xml_syms();
    const std::string indent(static_cast<size_t>(depth), '\t');
    // Nodes of these three types are read as t_xmltree_charnode, so the cast must stay inside this
    // branch. Null data counts as an empty text.
    if (x->nodetype == s.text || x->nodetype == s.cdata || x->nodetype == s.comment) {
        auto *c = reinterpret_cast<t_xmltree_charnode *>(x);
        const char *data = c->data ? c->data : "";
        const size_t len = c->data ? static_cast<size_t>(c->length) : 0;
        if (x->nodetype == s.text) {
            write_text(out, data, len, indent);
        } else if (x->nodetype == s.cdata) {
            // CDATA and comments are copied unescaped, since XML does not expand entities inside
            // them and escaping would change their content.
            out += indent + "<![CDATA[";
            out.append(data, len);
            out += "]]>\n";
        } else {
            out += indent + "<!--";
            out.append(data, len);
            out += "-->\n";
        }
        return;
    }
    // The start tag grows with its attributes, however long their values are.
    out += indent + "<" + x->name->name;
    for (long i = 0; x->attributes && i < linklist_getsize(x->attributes); ++i) {
        auto *a = static_cast<t_xmltree_node *>(linklist_getindex(x->attributes, i));
        if (!a) continue;
        out += std::string(" ") + a->name->name + "=\"";
        const std::string value = xmltree_value_text(a);
        xmltree_escape(out, value.data(), value.size());
        out += '"';
    }
    if (!x->firstchild) {
        out += " />\n";
        return;
    }
    out += ">\n";
    for (t_xmltree_node *c = x->firstchild; c; c = c->nextsibling) write_node(out, c, depth + 1);
    out += indent + "</" + x->name->name + ">\n";
}

// Makes no distinction by nodetype: a node is posted as a tag with its attributes, and character
// data is not shown. A node with children takes one line for its start tag and one for its end
// tag, with the children between them.
void print_node(t_xmltree_node *x, int depth) {
    const std::string indent(static_cast<size_t>(depth) * 4, ' ');
    std::string line = indent + "<" + x->name->name;
    for (long i = 0; x->attributes && i < linklist_getsize(x->attributes); ++i) {
        auto *a = static_cast<t_xmltree_node *>(linklist_getindex(x->attributes, i));
        if (!a) continue;
        std::string value = xmltree_value_text(a);
        if (value.size() > kPrintValueBytes) value.resize(kPrintValueBytes);
        line += std::string(" ") + a->name->name + "=\"" + value + "\"";
    }
    if (!x->firstchild) {
        // The line is passed as an argument and not as the format, so a percent sign in a name or
        // value is posted as it stands.
        post("%s", (line + " />").c_str());
        return;
    }
    post("%s", (line + ">").c_str());
    for (t_xmltree_node *c = x->firstchild; c; c = c->nextsibling) print_node(c, depth + 1);
    post("%s", (indent + "</" + x->name->name + ">").c_str());
}

}  // namespace

// Appends to out and keeps what it holds. The input is read once, so the ampersand of an entity
// just added is not escaped again: a<b becomes a&lt;b.
void xmltree_escape(std::string &out, const char *text, size_t len) {
    for (size_t i = 0; i < len; ++i) {
        switch (text[i]) {
        case '"': out += "&quot;"; break;
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += text[i]; break;
        }
    }
}

// Null means that there is no new text, because nothing needed replacing or the allocation failed,
// and *length is then untouched. Otherwise the block passes to the caller, and *length leaves out
// the terminator.
char *xmltree_unescape(const char *text, long *length) {
    if (!text) return nullptr;
    static const struct {
        const char *entity;
        char c;
    } entities[] = {{"&quot;", '"'}, {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}};
    std::string out;
    bool replaced = false;
    // What has been replaced is not scanned again, so &amp;lt; gives &lt; and not a bare <.
    for (const char *p = text; *p;) {
        bool hit = false;
        for (const auto &e : entities) {
            const size_t n = std::strlen(e.entity);
            if (std::strncmp(p, e.entity, n) == 0) {
                out += e.c;
                p += n;
                hit = replaced = true;
                break;
            }
        }
        if (!hit) out += *p++;
    }
    if (!replaced) return nullptr;
    char *block = sysmem_newptr(out.size() + 1);
    if (!block) return nullptr;
    std::memcpy(block, out.c_str(), out.size() + 1);
    if (length) *length = static_cast<long>(out.size());
    return block;
}

// The document's own node gets no tag; its children are written at depth 0.
std::string xmltree_document_text(t_xmltree_document *x) {
    std::string out;
    if (x->native) out += std::string("<?xml version=\"1.0\" encoding=\"") + x->encoding->name + "\" standalone=\"yes\"?>\n\n";
    if (x->pi) out += std::string("<?") + x->pitarget->name + " " + x->pidata->name + "?>\n\n";
    for (t_xmltree_node *c = x->node.firstchild; c; c = c->nextsibling) write_node(out, c, 0);
    return out;
}

}  // namespace rux

extern "C" RUX_API t_rux_err xmltree_document_print(t_xmltree_document *x) {
    if (!x) return RUX_ERR_GENERIC;
    for (t_xmltree_node *c = x->node.firstchild; c; c = c->nextsibling) rux::print_node(c, 0);
    return RUX_ERR_NONE;
}
