// Code-page conversion through iconv.
#include "platform/plat_iconv.h"

#include <iconv.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

namespace plat {

namespace {

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// Naming the byte order keeps iconv from putting a byte order mark before the output, which would
// be counted and delivered as a unit of its own.
const char kHostUTF16[] = "UTF-16LE";
#else
const char kHostUTF16[] = "UTF-16BE";
#endif

// One iconv descriptor for the length of a conversion.
class Iconv {
public:
    Iconv(const char *to, const char *from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        if (ok()) iconv_close(cd_);
    }
    // A copy would close the same descriptor twice.
    Iconv(const Iconv &) = delete;
    Iconv &operator=(const Iconv &) = delete;
    // iconv_open reports failure as -1, not null; the destructor asks this too, so that a failed
    // open is never closed.
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// Appends what iconv produced into `out`. Answers false on invalid input. On an unmappable
// character (EILSEQ) calls `on_unmappable`, which answers how many input bytes to skip
// (0 = give up).
template <typename Skip>
bool run_iconv(Iconv &cd, const char *src, size_t len, std::string &out, Skip on_unmappable) {
    char *in = const_cast<char *>(src);
    size_t inleft = len;
    char buffer[4096];
    while (inleft > 0) {
        char *o = buffer;
        size_t oleft = sizeof(buffer);
        // iconv moves `in`, `inleft`, `o` and `oleft` past what it converted even when it then
        // stops with an error. So the output made before the stop is kept, and the next round goes
        // on from the first unconverted byte.
        size_t r = iconv(cd.get(), &in, &inleft, &o, &oleft);
        out.append(buffer, static_cast<size_t>(o - buffer));
        if (r != static_cast<size_t>(-1)) continue;
        // The buffer was full, not the input bad: the next round starts with an empty one.
        if (errno == E2BIG) continue;
        if (errno == EILSEQ) {
            size_t skip = on_unmappable(in, inleft, out);
            // A skip beyond the rest would wrap the unsigned `inleft` round and send the loop past
            // the input.
            if (skip == 0 || skip > inleft) return false;
            in += skip;
            inleft -= skip;
            continue;
        }
        return false;  // EINVAL: an incomplete sequence at the end
    }
    // Flush any shift state.
    char *o = buffer;
    size_t oleft = sizeof(buffer);
    if (iconv(cd.get(), nullptr, nullptr, &o, &oleft) == static_cast<size_t>(-1)) return false;
    out.append(buffer, static_cast<size_t>(o - buffer));
    return true;
}

bool is_high(uint16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low(uint16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Unpaired surrogates cannot be converted to any character set.
bool wellformed_utf16(const uint16_t *s, int n) {
    for (int i = 0; i < n; ++i) {
        if (is_high(s[i])) {
            // D83D DE00 passes as one pair; DE00 D83D fails at its first unit, D83D alone at the
            // end of the input.
            if (i + 1 >= n || !is_low(s[i + 1])) return false;
            ++i;
        } else if (is_low(s[i])) {
            return false;
        }
    }
    return true;
}

// Answers the units (or bytes) count, copying into dst when there is room; 0 when there is not.
template <typename T>
int deliver(const T *data, size_t count, T *dst, int dstcap) {
    if (count == 0 || count > static_cast<size_t>(INT_MAX)) return 0;
    // The size query: the conversion was done in full just to count, and the second call does it
    // again, as nothing is kept between the two.
    if (!dst) return static_cast<int>(count);
    if (dstcap < 0 || count > static_cast<size_t>(dstcap)) return 0;
    std::memcpy(dst, data, count * sizeof(T));
    return static_cast<int>(count);
}

}  // namespace

const char *codepage_charset(uint32_t codepage) {
    switch (codepage) {
    case kCodePageUTF8: return "UTF-8";
    case kCodePageUTF16BE: return "UTF-16BE";
    case kCodePageUTF16LE: return "UTF-16LE";
    case kCodePageLatin1: return "ISO-8859-1";
    case kCodePageASCII: return "US-ASCII";
    case kCodePageWindowsLatin1: return "WINDOWS-1252";
    case kCodePageMacRoman: return "MACINTOSH";
    case kCodePageShiftJIS: return "CP932";
    default: return nullptr;
    }
}

int multibyte_to_wide(uint32_t codepage, const char *src, int srclen, uint16_t *dst, int dstcap) {
    const char *charset = codepage_charset(codepage);
    if (!charset || !src || srclen <= 0) return 0;
    Iconv cd(kHostUTF16, charset);
    if (!cd.ok()) return 0;
    std::string out;
    // Skipping nothing makes a single invalid sequence fail the whole conversion.
    if (!run_iconv(cd, src, static_cast<size_t>(srclen), out, [](char *, size_t, std::string &) { return size_t(0); }))
        return 0;
    // iconv counts bytes, the caller units: C3 A9 in UTF-8 gives the two bytes of 00E9, so one
    // unit.
    return deliver(reinterpret_cast<const uint16_t *>(out.data()), out.size() / 2, dst, dstcap);
}

int wide_to_multibyte(uint32_t codepage, const uint16_t *src, int srclen, char *dst, int dstcap) {
    const char *charset = codepage_charset(codepage);
    // Checked before converting, since a lone surrogate that stopped iconv with EILSEQ would reach
    // `unmappable` and come out as '?' instead of failing.
    if (!charset || !src || srclen <= 0 || !wellformed_utf16(src, srclen)) return 0;
    Iconv cd(charset, kHostUTF16);
    if (!cd.ok()) return 0;
    // The replacement character in the target set.
    std::string question;
    {
        // Converted rather than written as a byte, because in a UTF-16 target the mark takes two
        // bytes. It has its own descriptor, so `cd` starts in its initial state.
        Iconv q(charset, kHostUTF16);
        const uint16_t mark = u'?';
        if (!q.ok() || !run_iconv(q, reinterpret_cast<const char *>(&mark), 2, question,
                                  [](char *, size_t, std::string &) { return size_t(0); }))
            return 0;
    }
    std::string out;
    auto unmappable = [&question](char *in, size_t left, std::string &o) -> size_t {
        uint16_t unit;
        std::memcpy(&unit, in, 2);
        o += question;
        // A pair is one character and must go as a whole, or its low half would be met next and
        // give a second mark: 0061 D83D DE00 0062 becomes "a?b" in code page 1252, three bytes.
        return (is_high(unit) && left >= 4) ? 4 : 2;
    };
    if (!run_iconv(cd, reinterpret_cast<const char *>(src), static_cast<size_t>(srclen) * 2, out, unmappable))
        return 0;
    return deliver(out.data(), out.size(), dst, dstcap);
}

}  // namespace plat
