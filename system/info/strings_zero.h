// Small text utilities on 8-bit zero-terminated strings used inside the runtime.
#pragma once

#include <cstddef>

namespace rux {

// Compares without regard to ASCII case: 0 when equal, else -1 or 1 (callers test for 0).
int cstr_casecompare(const char *a, const char *b);
// Compares with A to Z taken as a to z, then as unsigned bytes: -1, 0 or 1. Sorts folder
// listings.
int cstr_compare_nocase(const char *a, const char *b);
// Lower-cases the string in place.
void cstr_lowercase(char *s);
// The string itself when it holds no white space, else a copy enclosed in double quotes kept in
// one shared buffer that the next call overwrites (not for use from two threads at once).
const char *cstr_quoteifspaces(const char *s);
// Copies src into dst (of `size` bytes, always terminated). Without `escape`, a text with white
// space is enclosed in double quotes. With `escape`, a text without white space is enclosed in
// double quotes, and one with white space in "\" and \"" so that the quoted text itself holds
// quotes. Answers false when dst was too small (the copy is cut).
bool cstr_copyquoted(char *dst, size_t size, const char *src, bool escape);

}  // namespace rux
