// Text conversions of the native menus: the interface speaks UTF-8, the menus hold UTF-16.
#pragma once

#include <string>

namespace rux {

// False (and *out untouched) when the text is null or not valid UTF-8.
bool sysmenu_toutf16(const char *text, std::u16string *out);
// The UTF-8 form of at most `max_units` UTF-16 units of the text; a pair cut in half is dropped.
std::string sysmenu_toutf8(const std::u16string &text, size_t max_units);

}  // namespace rux
