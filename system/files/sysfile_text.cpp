// Text files: reading with encoding and line-ending conversion, writing with line-ending
// conversion.
#include <cstring>
#include <string>

#include "rux_object.h"
#include "rux_symbol.h"
#include "rux_sysfile.h"
#include "kernel/text/charset.h"
#include "platform/plat_largepages.h"
#include "platform/threads/plat_signalpipe.h"

namespace {

const long kLineEndingBits = SYSFILE_TEXT_LB_NATIVE | SYSFILE_TEXT_LB_CR | SYSFILE_TEXT_LB_CRLF | SYSFILE_TEXT_LB_LF;

// The line ending chosen by the flags: the first of 0x1, 0x2, 0x4, 0x8 that is set.
const char *line_ending(long flags) {
    if (flags & SYSFILE_TEXT_LB_NATIVE) return "\r\n";
    if (flags & SYSFILE_TEXT_LB_CR) return "\r";
    if (flags & SYSFILE_TEXT_LB_CRLF) return "\r\n";
    if (flags & SYSFILE_TEXT_LB_LF) return "\n";
    return "\r\n";
}

// Every CR, LF and CR LF becomes `eol`. The runs between line ends are copied whole.
std::string convert_line_endings(const std::string &in, const char *eol) {
    const size_t eollen = std::strlen(eol);
    std::string out;
    out.reserve(in.size() + in.size() / 16);
    const char *p = in.data();
    const char *const end = p + in.size();
    while (p < end) {
        const char *q = p;
        while (q < end && *q != '\r' && *q != '\n') ++q;
        out.append(p, static_cast<size_t>(q - p));
        if (q == end) break;
        out.append(eol, eollen);
        p = q + ((*q == '\r' && q + 1 < end && q[1] == '\n') ? 2 : 1);
    }
    return out;
}

bool has_utf8_mark(const char *s, size_t n) { return n >= 3 && std::memcmp(s, "\xEF\xBB\xBF", 3) == 0; }

// Reads up to `count` bytes (or, with `all`, until the file gives no more) from the position.
// What is read beyond `count` comes in large pieces, and a quit request ends the reading.
bool read_raw(t_sysfile *f, t_ptr_size count, bool all, std::string &out) {
    out.resize(count);
    t_ptr_size n = count;
    t_rux_err err = count ? sysfile_read(f, &n, &out[0]) : 0;
    if (err && err != SYSFILE_ERR_EOF) return false;
    out.resize(n);
    if (!all) return true;
    constexpr t_ptr_size kPiece = 1 << 16;
    for (;;) {
        if (plat::signalpipe_pending()) return false;
        const size_t was = out.size();
        out.resize(was + kPiece);
        n = kPiece;
        err = sysfile_read(f, &n, &out[was]);
        out.resize(was + (err && err != SYSFILE_ERR_EOF ? 0 : n));
        if (err && err != SYSFILE_ERR_EOF) return false;
        if (n == 0) return true;
    }
}

// Turns the text into UTF-8 from the encoding it most likely has (`encoding`, when the caller
// has guessed it already); false, with the text as it was, when it cannot.
bool decode_to_utf8(std::string &text, t_symbol *encoding = nullptr) {
    if (text.empty()) return true;
    if (!encoding) encoding = charset_guessencoding(text.data(), static_cast<long>(text.size()));
    if (encoding == gensym("utf-8")) {
        if (has_utf8_mark(text.data(), text.size())) text.erase(0, 3);
        return true;
    }
    void *conv = object_new(gensym("nobox"), gensym("charset_converter"), encoding, gensym("utf-8"));
    if (!conv) return false;
    char *out = nullptr;
    long outlen = 0;
    auto err = reinterpret_cast<intptr_t>(
        object_method(conv, gensym("convert"), text.data(), static_cast<long>(text.size()), &out, &outlen));
    object_free(conv);
    if (err != 0 || !out) return false;
    text.assign(out, static_cast<size_t>(outlen));
    sysmem_freeptr(out);
    if (has_utf8_mark(text.data(), text.size())) text.erase(0, 3);
    return true;
}

// Puts the text into the handle (with a terminating zero when asked); false when the handle
// cannot take it.
bool fill_handle(t_handle handle, const std::string &text, bool nullterm) {
    t_ptr_size size = text.size() + (nullterm ? 1 : 0);
    sysmem_lockhandle(handle, 0);
    if (sysmem_resizehandle(handle, size) != RUX_ERR_NONE) return false;
    sysmem_lockhandle(handle, 1);
    if (!text.empty()) std::memcpy(*handle, text.data(), text.size());
    if (nullterm) (*handle)[text.size()] = 0;
    return true;
}

enum class Direct { Done, Failed, Decode };

// The usual read, straight into an empty handle: a text whose line endings stay as they are and
// that is UTF-8 already (or is not to be converted) is copied nowhere else, which for a large
// document saves a copy and the fresh pages it would fill. Decode: the text needs converting,
// `text` holds the bytes read (the handle is empty again) and `encoding` the encoding guessed.
Direct read_direct(t_sysfile *f, t_ptr_size count, t_handle handle, bool nullterm, bool decode, std::string &text,
                   t_symbol **encoding) {
    if (sysmem_resizehandle(handle, count + (nullterm ? 1 : 0)) != RUX_ERR_NONE) return Direct::Failed;
    // The read writes every page of the fresh buffer: mapped in one call, not faulted in one by
    // one as the system copies the file into it.
    plat::populate_now(*handle, count);
    t_ptr_size n = count;
    const t_rux_err err = sysfile_read(f, &n, *handle);
    if ((err && err != SYSFILE_ERR_EOF) || n > count) {
        sysmem_resizehandle(handle, 0);
        return Direct::Failed;
    }
    char *bytes = *handle;
    if (decode && n > 0 && (*encoding = charset_guessencoding(bytes, static_cast<long>(n))) != gensym("utf-8")) {
        text.assign(bytes, n);
        sysmem_resizehandle(handle, 0);
        return Direct::Decode;
    }
    if (decode && has_utf8_mark(bytes, n)) {
        std::memmove(bytes, bytes + 3, n - 3);
        n -= 3;
    }
    sysmem_resizehandle(handle, n + (nullterm ? 1 : 0));
    if (nullterm) (*handle)[n] = 0;
    return Direct::Done;
}

}  // namespace

extern "C" {

RUX_API t_rux_err sysfile_readtextfile(t_sysfile *f, t_handle handle, t_ptr_size maxlength, long flags) {
    if (!f || !handle) return RUX_ERR_GENERIC;
    t_ptr_size count = 0;
    if (sysfile_geteof(f, &count) != 0) count = 0;
    if (maxlength > 0 && maxlength < count) count = maxlength;
    const bool convert_lines = (flags & kLineEndingBits) != 0;
    const bool nullterm = (flags & SYSFILE_TEXT_NULLTERM) != 0;
    long was_locked = sysmem_lockhandle(handle, 0);

    std::string text;
    t_rux_err result = RUX_ERR_NONE;
    const bool decode = !(flags & SYSFILE_TEXT_NOCONVERT);
    Direct direct = Direct::Decode;
    t_symbol *encoding = nullptr;
    if (!convert_lines && count > 0 && sysmem_handlesize(handle) == 0)
        direct = read_direct(f, count, handle, nullterm, decode, text, &encoding);
    else if (!read_raw(f, count, convert_lines, text))
        direct = Direct::Failed;
    if (direct == Direct::Failed) {
        result = RUX_ERR_GENERIC;
    } else if (direct == Direct::Decode) {
        // The encoding is decided on the file's own bytes; line endings are converted in UTF-8,
        // where CR and LF are single bytes whatever the file's encoding was. A failed decoding
        // leaves the text as it was read, and the handle keeps that.
        bool decoded_ok = !decode || decode_to_utf8(text, encoding);
        if (decoded_ok) {
            if (convert_lines) text = convert_line_endings(text, line_ending(flags));
            if (!fill_handle(handle, text, nullterm)) result = RUX_ERR_GENERIC;
        } else {
            fill_handle(handle, text, nullterm);
            result = RUX_ERR_GENERIC;
        }
    }
    sysmem_lockhandle(handle, was_locked);
    return result;
}

RUX_API t_rux_err sysfile_writetextfile(t_sysfile *f, t_handle handle, long flags) {
    if (!f || !handle) return RUX_ERR_GENERIC;
    long was_locked = sysmem_lockhandle(handle, 1);
    t_ptr_size size = sysmem_handlesize(handle);
    std::string text(*handle ? *handle : "", *handle ? size : 0);
    if (!text.empty() && text.back() == 0) text.pop_back();
    if (flags != 0) text = convert_line_endings(text, line_ending(flags));

    t_rux_err result = RUX_ERR_NONE;
    size_t done = 0;
    // Written in large pieces: a system call per kilobyte made saving megabytes slow.
    constexpr size_t kPiece = 1 << 16;
    while (done < text.size() && result == RUX_ERR_NONE) {
        t_ptr_size n = text.size() - done < kPiece ? text.size() - done : kPiece;
        t_ptr_size count = n;
        if (sysfile_write(f, &count, text.data() + done) != 0 || count != n) result = RUX_ERR_GENERIC;
        done += n;
    }
    if (result == RUX_ERR_NONE) {
        t_ptr_size pos = 0;
        if (sysfile_getpos(f, &pos) != 0 || sysfile_seteof(f, pos) != 0) result = RUX_ERR_GENERIC;
    }
    sysmem_lockhandle(handle, was_locked);
    return result;
}

}  // extern "C"
