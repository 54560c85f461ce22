// Items of native menus: appending, texts, state, command ids, submenus and copies.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "rux_post.h"
#include "sysmenu.h"
#include "sysmenu_native.h"
#include "sysmenu_text.h"

namespace {

using rux::sysmenu_index;
using rux::sysmenu_native;

constexpr size_t kTextBuffer = 512;  // bytes of an item text set by sysmenu_settext, terminator included
constexpr size_t kTextUnits = 511;   // UTF-16 units of an item text read back

// A text meant to be appended as it stands: two characters or more, the second-to-last one
// '/', the first not a digit.
bool is_raw_text(const char *text) {
    size_t length = std::strlen(text);
    if (length < 2) return false;
    // Steps back over UTF-8 continuation bytes, so a last character of several bytes counts as
    // one: in "a/é" it starts at byte 2, with the slash just before it.
    size_t last = length - 1;  // the start of the last character
    while (last > 0 && (static_cast<unsigned char>(text[last]) & 0xC0) == 0x80) --last;
    // "Cut/X" is raw, since '/' stands before the last character. "1/2" has the same shape but
    // starts with a digit, so it is treated as ordinary text.
    return last >= 1 && text[last - 1] == '/' && !std::isdigit(static_cast<unsigned char>(text[0]));
}

// The bytes of one unit of a text being escaped: "&&" for '&', else one whole UTF-8 character.
size_t escaped_unit(const char *p, char *out) {
    if (*p == '&') {
        out[0] = out[1] = '&';
        return 2;
    }
    // The terminator is not a continuation byte, so a character broken off at the end of the
    // string stops the loop there. Four bytes are the most that the caller's unit array holds.
    size_t n = 1;
    out[0] = p[0];
    while (n < 4 && (static_cast<unsigned char>(p[n]) & 0xC0) == 0x80) {
        out[n] = p[n];
        ++n;
    }
    return n;
}

// The bytes that escaped_unit consumed, as opposed to those it wrote: '&' is one byte read but two
// written. Both must split the text alike, or sysmenu_settext would skip or repeat bytes.
size_t source_length(const char *p) {
    if (*p == '&') return 1;
    size_t n = 1;
    while (n < 4 && (static_cast<unsigned char>(p[n]) & 0xC0) == 0x80) ++n;
    return n;
}

// Reads, changes and writes back one item; false when the item cannot be read.
template <class Change>
bool change_item(t_hmenu menu, long position, Change change) {
    // The whole item is read first and written back, so the fields that the change does not touch
    // keep their values. Positions are 1-based and sysmenu_index turns them into the platform's
    // index.
    plat::MenuItem item;
    plat::MenuHandle native = sysmenu_native(menu);
    int index = sysmenu_index(position);
    if (!plat::menu_getitem(native, index, &item)) return false;
    change(item);
    return plat::menu_setitem(native, index, item);
}

}  // namespace

extern "C" {

RUX_API void sysmenu_appenditem(t_hmenu menu, const char *text) {
    if (!text) return;
    if (is_raw_text(text)) {
        sysmenu_appendrawitem(menu, text);
        return;
    }
    // The item is appended with a dummy text and then given the real one by sysmenu_settext, which
    // doubles each '&' and cuts long texts. A raw text skips both steps.
    plat::MenuItem placeholder;
    placeholder.text = u"C";
    // If the insertion fails, going on would overwrite the text of the item that was last before.
    if (!plat::menu_insertitem(sysmenu_native(menu), -1, placeholder)) return;
    sysmenu_settext(menu, plat::menu_itemcount(sysmenu_native(menu)), text);
}

RUX_API void sysmenu_appendrawitem(t_hmenu menu, const char *text) {
    plat::MenuItem item;
    if (!plat::menu_isvalid(sysmenu_native(menu))) return;
    // The text is converted before anything is inserted, so invalid UTF-8 leaves the menu
    // unchanged.
    if (!rux::sysmenu_toutf16(text, &item.text)) {
        error("sysmenu_appendrawitem: text is not valid UTF-8");
        return;
    }
    plat::menu_insertitem(sysmenu_native(menu), -1, item);
}

RUX_API void sysmenu_appendseparator(t_hmenu menu) {
    plat::MenuItem item;
    item.separator = true;
    plat::menu_insertitem(sysmenu_native(menu), -1, item);
}

// Doubles each '&' so that the menu shows it as a character and does not take it as a mnemonic
// mark: "A&B" is stored as "A&&B". A null text changes nothing.
RUX_API void sysmenu_settext(t_hmenu menu, long position, const char *text) {
    if (!text) return;
    // Whole units only: a cut never splits a character or leaves half of an "&&".
    char buffer[kTextBuffer];
    size_t used = 0;
    for (const char *p = text; *p;) {
        char unit[4];
        size_t n = escaped_unit(p, unit);
        // At most 511 bytes are used, which leaves one for the terminator. With 510 used, an "&&"
        // would reach 512, so the text ends before it.
        if (used + n > kTextBuffer - 1) break;
        std::memcpy(buffer + used, unit, n);
        used += n;
        p += source_length(p);
    }
    buffer[used] = '\0';
    sysmenu_processitemtext(buffer, menu, position);
}

// Sets the text as given, with no doubling of '&', so a caller can pass mnemonic marks through.
// Invalid UTF-8 leaves the item as it was.
RUX_API void sysmenu_processitemtext(const char *text, t_hmenu menu, long position) {
    std::u16string wide;
    if (!rux::sysmenu_toutf16(text, &wide)) {
        error("sysmenu_processitemtext: text is not valid UTF-8");
        return;
    }
    bool set = change_item(menu, position, [&](plat::MenuItem &item) {
        // Giving a text to a separator turns it into an ordinary item.
        item.separator = false;
        item.text = wide;
    });
    if (!set) error("sysmenu_processitemtext: error %d from SetMenuItemInfo", plat::menu_lasterror());
}

RUX_API long sysmenu_gettext(t_hmenu menu, long position, char *buffer) {
    plat::MenuItem item;
    // On an unreadable item the buffer is left untouched and the answer is 0. An empty text does
    // the same, so callers must check the length before they use the buffer.
    if (!buffer || !plat::menu_getitem(sysmenu_native(menu), sysmenu_index(position), &item)) return 0;
    std::string text = rux::sysmenu_toutf8(item.text, kTextUnits);
    if (text.empty()) return 0;
    // The size of the buffer is not known here. It must hold the UTF-8 form of up to 511 UTF-16
    // units, which can take three bytes a unit, and the terminator.
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<long>(text.size());
}

// A negative count from the platform is reported as 0, so callers can loop up to the result.
RUX_API long sysmenu_itemcount(t_hmenu menu) { return std::max(0, plat::menu_itemcount(sysmenu_native(menu))); }

RUX_API void sysmenu_deleteitem(t_hmenu menu, long position) {
    plat::menu_removeitem(sysmenu_native(menu), sysmenu_index(position));
}

RUX_API void sysmenu_deleteallitems(t_hmenu menu) {
    plat::MenuHandle native = sysmenu_native(menu);
    while (plat::menu_itemcount(native) > 0) plat::menu_removeitem(native, 0);
}

RUX_API void sysmenu_setitem(t_hmenu menu, long position, long enable) {
    change_item(menu, position, [&](plat::MenuItem &item) { item.enabled = enable != 0; });
}

RUX_API void sysmenu_checkitem(t_hmenu menu, long position, long check) {
    change_item(menu, position, [&](plat::MenuItem &item) { item.checked = check != 0; });
}

RUX_API long sysmenu_getcheck(t_hmenu menu, long position, long *check) {
    plat::MenuItem item;
    // An item that cannot be read counts as unchecked.
    long checked = plat::menu_getitem(sysmenu_native(menu), sysmenu_index(position), &item) && item.checked ? 1 : 0;
    if (check) *check = checked;
    return checked;
}

RUX_API void sysmenu_cmdid_set(t_hmenu menu, long position, long id) {
    // Ids are kept to 16 bits, the same range that sysmenu_insert accepts when it looks up a bar
    // item by id.
    if (id < 0 || id > 0xFFFF) {
        post("sysmenu_cmdid_set: id out of range");
        return;
    }
    change_item(menu, position, [&](plat::MenuItem &item) { item.id = static_cast<uint32_t>(id); });
}

RUX_API void sysmenu_assignsubmenu(t_hmenu menu, long position, t_hmenu submenu) {
    change_item(menu, position, [&](plat::MenuItem &item) { item.submenu = sysmenu_native(submenu); });
}

// Copies only the separator flag and the text; ids, states and submenus stay behind. The answer is
// 0 in every case, so it tells nothing about how many items were copied.
RUX_API long sysmenu_copyitems(t_hmenu src, long first, long count, t_hmenu dst, long position) {
    long available = std::max(0, plat::menu_itemcount(sysmenu_native(src)));
    if (first < 1 || first > available || count < 1) return 0;
    // Clipped to the items that exist: with 5 items, first 4 and count 10, min(10, 5 - 4 + 1)
    // leaves 2.
    count = std::min(count, available - first + 1);
    for (long k = 1; k <= count; ++k) {
        plat::MenuItem item;
        if (!plat::menu_getitem(sysmenu_native(src), static_cast<int>(first - 1 + k - 1), &item)) continue;
        plat::MenuItem copy;
        copy.separator = item.separator;
        copy.text = item.text;
        // The copies go after the item at the given position: 0 puts the first copy at the front,
        // and 3 puts it at index 3, the fourth place. Positions beyond INT_MAX append.
        long at = position > INT_MAX ? -1 : position + k - 1;  // 0-based: the copy lands at 1-based position + k
        plat::menu_insertitem(sysmenu_native(dst), at >= 0 && at <= INT_MAX ? static_cast<int>(at) : -1, copy);
    }
    return 0;
}

}
