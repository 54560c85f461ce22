// What the clipboard's text holds, read without parsing it: its kind (patcher JSON, attribute
// JSON, or other), whether it is older patcher text, how many objects it carries, and the copy
// text that older patcher text may carry.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rux {

enum t_cliptextkind { CLIPTEXT_OTHER = 0, CLIPTEXT_PATCHER = 1, CLIPTEXT_ATTRIBUTES = 2 };

// Patcher JSON: after leading white space a "{" and the key "boxes" anywhere, or a compressed
// patcher block anywhere; attribute JSON: a "{" and the key "attributes" but not "boxes". A
// first byte of 128 or more is not white space and starts neither form.
t_cliptextkind cliptext_kind(std::string_view text);
// After leading white space the text starts with "{" (a first byte of 128 or more ends the
// white space).
bool cliptext_isjson(std::string_view text);
// After leading white space the text starts with "rux v2;", "#P" or "#N".
bool cliptext_islegacy(std::string_view text);
// Boxes of patcher JSON text: 0, 1, or 2 for two or more.
long cliptext_jsoncount(std::string_view json);
// Objects of older patcher text: 0, 1, or 2 for two or more.
long cliptext_legacycount(std::string_view text);
// The copy text of older patcher text ("window clipboard copytext"): false when there is none.
bool cliptext_copytext(std::string_view text, std::string *out);

}  // namespace rux
