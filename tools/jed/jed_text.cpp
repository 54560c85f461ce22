// Text in and out of an editor: "settext", "inserttext", pasting, saving, and opening files and
// binbufs in new editors.
#include <cerrno>
#include <cstring>
#include <string>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_charset.h"
#include "rux_class.h"
#include "rux_dialog.h"
#include "rux_fileformat.h"
#include "rux_object.h"
#include "rux_oldclass.h"
#include "rux_ouchstring.h"
#include "rux_path.h"
#include "rux_patchertext.h"
#include "rux_post.h"
#include "rux_sysfile.h"
#include "rux_sysmem.h"
#include "kernel/attributes/attr_defaults.h"
#include "platform/plat_text.h"
#include "system/files/fileformat.h"
#include "system/paths/toolfile_save.h"
#include "tools/jed/jed.h"
#include "tools/jed/jed_internal.h"
#include "view/windows/jwind.h"
#include "system/files/fileread.h"

namespace rux {

namespace {

// Only this type makes jed_openfile read a file as a binbuf; every other type goes down its plain
// text branch.
constexpr t_fourcc kRuxb = FOURCC('r', 'u', 'x', 'b');
constexpr t_fourcc kText = FOURCC('T', 'E', 'X', 'T');
constexpr t_fourcc kJson = FOURCC('J', 'S', 'O', 'N');

// Packs a number into the pointer a method returns: -1 for failure, while a plain nullptr reads as
// 0, success.
void *answer(long v) { return reinterpret_cast<void *>(static_cast<intptr_t>(v)); }

// The text in the encoding as UTF-8 (the text itself for "utf-8" or no encoding); false when it
// cannot be converted.
bool to_utf8(const char *text, long length, t_symbol *encoding, std::string &out) {
    // Symbols are compared by pointer, which works because gensym gives one symbol per name. The
    // bytes are copied here without a validity check.
    if (!encoding || encoding == gensym("utf-8")) {
        out.assign(text, static_cast<size_t>(length));
        return true;
    }
    char *converted = nullptr;
    long n = 0;
    if (charset_convert(encoding, text, length, gensym("utf-8"), &converted, &n) != 0 || !converted) return false;
    // The count includes the closing zero: "abc" comes back with n = 4 and 3 bytes are kept. The
    // test on n keeps a count of 0 from wrapping to a huge size.
    out.assign(converted, n > 0 ? static_cast<size_t>(n - 1) : 0);  // less the terminator
    sysmem_freeptr(converted);
    return true;
}

// The length comes from strlen, so the text ends at its first zero byte. The dirty state is left
// as it was, unlike in m_inserttext.
void *m_settext(t_jed *x, const char *text, t_symbol *encoding) {
    if (!text) return answer(-1);
    return answer(jed_settext(x, text, static_cast<long>(std::strlen(text)), encoding));
}

// Inserted at the cursor in the encoding given: an edit like any other.
void *m_inserttext(t_jed *x, const char *text, t_symbol *encoding) {
    if (!text || !x->editor) return answer(-1);
    std::string utf8;
    // A null encoding means UTF-8 here; the guess between UTF-8 and Mac Roman is made only in
    // jed_settext.
    if (!to_utf8(text, static_cast<long>(std::strlen(text)), encoding, utf8)) {
        object_error(&x->ob, "inserttext: the text is not %s", encoding ? encoding->name : "utf-8");
        return answer(-1);
    }
    x->editor->insertTextAtCaret(plat::juce_text(utf8.data(), utf8.size()));
    object_attr_setchar(x, gensym("dirty"), 1);
    return nullptr;
}

using t_edsavehook = long (*)(t_object *, char **, long, const char *, short);

// "saveto" (file name, path): the text with CR LF line ends, written beside the file and renamed
// over it. A failed save keeps the editor's name and its dirty state, so closing still asks.
void *m_saveto(t_jed *x, const char *name, long path) {
    if (!name) return answer(-1);
    long length = 0;
    char **h = jed_texthandle(x, &length);
    if (!h) {
        error("%s: error allocating memory to write file", name);
        return answer(-1);
    }
    long result = 0;
    auto hook = reinterpret_cast<t_edsavehook>(jed_ownerhook(x, "edsave"));
    // The owner's hook goes first: a nonzero answer means it took the save over, so no file is
    // written here, yet the name and dirty state below are still updated. The handle is freed
    // afterwards either way, so the hook must not keep it.
    if (!hook || !hook(x->owner, h, length, name, static_cast<short>(path))) {
        SafeSave save;
        if (int err = save.open(name, static_cast<short>(path))) {
            error("%s: error %d creating file: %s", name, err, std::strerror(err));
            result = -1;
        } else {
            // Cleared so that an errno left by an earlier call is not reported as the cause; a
            // write that fails without setting one is reported as EIO.
            errno = 0;
            int failed = sysfile_writetextfile(save.file(), h, SYSFILE_TEXT_LB_CRLF) != 0 ? (errno > 0 ? errno : EIO) : 0;
            // Commit runs only after a complete write, so a failed write never replaces the
            // existing file.
            if (!failed) failed = save.commit();
            if (failed) {
                // The system's own reason (a full disk), as a document's save gives it.
                error("%s: error %d writing file: %s", name, failed, std::strerror(failed));
                result = -1;
            }
        }
    }
    sysmem_freehandle(h);
    if (result != 0) return answer(result);
    // The copy has to be made before the "filename" message, which may change the symbol that
    // `name` points into.
    const std::string kept(name);  // the name may be the editor's own symbol's text
    object_method(x, gensym("filename"), const_cast<char *>(kept.c_str()), reinterpret_cast<void *>(path));
    object_attr_setchar(x, gensym("dirty"), 0);
    return nullptr;
}

// The shown editor for an opened text, or null.
t_jed *open_text(const char *text, long length) {
    // jed_cast turns a failed creation into null, so callers need only one test.
    t_jed *x = jed_cast(jed_new(nullptr, 1));
    if (!x) return nullptr;
    jed_settext(x, text, length, nullptr);
    return x;
}

// True when something follows the last dot and the dot is not the first character: "a.txt" has a
// suffix, ".txt" and "a." have none.
bool has_suffix(const char *name) {
    const char *dot = std::strrchr(name, '.');
    return dot && dot != name && dot[1];
}

}  // namespace

long jed_settext(t_jed *x, const char *text, long length, t_symbol *encoding) {
    if (!x || !x->editor || !text) return -1;
    if (!encoding) encoding = charset_isvalidutf8(text, length, nullptr) ? gensym("utf-8") : gensym("macroman");
    if (encoding == gensym("utf-8")) {
        x->editor->setTextUtf8(text, static_cast<size_t>(length));
        return 0;
    }
    std::string utf8;
    if (!to_utf8(text, length, encoding, utf8)) {
        // The encoding cannot be null by now, since the guess above fills it in, so its name can
        // be read directly.
        object_error(&x->ob, "settext: the text is not %s", encoding->name);
        return -1;
    }
    x->editor->setTextUtf8(utf8.data(), utf8.size());
    return 0;
}

char **jed_texthandle(t_jed *x, long *length) {
    // Set first, so that the caller reads 0 on each path that returns null.
    if (length) *length = 0;
    if (!x || !x->editor) return nullptr;
    const std::string text = x->editor->getTextUtf8();
    const size_t n = text.size();
    // One byte more than the text, for a closing zero that `length` does not count: "abc" gives 4
    // bytes and a length of 3. An empty text still gives a handle of one byte, so null always
    // means failure.
    char **h = sysmem_newhandle(static_cast<t_ptr_size>(n + 1));
    if (!h) return nullptr;
    std::memcpy(*h, text.data(), n);
    (*h)[n] = 0;
    if (length) *length = static_cast<long>(n);
    return h;
}

void jed_pastetext(t_jed *x) {
    if (!x->editor) return;
    auto *clipboard = static_cast<t_object *>(object_new(gensym("nobox"), gensym("clipboard")));
    if (!clipboard) return;
    char **h = sysmem_newhandle(0);
    // "getdata" fills the handle and answers null on success; any other answer skips the paste and
    // goes straight to the cleanup.
    if (h && object_method(clipboard, gensym("getdata"), h, reinterpret_cast<void *>(1)) == nullptr) {
        const long size = static_cast<long>(sysmem_handlesize(h));
        std::string text(*h ? *h : "", *h ? static_cast<size_t>(size) : 0);
        // Drops a single closing zero, so that "ab" stored as 3 bytes is tested and inserted as 2
        // characters.
        if (!text.empty() && text.back() == 0) text.pop_back();
        if (patchertext_iscompressed(text.data(), static_cast<long>(text.size()))) {
            if (char **json = sysmem_newhandle(0)) {
                // If unpacking fails, `text` is unchanged and the compressed form is pasted as it
                // stands.
                if (patchertext_uncompress(static_cast<long>(text.size()), text.data(), json) == 0)
                    text.assign(*json ? *json : "");
                sysmem_freehandle(json);
            }
        }
        // Inserting replaces the selection, so an empty clipboard must not get that far: it would
        // delete the selected text and mark the editor dirty.
        if (!text.empty()) {
            x->editor->insertTextAtCaret(plat::juce_text(text.data(), text.size()));
            object_attr_setchar(x, gensym("dirty"), 1);
        }
    }
    if (h) sysmem_freehandle(h);
    object_free(clipboard);
}

void jed_addtextmethods(t_class *c) {
    class_addmethod(c, as_method(m_settext), "settext", A_CANT, 0);
    class_addmethod(c, as_method(m_inserttext), "inserttext", A_CANT, 0);
    class_addmethod(c, as_method(m_saveto), "saveto", A_CANT, 0);
}

}  // namespace rux

using namespace rux;

extern "C" void jed_openfile(const char *name, short path) {
    if (!name) return;
    // Zeroed because the result of the lookup is not checked: a type that was never filled in
    // stays 0 and the file is read as text.
    t_fileinfo info{};
    const t_fourcc types[] = {kRuxb, kText};
    path_extendedfileinfo(name, path, &info, types, 2, 1);
    std::string text;
    if (info.type == kRuxb) {
        t_binbuf *b = binbuf_new();
        if (!b) return;
        // From here on the binbuf belongs to this function and is freed on the failure path as
        // well as after its text is taken.
        if (short err = binbuf_read(b, name, path, 1)) {
            error("%s: read failed error %d", name, static_cast<int>(err));
            freeobject(reinterpret_cast<t_object *>(b));
            return;
        }
        char **h = sysmem_newhandle(0);
        t_ptr_size size = 0;
        const bool made = h && binbuf_totext(b, h, &size) == 0;
        if (made) text.assign(*h ? *h : "", *h ? size : 0);
        if (h) sysmem_freehandle(h);
        freeobject(reinterpret_cast<t_object *>(b));
        if (!made) {
            ouchstring("Out of memory");
            return;
        }
    } else {
        int err = 0;
        t_sysfile *f = rux::file_openforreading(name, path, rux::kTextFile, &err);
        // Without an open file there is no handle, and `read` becomes a generic error; the message
        // below prefers the error from opening when there is one.
        char **h = f ? sysmem_newhandle(0) : nullptr;
        t_rux_err read = h ? sysfile_readtextfile(f, h, 0, SYSFILE_TEXT_NOCONVERT) : RUX_ERR_GENERIC;
        if (f) sysfile_close(f);
        if (!h || read != 0) {
            if (h) sysmem_freehandle(h);
            error("%s: can't open, error %d", name, err ? static_cast<int>(err) : static_cast<int>(read));
            return;
        }
        text.assign(*h ? *h : "", *h ? sysmem_handlesize(h) : 0);
        sysmem_freehandle(h);
    }
    // The bytes go in with no encoding named, so jed_settext decides between UTF-8 and Mac Roman.
    t_jed *x = open_text(text.data(), static_cast<long>(text.size()));
    if (!x) return;
    // An old binary patcher named as a document that is not plain text gets a new name, so that
    // saving asks for one instead of writing text over the patcher. ".pat" names text patchers as
    // well as binary ones, so a binary patcher's suffix counts too.
    char binary[256] = "";
    fileformat_matchsuffix(name, binary, &kRuxb, 1);
    // A binary file without a suffix, such as "song", keeps its name, and so does every file read
    // as text.
    if (info.type == kRuxb && has_suffix(name) && (!fileformat_istextsuffix(name) || binary[0]))
        object_attr_setsym(x, gensym("title"), jwind_untitledname());
    else
        object_method(x, gensym("filename"), const_cast<char *>(name), reinterpret_cast<void *>(static_cast<intptr_t>(path)));
    // Sent last, so that the window appears with its text and its title or file name already set.
    object_method(x, gensym("vis"));
}

// The binbuf stays the caller's: it is only read here, never freed.
extern "C" void jed_openbinbuf(t_binbuf *b) {
    if (!b) return;
    char **h = sysmem_newhandle(0);
    t_ptr_size size = 0;
    if (!h || binbuf_totext(b, h, &size) != 0) {
        if (h) sysmem_freehandle(h);
        ouchstring("Out of memory");
        return;
    }
    const std::string text(*h ? *h : "", *h ? size : 0);
    sysmem_freehandle(h);
    t_jed *x = jed_cast(jed_new(nullptr, 1));
    if (!x) return;
    // Naming the encoding skips the guess, so the text is never taken for Mac Roman.
    jed_settext(x, text.data(), static_cast<long>(text.size()), gensym("utf-8"));
    object_attr_setsym(x, gensym("title"), jwind_untitledname());
    object_method(x, gensym("vis"));
}

extern "C" void jed_openwithdialog(void) {
    t_fourcc types[] = {kJson, kRuxb, kText};
    char name[MAX_FILENAME_CHARS] = "";
    short path = 0;
    t_fourcc type = 0;
    dialog_setkey(FOURCC('o', 't', 'x', 't'));
    // Nothing opens unless the dialog answers 0. The type it reports is not passed on, because
    // jed_openfile looks the type up itself; a JSON file is read there as text.
    if (open_dialog(name, &path, &type, types, 3) == 0) jed_openfile(name, path);
}
