// Documents: making their nodes, the header's encoding, and reading and writing files.
#include <cstdio>
#include <cstring>
#include <string>

#include "rux_charset.h"
#include "rux_locatefile.h"
#include "rux_notify.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysfile.h"
#include "rux_sysmem.h"
#include "kernel/text/charset.h"
#include "xmltree.h"
#include "system/files/fileread.h"
#include "system/paths/toolfile_save.h"

namespace rux {

namespace {

bool is_native(t_symbol *s) {
    static const char *const names[] = {"utf-8", "utf-16", "iso-8859-1", "us-ascii"};
    for (const char *n : names)
        if (s == gensym(n)) return true;
    return false;
}

t_symbol *first_symbol(t_symbol *s, long ac, t_atom *av) {
    if (ac > 0 && av && av[0].a_type == A_SYM && av[0].a_w.w_sym && av[0].a_w.w_sym->name[0]) return av[0].a_w.w_sym;
    (void)s;
    return nullptr;
}

// Writes the bytes to a new file beside the destination and renames it over the destination,
// so that a failure leaves no half-written file. 0 or an error.
short write_whole(short path, const char *name, const std::string &bytes) {
    SafeSave save;
    if (save.open(name, path) != 0) return -1;
    t_ptr_size count = bytes.size();
    t_rux_err err = sysfile_write(save.file(), &count, bytes.data());
    if (!err && count != bytes.size()) err = -1;
    if (!err && save.commit() != 0) err = -1;
    return static_cast<short>(err);
}

}  // namespace

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API t_xmltree_element *xmltree_document_createelement(t_xmltree_document *x, t_symbol *name) {
    t_xmltree_element *el = xmltree_element_new();
    if (!el) return nullptr;
    el->node.name = name ? name : xml_syms().empty;
    el->node.ownerdocument = x ? &x->node : nullptr;
    return el;
}

RUX_API t_xmltree_attribute *xmltree_document_createattribute(t_xmltree_document *x, t_symbol *name) {
    t_xmltree_attribute *a = xmltree_attribute_new();
    if (!a) return nullptr;
    a->node.name = name ? name : xml_syms().empty;
    a->node.ownerdocument = x ? &x->node : nullptr;
    return a;
}

RUX_API t_xmltree_text *xmltree_document_createtextnode(t_xmltree_document *x, const char *text) {
    return xmltree_charnode_make(xmltree_text_class(), x, text, text ? std::strlen(text) : 0);
}

RUX_API t_xmltree_comment *xmltree_document_createcomment(t_xmltree_document *x, const char *text) {
    return xmltree_charnode_make(xmltree_comment_class(), x, text, text ? std::strlen(text) : 0);
}

RUX_API t_xmltree_cdata *xmltree_document_createcdatasection(t_xmltree_document *x, const char *text) {
    return xmltree_charnode_make(xmltree_cdata_class(), x, text, text ? std::strlen(text) : 0);
}

RUX_API t_symbol *xmltree_document_createheader(t_xmltree_document *x, t_symbol *encoding) {
    if (!x) return nullptr;
    if (encoding && is_native(encoding)) {
        x->native = 1;
        x->encoding = encoding;
    } else {
        x->native = 0;
        x->encoding = xml_syms().utf8;
    }
    return x->encoding;
}

RUX_API t_rux_err xmltree_document_read(t_xmltree_document *x, t_symbol *s, long ac, t_atom *av) {
    if (!x) return RUX_ERR_GENERIC;
    // Without a name the open dialog would ask; this build has none, which reads as a cancel.
    t_symbol *given = first_symbol(s, ac, av);
    if (!given) return RUX_ERR_GENERIC;
    char name[MAX_PATH_CHARS];
    std::snprintf(name, sizeof name, "%s", given->name);
    short path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(name, &path, &type, nullptr, 0) != 0) {
        error("xmltree_document: %s: can't find file", given->name);
        return RUX_ERR_GENERIC;
    }
    t_sysfile *f = file_openforreading(name, path, kDocumentFile);
    if (!f) {
        error("xmltree_document: %s: can't open file", given->name);
        return RUX_ERR_GENERIC;
    }
    x->filename = gensym(name);
    x->path = path;
    xmltree_node_removeallchildren(&x->node);
    t_handle text = sysmem_newhandle(0);
    if (!text) {
        sysfile_close(f);
        error("xmltree_document: could not allocate buffer for reading file");
        return RUX_ERR_OUT_OF_MEMORY;
    }
    // The bytes as they are: the parser decodes them and normalises line ends itself, and a
    // conversion of line ends on the raw bytes would break every 0x0D byte of UTF-16 text.
    t_rux_err err = sysfile_readtextfile(f, text, 0, SYSFILE_TEXT_NOCONVERT);
    sysfile_close(f);
    if (err) {
        sysmem_freehandle(text);
        error("xmltree_document: could not allocate buffer for reading file");
        return RUX_ERR_GENERIC;
    }
    char full[MAX_PATH_CHARS];
    if (path_topathname(path, name, full) != 0) std::snprintf(full, sizeof full, "%s", name);
    const long length = static_cast<long>(sysmem_handlesize(text));
    t_rux_err result = xmltree_document_parse(x, *text, length, full);
    sysmem_freehandle(text);
    return result;
}

RUX_API t_rux_err xmltree_document_write(t_xmltree_document *x, t_symbol *s, long ac, t_atom *av) {
    if (!x) return RUX_ERR_GENERIC;
    // Without a name the save dialog would ask; this build has none, which reads as a cancel.
    t_symbol *given = first_symbol(s, ac, av);
    if (!given) return RUX_ERR_NONE;
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    if (path_frompotentialpathname(given->name, &path, name) != 0 || !name[0]) {
        path = path_getdefault();
        std::snprintf(name, sizeof name, "%s", given->name);
    }
    std::string text = xmltree_document_text(x);
    if (x->encoding && x->encoding != xml_syms().utf8) {
        char *converted = nullptr;
        long convertedlen = 0;
        // The terminator goes through the converter too, so the output ends with its own.
        const long terminator = rux::charset_terminatorwidth(x->encoding);
        if (charset_convert(xml_syms().utf8, text.c_str(), static_cast<long>(text.size()) + 1, x->encoding,
                            &converted, &convertedlen) == RUX_ERR_NONE &&
            converted) {
            text.assign(converted, static_cast<size_t>(convertedlen >= terminator ? convertedlen - terminator : 0));
            sysmem_freeptr(converted);
        } else {
            error("xmltree_document_write: could not convert to %s", x->encoding->name);
        }
    }
    if (write_whole(path, name, text) != 0) {
        error("xmltree_document_write: could not open file %s", given->name);
        return RUX_ERR_NONE;
    }
    x->filename = gensym(name);
    x->path = path;
    return RUX_ERR_NONE;
}

}  // extern "C"
