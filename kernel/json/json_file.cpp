// Dictionaries in JSON files, and finding the end of an object in a text.
#include <cerrno>
#include <cstring>

#include "rux_dictionary.h"
#include "rux_json.h"
#include "rux_object.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_sysfile.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "json.h"
#include "system/paths/toolfile_save.h"
#include "system/files/fileread.h"

using namespace rux;

extern "C" {

// Moves dictionaries between JSON files and memory, and scans text for the end of an object.
// Reading loads the whole file into a handle, parses it and hands over the top-level object only
// if it is a dictionary. Writing runs the other way: the writer builds the full text first, and
// only then is the target opened through a SafeSave and committed. A zero result from reading does
// not promise a dictionary: an empty file or a top-level array also gives 0, with *d left null.
RUX_API t_rux_err dictionary_read(const char *filename, short path, t_dictionary **d) {
    if (!d) return -1;
    *d = nullptr;
    if (!filename) return -1;
    int openerr = 0;
    t_sysfile *f = file_openforreading(filename, path, kDocumentFile, &openerr);
    if (!f) return openerr;
    t_handle h = sysmem_newhandle(0);
    t_rux_err err = h ? sysfile_readtextfile(f, h, 0, 0) : -1;
    sysfile_close(f);
    if (err || !h) {
        if (h) sysmem_freehandle(h);
        return err ? err : -1;
    }
    t_jsonreader *reader = jsonreader_new();
    // The parser measures the text with strlen, so the handle needs its zero byte first.
    if (!reader || sysmem_nullterminatehandle(h) != 0) {
        if (reader) object_free(reader);
        sysmem_freehandle(h);
        return -1;
    }
    // A text of white space alone parses without error and leaves this atom as it is, so it must
    // start as A_NOTHING.
    t_atom out;
    out.a_type = A_NOTHING;
    out.a_w.w_obj = nullptr;
    t_rux_err result = jsonreader_parsestring(reader, *h, &out);
    if (result != 0) {
        char message[JSONREADER_ERRORSTRING_SIZE];
        // The message quotes the text around the stopping point, so reader and handle must both
        // still be alive here.
        jsonreader_errorstring(reader, *h, message);
        cpost("dictionary_read error in %s:\n", filename);
        cpost("%s", message);
        cpost("\n");
        // A document cut short or nested past the bound is no dictionary: say so where the user
        // looks.
        if (jsonreader_lasttruncated(reader) || jsonreader_lasttoodeep(reader)) error("%s: %s", filename, message);
    } else if (out.a_type == A_OBJ && out.a_w.w_obj) {
        if (object_classname(out.a_w.w_obj) == gensym("dictionary")) *d = reinterpret_cast<t_dictionary *>(out.a_w.w_obj);
        else object_free(out.a_w.w_obj);
    }
    object_free(reader);
    sysmem_freehandle(h);
    return result;
}

RUX_API t_rux_err dictionary_write(t_dictionary *d, const char *filename, short path) {
    if (!d || !filename) return -1;
    t_jsonwriter *writer = jsonwriter_new();
    if (!writer) return -1;
    jsonwriter_writedictionary(writer, d);
    if (jsonwriter_lasttoodeep(writer)) {
        // Nothing is written that could not be opened again; the file keeps what it held.
        object_error(nullptr, "%s not written: it nests deeper than %d levels", filename, kJsonMaxDepth);
        object_free(writer);
        return -1;
    }
    t_handle text = nullptr;
    object_method(writer, gensym("getoutput"), &text);
    SafeSave save;
    int err = save.open(filename, path);
    if (err) {
        object_error(nullptr, "error %d writing %s: %s", err, filename, std::strerror(err));
        object_free(writer);
        return err;
    }
    // Cleared so that an errno left by an earlier call is not taken for the reason of this write's
    // failure.
    errno = 0;
    t_rux_err result = text ? sysfile_writetextfile(save.file(), text, SYSFILE_TEXT_LB_CRLF) : -1;
    // A short write reports only failure; the system's own reason (a full disk) is in errno.
    if (result < 0 && errno > 0) result = errno;
    // Reached with 0 only after a complete write; a failed one is never committed.
    if (result == 0) result = save.commit();
    if (result > 0) object_error(nullptr, "error %d writing %s: %s", static_cast<int>(result), filename, std::strerror(result));
    else if (result != 0) object_error(nullptr, "error writing %s", filename);
    object_free(writer);
    return result;
}

// For {"a":{}},1 the depth goes 1, 2, 1, 0 and the result points at the comma. Text that ends with
// a brace still open gives null.
const char *json_findobjectend(const char *text) {
    if (!text || text[0] != '{') return nullptr;
    long depth = 0;
    bool in_string = false;
    for (const char *p = text; *p; ++p) {
        if (*p == '"') in_string = !in_string;
        if (in_string) continue;
        if (*p == '{') ++depth;
        else if (*p == '}' && --depth == 0) return p + 1;
    }
    return nullptr;
}

}  // extern "C"
