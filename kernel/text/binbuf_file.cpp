// Binbuf files in the text form, the choice between text and binary, and whole files read into
// handles.
#include <cerrno>

#include "rux_binbuf.h"
#include "rux_ouchstring.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_sysfile.h"
#include "rux_sysmem.h"
#include "binbuf.h"
#include "system/paths/toolfile_save.h"
#include "system/files/fileread.h"

namespace rux {

namespace {

// One value shared by all binbufs. The text reader sets it once the text has been parsed, even if
// parsing failed, but not when the file could not be opened or read.
int g_lastreadformat = BINBUF_READ_TEXT;

short read_text_file(t_binbuf *x, const char *filename, short path, bool (*stop)(), bool *stopped) {
    int openerr = 0;
    t_sysfile *f = file_openforreading(filename, path, kDocumentFile, &openerr);
    if (!f) {
        error("%s: can't load, error %d", filename, openerr);
        return static_cast<short>(openerr);
    }
    t_handle h = nullptr;
    // The whole file is taken into memory, so it can be closed before the parsing starts.
    t_rux_err err = sysfile_readtohandle(f, &h);
    sysfile_close(f);
    if (err != 0 || !h) {
        // A failed read may still have made a handle, which has to be freed here.
        if (h) sysmem_freehandle(h);
        // A read cut short by a quit is no damage to tell.
        if (stop && stop()) {
            *stopped = true;
            return 1;
        }
        // A read that reports no error but gives no handle becomes -1, because 0 would tell the
        // caller that the file was loaded.
        int code = err ? static_cast<int>(err) : -1;
        error("%s: can't load, error %d", filename, code);
        return static_cast<short>(code);
    }
    short result = binbuf_textuntil(x, h, static_cast<long>(sysmem_handlesize(h)), stop, stopped);
    sysmem_freehandle(h);
    g_lastreadformat = BINBUF_READ_TEXT;
    if (result) {
        // A stop asked for by the caller ends the reading without a message; any other failure
        // here is posted as lack of memory.
        if (!*stopped) error("%s: can't load, out of memory", filename);
        return 1;
    }
    return 0;
}

short write_text_file(t_binbuf *x, const char *filename, short path) {
    t_handle h = sysmem_newhandle(0);
    t_ptr_size size = 0;
    // The text is complete in memory before the file is opened for saving, so a failure here does
    // not touch the file.
    if (!h || binbuf_totext(x, h, &size) != 0) {
        if (h) sysmem_freehandle(h);
        error("%s: out of memory before writing file", filename);
        return 1;
    }
    SafeSave save;
    int err = save.open(filename, path);
    // errno may be 0 even though the write failed. EIO then stands in, since an `err` of 0 would
    // let the commit below go ahead.
    if (!err && sysfile_writetextfile(save.file(), h, SYSFILE_TEXT_LB_CRLF) != 0) err = errno ? errno : EIO;
    if (!err) err = save.commit();
    sysmem_freehandle(h);
    if (err) {
        error("%s: error %d creating file", filename, err);
        return 1;
    }
    return 0;
}

}  // namespace

short binbuf_readuntil(t_binbuf *x, const char *filename, short path, short binary, bool (*stop)(), bool *stopped) {
    *stopped = false;
    if (!binbuf_valid(x) || !filename) return 1;
    // The binbuf is emptied before the file is opened, so a file that cannot be loaded does not
    // leave the old atoms behind.
    binbuf_clear(x);
    // `stop` reaches the text reader only. With a binary file it is not asked, and *stopped stays
    // false.
    return binary ? binbuf_readbinaryfile(x, filename, path) : read_text_file(x, filename, path, stop, stopped);
}

int binbuf_lastreadformat() { return g_lastreadformat; }
void binbuf_setlastreadformat(int format) { g_lastreadformat = format; }

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API short binbuf_read(t_binbuf *x, const char *filename, short path, short binary) {
    bool stopped = false;
    // binbuf_readuntil writes through its last argument without testing it, so a local has to be
    // passed even though nothing can stop this read.
    return binbuf_readuntil(x, filename, path, binary, nullptr, &stopped);
}

RUX_API short binbuf_write(t_binbuf *x, const char *filename, short path, short binary) {
    if (!binbuf_valid(x) || !filename) return 1;
    return binary ? binbuf_writebinary(x, filename, path) : write_text_file(x, filename, path);
}

// Reads a file's text into a new handle, which belongs to the caller when the answer is 0. On
// failure *h stays null and *size 0.
RUX_API short readtohandle(const char *filename, short path, t_handle *h, long *size) {
    if (h) *h = nullptr;
    if (size) *size = 0;
    if (!filename || !h) return 1;
    t_sysfile *f = file_openforreading(filename, path, kDocumentFile);
    if (!f) {
        error("%s: can't open", filename);
        return 1;
    }
    t_ptr_size length = 0;
    sysfile_geteof(f, &length);
    t_handle text = sysmem_newhandle(length);
    if (!text) {
        sysfile_close(f);
        ouchstring("Not enough memory to open %s", filename);
        return 1;
    }
    t_rux_err err = sysfile_readtextfile(f, text, 0, SYSFILE_TEXT_LB_NATIVE);
    sysfile_close(f);
    if (err != 0) {
        sysmem_freehandle(text);
        error("%s: read failed", filename);
        return 1;
    }
    *h = text;
    // The size is taken from the handle after reading, not from the file's length, as converting
    // line breaks can change the number of bytes.
    if (size) *size = static_cast<long>(sysmem_handlesize(text));
    return 0;
}

}  // extern "C"
