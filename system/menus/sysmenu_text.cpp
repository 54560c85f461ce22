/*
 * Converts menu text between UTF-8 and UTF-16 through juce strings, checking validity in one
 * direction and limiting length in the other.
 */
#include "sysmenu_text.h"
#include "platform/plat_text.h"

#include <climits>

#include <juce_core/juce_core.h>

namespace rux {

bool sysmenu_toutf16(const char *text, std::u16string *out) {
    if (!text || !juce::CharPointer_UTF8::isValidString(text, INT_MAX)) return false;
    juce::String s = plat::juce_text(text);
    auto units = s.toUTF16();
    *out = std::u16string(reinterpret_cast<const char16_t *>(units.getAddress()));
    return true;
}

std::string sysmenu_toutf8(const std::u16string &text, size_t max_units) {
    std::u16string cut = text.substr(0, max_units);
    // A high surrogate (0xD800 to 0xDBFF) at the end has no low half after it, so it is dropped.
    if (!cut.empty() && cut.back() >= 0xD800 && cut.back() <= 0xDBFF) cut.pop_back();
    using Unit = juce::CharPointer_UTF16::CharType;
    juce::String s(juce::CharPointer_UTF16(reinterpret_cast<const Unit *>(cut.c_str())));
    return s.toStdString();
}

}  // namespace rux
