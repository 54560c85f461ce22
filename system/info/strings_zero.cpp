// The bounded string helpers and the small text utilities.
#include "strings_zero.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "rux_textprefs.h"

namespace {

bool has_space(const char *s) {
    for (; *s; ++s)
        if (std::isspace(static_cast<unsigned char>(*s))) return true;
    return false;
}

std::string lowered_ascii(const char *s) {
    std::string out(s);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

namespace rux {

int cstr_casecompare(const char *a, const char *b) {
    for (;; ++a, ++b) {
        if (!*b) return *a ? -1 : 0;
        if (!*a) return 1;
        int ca = std::tolower(static_cast<unsigned char>(*a));
        int cb = std::tolower(static_cast<unsigned char>(*b));
        if (ca != cb) return static_cast<signed char>(cb - ca) >= 0 ? 1 : -1;
    }
}

int cstr_compare_nocase(const char *a, const char *b) {
    int r = std::strcmp(lowered_ascii(a).c_str(), lowered_ascii(b).c_str());
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

void cstr_lowercase(char *s) {
    if (!s) return;
    for (; *s; ++s) *s = static_cast<char>(std::tolower(static_cast<unsigned char>(*s)));
}

const char *cstr_quoteifspaces(const char *s) {
    static std::string quoted;
    if (!s || !has_space(s)) return s;
    quoted = std::string("\"") + s + "\"";
    return quoted.c_str();
}

bool cstr_copyquoted(char *dst, size_t size, const char *src, bool escape) {
    if (!dst || !size) return false;
    if (!src) src = "";
    std::string out;
    bool spaces = has_space(src);
    if (!escape) out = spaces ? std::string("\"") + src + "\"" : std::string(src);
    else if (!spaces) out = std::string("\"") + src + "\"";
    else out = std::string("\"\\\"") + src + "\\\"\"";
    std::strncpy(dst, out.c_str(), size - 1);
    dst[size - 1] = 0;
    return out.size() < size;
}

}  // namespace rux

extern "C" {

RUX_API char *strncpy_zero(char *dst, const char *src, long size) {
    if (size < 1 || !dst) return nullptr;
    if (!src) src = "";
    std::strncpy(dst, src, static_cast<size_t>(size - 1));
    dst[size - 1] = 0;
    return dst;
}

RUX_API char *strncat_zero(char *dst, const char *src, long size) {
    if (size <= 0 || !dst) return nullptr;
    // Never read past the destination's room, even when it holds no terminator.
    size_t used = strnlen(dst, static_cast<size_t>(size));
    if (used + 1 >= static_cast<size_t>(size)) return nullptr;
    if (!src) return dst;
    size_t room = static_cast<size_t>(size) - used - 1;
    size_t n = strnlen(src, room);
    std::memcpy(dst + used, src, n);
    dst[used + n] = 0;
    return dst;
}

RUX_API int snprintf_zero(char *buffer, size_t count, const char *format, ...) {
    if (!count || !buffer || !format) return 0;
    va_list ap;
    va_start(ap, format);
    int r = std::vsnprintf(buffer, count, format, ap);
    va_end(ap);
    // The C library answers the length the whole text would have; callers expect the count
    // written, a negative number when the text was cut, and the size itself for a text that
    // fills the buffer exactly without its terminator.
    if (r < 0 || static_cast<size_t>(r) >= count) buffer[count - 1] = 0;
    if (r > 0 && static_cast<size_t>(r) > count) r = -1;
    return r;
}

}  // extern "C"
