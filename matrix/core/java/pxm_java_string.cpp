// UTF-8 to UTF-16 and back for the strings that cross into Java and out of it.
#include "matrix/core/java/pxm_java_string.h"

#include <cstdint>
#include <cstring>

#include "pxm_memory.h"
#include "matrix/core/java/pxm_java_internal.h"
#include "rux_post.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

// Takes three bytes in UTF-8, so it stays within the three bytes a unit that JavaText reserves.
constexpr uint32_t kReplacement = 0xFFFD;
constexpr size_t kInlineUnits = 256;

// A block of `count` elements: inline when small, else library memory (null when there is
// none; posted).
template <typename T, size_t N> class Scratch {
public:
    explicit Scratch(size_t count) : bytes_(count * sizeof(T)) {
        // A count of 0 lands here too, so an empty text gets a real pointer and isn't taken for a
        // failed allocation.
        if (count <= N) {
            data_ = inline_;
            return;
        }
        // The limit keeps the byte count within a 32-bit long: for two-byte units it is 1073741823
        // elements. Above it no memory is asked for and data_ stays null.
        if (count > static_cast<size_t>(INT32_MAX) / sizeof(T) ||
            !(data_ = static_cast<T *>(pxm_getbytes(static_cast<long>(bytes_)))))
            error("pxm java: out of memory for a string of %zu characters", count);
        owned_ = data_ != nullptr;
    }
    ~Scratch() {
        // The release needs the size that was allocated, which is why bytes_ is kept. An inline
        // block is never passed here.
        if (owned_) pxm_freebytes(data_, static_cast<long>(bytes_));
    }
    // A copied data_ could point into the other object's inline_ or free its block a second time.
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    T *get() const { return data_; }

private:
    T inline_[N];
    T *data_ = nullptr;
    size_t bytes_;
    bool owned_ = false;
};

// The code point of the UTF-8 sequence at s (n bytes left) and its length; a byte that starts
// no well-formed sequence (overlong forms, surrogates and values beyond U+10FFFF included) is
// one replacement character.
uint32_t decode_utf8(const unsigned char *s, size_t n, size_t &length) {
    // Set first so that every replacement uses up one byte and decoding resumes at the next. E2 82
    // 41 gives two replacements and then the letter A.
    length = 1;
    const unsigned char c = s[0];
    if (c < 0x80) return c;
    size_t need;
    uint32_t cp, least;
    // C0 and C1 are left out because they could only start overlong forms. For E2 82 AC, need is 2
    // and cp goes from 2 to 0x82 to 0x20AC.
    if (c >= 0xC2 && c <= 0xDF) need = 1, cp = c & 0x1F, least = 0x80;
    else if (c >= 0xE0 && c <= 0xEF) need = 2, cp = c & 0x0F, least = 0x800;
    else if (c >= 0xF0 && c <= 0xF4) need = 3, cp = c & 0x07, least = 0x10000;
    else return kReplacement;
    // The lead byte and its need followers must all lie within the n bytes left, or the loop would
    // read past the text.
    if (need >= n) return kReplacement;
    for (size_t i = 1; i <= need; ++i) {
        if ((s[i] & 0xC0) != 0x80) return kReplacement;
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    // least catches overlong forms that the lead byte lets through: E0 80 AF decodes to 0x2F,
    // below 0x800.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
    length = need + 1;
    return cp;
}

// Writes one to four bytes without a terminator and returns how many. The caller must have the
// room and pass no value above 0x10FFFF.
size_t encode_utf8(uint32_t cp, char *out) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

}  // namespace

jstring pxm_java_newstring(JNIEnv *env, const char *text) {
    if (!text) text = "";
    const size_t n = std::strlen(text);
    // Every byte gives at most one unit (four bytes give two).
    Scratch<jchar, kInlineUnits> units(n);
    if (!units.get()) return nullptr;
    const auto *s = reinterpret_cast<const unsigned char *>(text);
    size_t count = 0;
    // Ends because decode_utf8 always sets a length of at least 1.
    for (size_t i = 0; i < n;) {
        size_t length;
        const uint32_t cp = decode_utf8(s + i, n - i, length);
        i += length;
        if (cp >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600: its upper bits give D83D and its lower ten give
            // DE00.
            units.get()[count++] = static_cast<jchar>(0xD800 + ((cp - 0x10000) >> 10));
            units.get()[count++] = static_cast<jchar>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            units.get()[count++] = static_cast<jchar>(cp);
        }
    }
    jstring made = env->NewString(units.get(), static_cast<jsize>(count));
    pxm_java_checkexception(env);
    return made;
}

// Each early return leaves text_ null, which is what valid() and sym() test.
JavaText::JavaText(JNIEnv *env, jstring s) {
    if (!s) return;
    const jsize n = env->GetStringLength(s);
    if (pxm_java_checkexception(env) || n < 0) return;
    Scratch<jchar, kInlineUnits> units(static_cast<size_t>(n));
    if (!units.get()) return;
    env->GetStringRegion(s, 0, n, units.get());
    if (pxm_java_checkexception(env)) return;
    // A unit gives at most three bytes (a pair of them four).
    capacity_ = 3 * static_cast<size_t>(n) + 1;
    // Up to 85 units fit inline, since 3 * 85 + 1 is 256.
    if (capacity_ <= sizeof inline_) {
        text_ = inline_;
    } else if (!(text_ = static_cast<char *>(pxm_getbytes(static_cast<long>(capacity_))))) {
        error("pxm java: out of memory for a string of %ld characters", static_cast<long>(n));
        return;
    }
    for (jsize i = 0; i < n; ++i) {
        uint32_t cp = units.get()[i];
        // The test of i + 1 keeps a high surrogate at the end from reading past the units. A
        // matched pair advances i once more, so its second half isn't encoded again.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && units.get()[i + 1] >= 0xDC00 && units.get()[i + 1] <= 0xDFFF)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units.get()[++i] - 0xDC00);
        else if (cp >= 0xD800 && cp <= 0xDFFF)
            cp = kReplacement;
        size_ += encode_utf8(cp, text_ + size_);
    }
    text_[size_] = 0;
}

JavaText::~JavaText() {
    if (text_ && text_ != inline_) pxm_freebytes(text_, static_cast<long>(capacity_));
}

t_symbol *JavaText::sym() const { return text_ ? gensym(text_) : nullptr; }

void JavaText::cut(size_t bytes) {
    if (!text_ || size_ <= bytes) return;
    // If the first byte cut off is a continuation byte, the cut moves back to its lead byte.
    // Cutting 61 E2 82 AC to 3 bytes leaves only 61.
    size_ = bytes;
    while (size_ > 0 && (static_cast<unsigned char>(text_[size_]) & 0xC0) == 0x80) --size_;
    text_[size_] = 0;
}

// The temporary and its buffer are gone when the caller gets the symbol, so the symbol mustn't
// depend on them.
t_symbol *pxm_java_getsym(JNIEnv *env, jstring s) { return JavaText(env, s).sym(); }

}  // namespace pxm
