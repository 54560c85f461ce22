// Writing documents as XML text: one tab per level, LF line ends, the header only for the
// encodings a document knows as its own. Text goes out in the document's encoding, escaped where
// the markup needs it, and a file is written to a temporary file beside the target that replaces
// the target only when everything was written.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "matrix/core/pxm_charset.h"
#include "matrix/core/pxm_file_replace.h"
#include "matrix/core/objects/pxm_linklist_class.h"
#include "matrix/core/xml/pxm_xml_internal.h"
#include "rux_dialog.h"
#include "rux_notify.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"

namespace pxm {

namespace {

// A threshold, not a limit: the buffer is tested after a piece has been added, so a single long
// piece can take it well past 65536 bytes before it is written.
constexpr size_t kFlushBytes = 1 << 16;
constexpr t_fourcc kTextType = FOURCC('T', 'E', 'X', 'T');

// Compares single bytes, which is sound in UTF-8 because every byte of a multi-byte character is
// above 127. Other kinds of space, such as the no-break space, count as text.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The encoding a node's text is written in: that of its document.
t_symbol *encoding_of(t_pxm_xml_node *x) {
    // A node without an owner document stands for itself, which is right for the document node. A
    // detached node is then found not to be a document, and UTF-8 is used.
    t_pxm_xml_node *doc = x->ownerdocument ? x->ownerdocument : x;
    if (doc->nodetype != xml_syms().document) return xml_syms().utf8;
    return reinterpret_cast<t_pxm_xml_document *>(doc)->encoding;
}

// Works byte by byte, since the characters to replace are ASCII and cannot occur inside a longer
// UTF-8 character. Quotes need replacing only inside attribute values, so element text passes
// false and keeps them.
void escape_into(std::string &out, const char *text, size_t len, bool quotes) {
    for (size_t i = 0; i < len; ++i) {
        switch (text[i]) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"':
            if (quotes) {
                out += "&quot;";
                break;
            }
            [[fallthrough]];
        default: out += text[i]; break;
        }
    }
}

// Converted pieces gathered and written in large blocks. A piece that cannot be converted or
// written fails the whole.
class Writer {
public:
    explicit Writer(t_sysfile *f) : file_(f) {}

    // Converts UTF-8 text to the encoding of the owner's document and adds it to the buffer.
    // Failure sticks: after the first one every call returns false at once, so callers may ignore
    // a single result and check failed() or the final flush().
    bool piece(t_pxm_xml_node *owner, const char *text, size_t len) {
        if (failed_ || !len) return !failed_;
        t_symbol *encoding = encoding_of(owner);
        // Symbols are unique per name, so comparing pointers is enough. The converter is rebuilt
        // only when the encoding changes, not for every piece.
        if (encoding != encoding_) {
            const int32_t to = charset_codepage(encoding);
            if (!to) {
                error("pxm.charset: could not create new converter (bad or no character set supplied)");
                failed_ = true;
                return false;
            }
            transcoder_ = std::make_unique<Transcoder>(charset_codepage(xml_syms().utf8), to);
            encoding_ = encoding;
        }
        const size_t before = buffer_.size();
        if (transcoder_->convert(text, len, buffer_) != PXM_ERR_NONE) {
            failed_ = true;
            return false;
        }
        // Counts bytes after conversion, including those still waiting in the buffer, so the total
        // matches the file only once flush() has succeeded.
        written_ += buffer_.size() - before;
        if (buffer_.size() >= kFlushBytes) flush();
        return !failed_;
    }
    bool piece(t_pxm_xml_node *owner, const std::string &s) { return piece(owner, s.data(), s.size()); }

    // Must be called after the last piece, because the class does not write the remaining buffer
    // on destruction. A short write counts as a failure, and the buffer is emptied either way.
    bool flush() {
        if (failed_ || buffer_.empty()) return !failed_;
        t_ptr_size count = buffer_.size();
        if (sysfile_write(file_, &count, buffer_.data()) != 0 || count != buffer_.size()) failed_ = true;
        buffer_.clear();
        return !failed_;
    }

    size_t written() const { return written_; }
    bool failed() const { return failed_; }

private:
    t_sysfile *file_;
    std::string buffer_;
    t_symbol *encoding_ = nullptr;
    std::unique_ptr<Transcoder> transcoder_;
    size_t written_ = 0;
    bool failed_ = false;
};

// Each line of the text, its leading white space skipped, indented and escaped; white space only
// writes nothing.
void write_text(Writer &w, t_pxm_xml_charnode *x, const std::string &tabs) {
    const char *data = x->data;
    const size_t len = data ? static_cast<size_t>(x->length) : 0;
    size_t i = 0;
    std::string line;
    for (;;) {
        while (i < len && is_space(data[i])) ++i;
        if (i >= len) return;
        size_t end = i;
        while (end < len && data[end] != '\r' && data[end] != '\n') ++end;
        line = tabs;
        escape_into(line, data + i, end - i, false);
        line += '\n';
        if (!w.piece(&x->node, line)) return;
        // The next round starts on the line break itself, which the skipping loop consumes
        // together with blank lines and the next line's indentation. At one tab, the text "  a",
        // an empty line and "  b" come out as two lines, each a tab and its letter. White space at
        // the end of a line is kept.
        i = end;
    }
}

// A CDATA section that holds "]]>" is split there into two sections.
void write_cdata(Writer &w, t_pxm_xml_charnode *x, const std::string &tabs) {
    // Only the first line is indented and nothing is escaped, because in a CDATA section added
    // tabs or entities would become part of the data.
    std::string s = tabs + "<![CDATA[";
    const char *data = x->data ? x->data : "";
    for (const char *p = data; *p;) {
        const char *end = std::strstr(p, "]]>");
        if (!end) {
            s += p;
            break;
        }
        s.append(p, static_cast<size_t>(end - p));
        // The break falls between the brackets and the closing sign: "a]]>b" becomes one section
        // holding "a]]" and a second holding ">b", so neither contains the end mark and joined
        // together they give the original text.
        s += "]]]]><![CDATA[>";
        p = end + 3;
    }
    s += "]]>\n";
    w.piece(&x->node, s);
}

// Writes the start tag with its attributes as one piece. An element without children is closed
// here; for any other, the second callback in write_subtree writes the end tag.
void write_tag(Writer &w, t_pxm_xml_node *x, const std::string &tabs) {
    std::string s = tabs + "<" + x->nodename->name;
    if (t_pxm_linklist *attrs = x->attributes) {
        // The region lives until the end of this block, so it spans the whole walk over the
        // attribute list and is over before the tag is converted and written.
        GlobalRegion region;
        for (t_pxm_linklist_node *n = attrs->head; n; n = n->next) {
            auto *a = static_cast<t_pxm_xml_node *>(n->obj);
            if (!a) continue;
            s += ' ';
            s += a->nodename->name;
            s += "=\"";
            // A text value is escaped straight from the node, which saves a copy. Atoms are turned
            // into text first, and an attribute without a value is written with empty quotes.
            if (a->valuekind == kTextValue && a->valuestring) {
                escape_into(s, a->valuestring, std::strlen(a->valuestring), true);
            } else {
                const std::string value = xml_value_text(a);
                escape_into(s, value.data(), value.size(), true);
            }
            s += '"';
        }
    }
    s += x->firstchild ? ">\n" : " />\n";
    w.piece(x, s);
}

// Writes root and what is below it. The first callback writes a node's opening or its whole
// content, the second the end tag. The number of tabs is base plus the walk's depth, so base must
// not be negative.
void write_subtree(Writer &w, t_pxm_xml_node *root, long base) {
    const XmlSyms &k = xml_syms();
    std::string tabs;
    xml_walk(
        root,
        [&](t_pxm_xml_node *n, long d) {
            if (w.failed()) return false;
            tabs.assign(static_cast<size_t>(base + d), '\t');
            if (n->nodetype == k.text) {
                write_text(w, reinterpret_cast<t_pxm_xml_charnode *>(n), tabs);
                return false;
            }
            if (n->nodetype == k.cdata) {
                write_cdata(w, reinterpret_cast<t_pxm_xml_charnode *>(n), tabs);
                return false;
            }
            if (n->nodetype == k.comment) {
                auto *c = reinterpret_cast<t_pxm_xml_charnode *>(n);
                w.piece(n, tabs + "<!--" + (c->data ? c->data : "") + "-->\n");
                return false;
            }
            write_tag(w, n, tabs);
            return true;
        },
        [&](t_pxm_xml_node *n, long d) {
            // Has to test the same thing as write_tag, or tags would not pair up. Children count
            // even when they write nothing: an element that holds only blank text gets a start tag
            // and an end tag on consecutive lines.
            if (w.failed() || xml_is_charnode(n) || !n->firstchild) return;
            w.piece(n, std::string(static_cast<size_t>(base + d), '\t') + "</" + n->nodename->name + ">\n");
        });
}

// The target's folder and name from the argument, or from the save dialog; false when
// cancelled.
bool target_of(long ac, t_atom *av, short &path, char *name) {
    if (ac > 0 && av && av[0].a_type == A_SYM && av[0].a_w.w_sym && av[0].a_w.w_sym->name[0]) {
        const char *given = av[0].a_w.w_sym->name;
        // A name that cannot be resolved to a folder, as for a file that does not exist yet, is
        // taken as given and placed in the default folder.
        if (path_frompotentialpathname(given, &path, name) != 0 || !name[0]) {
            path = path_getdefault();
            std::snprintf(name, MAX_FILENAME_CHARS, "%s", given);
        }
        return true;
    }
    std::snprintf(name, MAX_FILENAME_CHARS, "untitled.xml");
    t_fourcc type = kTextType, types[1] = {kTextType};
    path = 0;
    return saveasdialog_extended(name, &path, &type, types, 1) == 0;
}

}  // namespace

}  // namespace pxm

using namespace pxm;

extern "C" {

// Saves the document to a named file, or asks for one when no name is given. Cancelling the dialog
// is not an error and leaves the document untouched.
PXM_API t_pxm_result pxm_xml_document_write(t_pxm_xml_document *x, t_symbol *, long ac, t_atom *av) {
    if (!x) return PXM_ERR_GENERIC;
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    if (!target_of(ac, av, path, name)) return PXM_ERR_NONE;
    ReplaceFile out;
    if (!out.open(name, path)) {
        pxm_object_error(x, "pxm_xml_document_write: could not open file %s", name);
        return PXM_ERR_GENERIC;
    }
    t_sysfile *f = out.file();
    x->filename = gensym(name);
    x->path = path;
    Writer w(f);
    if (x->native) {
        // The header goes through the writer like everything else, so it too is in the encoding
        // that it names.
        char header[256];
        std::snprintf(header, sizeof header, "<?xml version=\"1.0\" encoding=\"%s\" standalone=\"yes\"?>\n\n",
                      x->encoding->name);
        w.piece(&x->node, header, std::strlen(header));
    }
    // The document node has no tag of its own, so its children are written one by one at the left
    // margin.
    for (t_pxm_xml_node *c = x->node.firstchild; c && !w.failed(); c = c->nextsibling) write_subtree(w, c, 0);
    // Each step runs only if those before it succeeded: the rest of the buffer is written, the
    // file is cut at the current position, and only then does commit() replace the target.
    bool ok = w.flush();
    t_ptr_size end = 0;
    ok = ok && sysfile_getpos(f, &end) == 0 && sysfile_seteof(f, end) == 0;
    ok = ok && out.commit();
    if (!ok) {
        pxm_object_error(x, "pxm_xml_document_write: could not open file %s", name);
        return PXM_ERR_GENERIC;
    }
    return PXM_ERR_NONE;
}

// Writes one node with its subtree at the file's current position, starting at depth tabs, with a
// negative depth taken as 0. There is no header, and the file is neither cut nor closed; both are
// left to the caller.
PXM_API t_pxm_result pxm_xml_node_write(t_pxm_xml_node *x, t_sysfile *f, long depth) {
    if (!x || !f) return PXM_ERR_GENERIC;
    Writer w(f);
    write_subtree(w, x, depth < 0 ? 0 : depth);
    return w.flush() ? PXM_ERR_NONE : PXM_ERR_GENERIC;
}

// Writes text as it is, without escaping; the node only supplies the encoding. On entry *count is
// the length in UTF-8 bytes, on return the number of bytes written after conversion, or 0 on
// failure. An "é" going out as ISO-8859-1 has a count of 2 on entry and 1 on return. A count of
// zero or less succeeds without writing, even with null text.
PXM_API t_pxm_result pxm_xml_document_writetext(t_pxm_xml_node *x, t_sysfile *f, long *count, const char *text) {
    if (!x || !f || !count || (!text && *count > 0)) return PXM_ERR_GENERIC;
    Writer w(f);
    const bool ok = *count <= 0 || (w.piece(x, text, static_cast<size_t>(*count)) && w.flush());
    *count = ok ? static_cast<long>(w.written()) : 0;
    return ok ? PXM_ERR_NONE : PXM_ERR_GENERIC;
}

// Returns a new block with the escaped text, which the caller must free, or null when there is
// nothing to escape. Null also stands for null text and for a failed allocation; in all three
// cases *length is unchanged, so a caller can go on using its own text. A missing or negative
// length means the text ends at its zero byte.
PXM_API char *pxm_xml_escape(const char *text, long *length) {
    if (!text) return nullptr;
    const size_t len = length && *length >= 0 ? static_cast<size_t>(*length) : std::strlen(text);
    // Counts the bytes that escaping adds, each replacement's length less the one byte it
    // replaces. For "a<b" that is 3, so 6 bytes are reserved and a block of 7 is allocated. The
    // amounts must follow the replacements in escape_into, and a zero total is what signals that
    // no copy is needed.
    size_t extra = 0;
    for (size_t i = 0; i < len; ++i) {
        switch (text[i]) {
        case '"': extra += 5; break;
        case '&': extra += 4; break;
        case '<':
        case '>': extra += 3; break;
        default: break;
        }
    }
    if (!extra) return nullptr;
    std::string out;
    out.reserve(len + extra);
    escape_into(out, text, len, true);
    char *block = sysmem_newptr(out.size() + 1);
    if (!block) return nullptr;
    std::memcpy(block, out.data(), out.size());
    // The zero byte is extra room in the block and is not included in *length.
    block[out.size()] = 0;
    if (length) *length = static_cast<long>(out.size());
    return block;
}

}  // extern "C"
