// The clipboard object: the one gateway between the patcher model and the system clipboard. The
// object keeps nothing between uses; every message reads or writes the clipboard itself. What the
// clipboard held when it was last read is kept beside it (not in the object), so that a new text
// is known as a new copy and a compressed patcher block is inflated once, not at every question.
#include "clipboard.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "rux_atom.h"
#include "rux_binbuf.h"
#include "rux_class.h"
#include "rux_clipboard.h"
#include "rux_dictionary.h"
#include "rux_json.h"
#include "rux_patchertext.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/attributes/attr_defaults.h"
#include "kernel/text/binbuf.h"
#include "clipboard_text.h"
#include "patcher/objectbox/patchertext.h"
#include "platform/display/plat_clipboard.h"

namespace rux {

namespace {

struct t_clipboard {
    t_object ob;
    void *obex;
};

t_class *g_class = nullptr;

// The clipboard's text when it was last read, a count of the texts seen, and what the text's
// compressed block unwrapped to (worked out when first asked for).
struct Held {
    std::string text;
    uint64_t serial = 0;
    bool unwrapped = false;
    t_unwrap verdict = t_unwrap::none;
    std::string json;
};

Held &held() {
    static Held *h = new Held;  // outlives every static destructor
    return *h;
}

// Notes the text just read (another text is another copy) or just written (always a new copy).
void note_text(const std::string &text, bool written = false) {
    Held &h = held();
    if (!written && h.serial != 0 && h.text == text) return;
    h.text = text;
    ++h.serial;
    h.unwrapped = false;
    h.verdict = t_unwrap::none;
    std::string().swap(h.json);
}

// What the held text's block unwraps to, inflated once per text.
const Held &unwrapped() {
    Held &h = held();
    if (!h.unwrapped) {
        h.verdict = patchertext_unwrap(h.text.data(), static_cast<long>(h.text.size()), &h.json);
        if (h.verdict != t_unwrap::whole) std::string().swap(h.json);
        h.unwrapped = true;
    }
    return h;
}

void *answer(long v) { return reinterpret_cast<void *>(static_cast<intptr_t>(v)); }

bool is_text_type(long type) {
    return type == CLIPBOARD_TEXT || type == CLIPBOARD_LEGACY || type == CLIPBOARD_PATCHER ||
           type == CLIPBOARD_ATTRIBUTES;
}

// Well-formed UTF-8 stays as it is; each ill-formed part of a sequence becomes U+FFFD.
std::string valid_utf8(const char *text) {
    static const char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    const auto *s = reinterpret_cast<const unsigned char *>(text);
    const size_t n = std::strlen(text);
    out.reserve(n);
    size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        size_t len = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) len = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        }
        size_t k = 1;
        if (len) {
            for (; k < len && i + k < n; ++k) {
                const unsigned char t = s[i + k];
                if (t < (k == 1 ? lo : 0x80) || t > (k == 1 ? hi : 0xBF)) break;
            }
        }
        if (len && k == len) out.append(text + i, len);
        else out += kReplacement;
        i += len && k > 1 ? k : 1;
    }
    return out;
}

// UTF-16 units of well-formed UTF-8: one per sequence, two for one of four bytes.
size_t utf16_units(const std::string &utf8) {
    size_t units = 0;
    for (unsigned char c : utf8) {
        if ((c & 0xC0) != 0x80) ++units;
        if (c >= 0xF0) ++units;
    }
    return units;
}

bool handle_settext(t_handle h, const std::string &text) {
    if (sysmem_resizehandle(h, text.size() + 1) != RUX_ERR_NONE) return false;
    std::memcpy(*h, text.c_str(), text.size() + 1);
    return true;
}

// The JSON text the clipboard carries, a compressed block unwrapped; false, having said why, for
// a block that is cut short, damaged, empty or too large.
bool read_json(std::string *json) {
    if (!clipboard_readtext(json)) return false;
    const Held &h = unwrapped();
    if (h.verdict == t_unwrap::none) return true;
    if (h.verdict == t_unwrap::whole) {
        *json = h.json;
        return true;
    }
    error("clipboard JSON conversion");
    const size_t limit = patchertext_inflatelimit();
    if (h.verdict == t_unwrap::toolarge)
        error("the compressed patcher text inflates to more than %ld %s", static_cast<long>(limit >= (1u << 20) ? limit >> 20 : limit >> 10),
              limit >= (1u << 20) ? "MiB" : "KiB");
    else
        error(h.verdict == t_unwrap::nodata ? "the compressed patcher text carries no data"
                                            : "the compressed patcher text is cut short or damaged");
    return false;
}

// ---- messages

void *m_getdata(t_clipboard *, t_handle h, long type) {
    if (!h) return answer(-1);
    if (is_text_type(type)) {
        std::string text;
        return answer(clipboard_readtext(&text) && handle_settext(h, text) ? 0 : -1);
    }
    if (type == CLIPBOARD_PICTURE) {
        std::vector<unsigned char> bytes;
        if (!plat::clipboard_getpicture(&bytes) || bytes.empty()) return answer(-1);
        if (sysmem_resizehandle(h, bytes.size()) != RUX_ERR_NONE) return answer(-1);
        std::memcpy(*h, bytes.data(), bytes.size());
        return answer(0);
    }
    return answer(-1);
}

// "setdata" (size, type, data): text is taken as zero-terminated UTF-8 whatever the size says;
// a picture is `size` bytes.
void *m_setdata(t_clipboard *, long size, long type, const char *data) {
    if (!data) return answer(-1);
    if (is_text_type(type)) return answer(clipboard_writetext(data) ? 0 : -1);
    if (type == CLIPBOARD_PICTURE && size > 0)
        return answer(plat::clipboard_setpicture(reinterpret_cast<const unsigned char *>(data),
                                                 static_cast<size_t>(size))
                          ? 0
                          : -1);
    return answer(-1);
}

// Bytes as the system keeps them: text as UTF-16 with its terminating zero.
void *m_getdatasize(t_clipboard *, long type) {
    if (is_text_type(type)) {
        std::string text;
        if (!clipboard_readtext(&text)) return answer(0);
        return answer(static_cast<long>((utf16_units(text) + 1) * 2));
    }
    if (type == CLIPBOARD_PICTURE) {
        std::vector<unsigned char> bytes;
        plat::clipboard_getpicture(&bytes);
        return answer(static_cast<long>(bytes.size()));
    }
    return answer(0);
}

void *m_hasdatatype(t_clipboard *, long type) {
    if (type == CLIPBOARD_PICTURE) return answer(plat::clipboard_getpicture(nullptr) ? 1 : 0);
    if (!is_text_type(type)) return answer(0);
    std::string text;
    if (!clipboard_readtext(&text)) return answer(0);
    switch (type) {
    case CLIPBOARD_LEGACY: return answer(cliptext_islegacy(text) ? 1 : 0);
    case CLIPBOARD_PATCHER: return answer(cliptext_kind(text) == CLIPTEXT_PATCHER ? 1 : 0);
    case CLIPBOARD_ATTRIBUTES: return answer(cliptext_kind(text) == CLIPTEXT_ATTRIBUTES ? 1 : 0);
    default: return answer(1);
    }
}

void *m_clear(t_clipboard *) { return answer(plat::clipboard_clear() ? 0 : -1); }

// "tobinbuf" (binbuf, flag): with *flag set, text that is not a whole patcher is made one; *flag
// then says whether the text was a whole patcher ("rux v2;").
void *m_tobinbuf(t_clipboard *, t_binbuf *b, short *flag) {
    if (!b) return answer(-1);
    std::string text;
    if (!clipboard_readtext(&text)) return answer(-1);
    const bool whole = text.find("rux v2;") != std::string::npos;
    if (flag && *flag && !whole) text = "rux v2;\r#N vpatcher 100 100 700 500;\r" + text + "#P pop;\r";
    if (flag) *flag = whole ? 1 : 0;
    char *p = &text[0];
    const bool saved = readatom_setlegacymode(true);
    const short err = binbuf_text(b, &p, static_cast<long>(text.size()));
    readatom_setlegacymode(saved);
    return answer(err);
}

void *m_frombinbuf(t_clipboard *, t_binbuf *b) {
    if (!b) return answer(-1);
    t_handle h = sysmem_newhandle(0);
    if (!h) return answer(-1);
    t_ptr_size size = 0;
    long result = -1;
    if (binbuf_totext(b, h, &size) == 0) {
        const std::string text(*h ? *h : "", *h ? size : 0);
        result = clipboard_writetext(text.c_str()) ? 0 : -1;
    }
    sysmem_freehandle(h);
    return answer(result);
}

void *m_todictionary(t_clipboard *, t_dictionary **out) {
    if (!out) return answer(-1);
    *out = nullptr;
    std::string json;
    if (!read_json(&json)) return answer(-1);
    t_jsonreader *r = jsonreader_new();
    if (!r) return answer(-1);
    t_atom parsed;
    atom_setobj(&parsed, nullptr);
    const t_rux_err err = jsonreader_parse(r, json.data(), static_cast<long>(json.size()), &parsed);
    if (err != RUX_ERR_NONE) {
        char why[JSONREADER_ERRORSTRING_SIZE];
        why[0] = 0;
        jsonreader_errorstring(r, json.c_str(), why);
        object_free(r);
        error("clipboard JSON conversion");
        error("%s", why);
        return answer(err);
    }
    object_free(r);
    t_object *o = parsed.a_type == A_OBJ ? parsed.a_w.w_obj : nullptr;
    if (!o) return answer(-1);
    if (object_classname(o) != gensym("dictionary")) {
        object_free(o);
        return answer(-1);
    }
    *out = reinterpret_cast<t_dictionary *>(o);
    return answer(0);
}

void *m_fromdictionary_compress(t_clipboard *, t_dictionary *d, long compress) {
    if (!d) return answer(-1);
    t_jsonwriter *w = jsonwriter_new();
    if (!w) return answer(-1);
    long result = -1;
    t_handle h = nullptr;
    if (jsonwriter_writedictionary(w, d) == RUX_ERR_NONE) {
        object_method(w, gensym("getoutput"), &h);
        const t_ptr_size size = h ? sysmem_handlesize(h) : 0;
        if (h && *h && size > 0) {
            // The text up to its zero, never past the handle.
            const std::string text(*h, strnlen(*h, size));
            if (!compress) {
                result = clipboard_writetext(text.c_str()) ? 0 : -1;
            } else if (t_handle packed = sysmem_newhandle(0)) {
                if (patchertext_compress(text.data(), static_cast<long>(text.size()), packed) == 0)
                    result = clipboard_writetext(*packed) ? 0 : -1;
                sysmem_freehandle(packed);
            }
        }
    }
    object_free(w);
    return answer(result);
}

void *m_fromdictionary(t_clipboard *x, t_dictionary *d) { return m_fromdictionary_compress(x, d, 0); }

void *m_getcopytext(t_clipboard *, t_handle h) {
    if (!h) return nullptr;
    std::string text;
    if (!clipboard_readtext(&text)) return nullptr;
    if (cliptext_kind(text) != CLIPTEXT_OTHER || !cliptext_islegacy(text)) return nullptr;
    std::string copy;
    if (cliptext_copytext(text, &copy)) handle_settext(h, copy);
    return nullptr;
}

void *m_objectcount(t_clipboard *) {
    std::string text;
    if (!clipboard_readtext(&text)) return answer(0);
    switch (cliptext_kind(text)) {
    case CLIPTEXT_PATCHER: {
        // JSON text is counted as it is; only a text holding a block is unwrapped first.
        if (cliptext_isjson(text)) return answer(cliptext_jsoncount(text));
        const Held &h = unwrapped();
        return answer(h.verdict == t_unwrap::whole ? cliptext_jsoncount(h.json) : 0);
    }
    case CLIPTEXT_ATTRIBUTES: return answer(0);
    default: return answer(cliptext_islegacy(text) ? cliptext_legacycount(text) : 0);
    }
}

void *m_getimage(t_clipboard *, t_jsurface **out) { return answer(clipboard_getimage(out)); }

void *m_newfrom(t_clipboard *x) {
    clipboard_newfrom(&x->ob);
    return nullptr;
}

void *clipboard_new() { return object_alloc(g_class); }

}  // namespace

void clipboard_initclass() {
    if (g_class) return;
    t_class *c = class_new("clipboard", as_method(clipboard_new), nullptr, sizeof(t_clipboard), nullptr, 0);
    if (!c) return;
    class_obexoffset_set(c, static_cast<long>(offsetof(t_clipboard, obex)));
    class_addmethod(c, as_method(m_newfrom), "newfrom", 0);
    class_addmethod(c, as_method(m_tobinbuf), "tobinbuf", A_CANT, 0);
    class_addmethod(c, as_method(m_frombinbuf), "frombinbuf", A_CANT, 0);
    class_addmethod(c, as_method(m_todictionary), "todictionary", A_CANT, 0);
    class_addmethod(c, as_method(m_fromdictionary), "fromdictionary", A_CANT, 0);
    class_addmethod(c, as_method(m_fromdictionary_compress), "fromdictionary_compress", A_CANT, 0);
    class_addmethod(c, as_method(m_getcopytext), "getcopytext", A_CANT, 0);
    class_addmethod(c, as_method(m_objectcount), "objectcount", 0);
    class_addmethod(c, as_method(m_clear), "clear", A_CANT, 0);
    class_addmethod(c, as_method(m_hasdatatype), "hasdatatype", A_CANT, 0);
    class_addmethod(c, as_method(m_getdatasize), "getdatasize", A_CANT, 0);
    class_addmethod(c, as_method(m_getdata), "getdata", A_CANT, 0);
    class_addmethod(c, as_method(m_setdata), "setdata", A_CANT, 0);
    class_addmethod(c, as_method(m_getimage), "getimage", A_CANT, 0);
    class_register(gensym("nobox"), c);
    g_class = c;
}

t_object *clipboard_make() {
    clipboard_initclass();
    return static_cast<t_object *>(object_new(gensym("nobox"), gensym("clipboard")));
}

bool clipboard_readtext(std::string *out) {
    std::string text;
    const bool got = plat::clipboard_gettext(&text) && !text.empty();
    if (!got) text.clear();
    note_text(text);
    if (out) *out = std::move(text);
    return got;
}

uint64_t clipboard_serial() {
    clipboard_readtext(nullptr);
    return held().serial;
}

bool clipboard_writetext(const char *utf8) {
    if (!utf8) return false;
    std::string text = valid_utf8(utf8);
    if (!plat::clipboard_settext(text)) return false;
    // Every copy here is a new copy, even of the text the clipboard held.
    note_text(text, true);
    return true;
}

}  // namespace rux

using namespace rux;

extern "C" {

// The answers of "hasdatatype" for every type, from one reading of the clipboard: the paste
// commands ask before every menu opens.
RUX_API long clipboard_getdatatypes(void) {
    long types = plat::clipboard_getpicture(nullptr) ? CLIPBOARD_PICTURE : 0;
    std::string text;
    if (!clipboard_readtext(&text)) return types;
    types |= CLIPBOARD_TEXT;
    if (cliptext_islegacy(text)) types |= CLIPBOARD_LEGACY;
    switch (cliptext_kind(text)) {
    case CLIPTEXT_PATCHER: types |= CLIPBOARD_PATCHER; break;
    case CLIPTEXT_ATTRIBUTES: types |= CLIPBOARD_ATTRIBUTES; break;
    default: break;
    }
    return types;
}

}  // extern "C"
