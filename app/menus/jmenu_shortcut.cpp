// Shortcuts: the short text of the interface file parsed into a key record, the text shown at
// the right of an item, and the accelerator table built from every item's shortcut.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "jmenu.h"
#include "rux_hashtab.h"

namespace {

// Replaced as a whole by jmenu_buildaccelerators and only read elsewhere, so a shortcut changed
// after the last build has no effect until the next one.
std::vector<rux::Accelerator> g_table;

// Accelerator flags.
constexpr uint8_t kVirtKey = 1, kShift = 4, kControl = 8, kAlt = 16;
constexpr long kMostFunctionKey = 24;
constexpr uint16_t kDeleteKey = 46;

}  // namespace

namespace rux {

// Gives the virtual-key code of a US keyboard in the low byte, plus 0x100 when Shift is needed:
// 'a' gives 0x41 and 'A' gives 0x141. A character with no key gives -1.
int jmenu_vkeyscan(unsigned char c) {
    if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
    if (c >= 'A' && c <= 'Z') return 0x100 | c;
    if (c >= '0' && c <= '9') return c;
    static const char kShifted[] = ")!@#$%^&*(";
    // The position in the string is the digit: '%' is at index 5 and gives 0x135. The test for
    // zero is needed because strchr would also find the terminator.
    if (const char *p = c ? std::strchr(kShifted, c) : nullptr) return 0x100 | ('0' + static_cast<int>(p - kShifted));
    struct Punct {
        char plain, shifted;
        int vk;
    };
    static const Punct kPunct[] = {{'-', '_', 0xBD}, {'=', '+', 0xBB}, {'[', '{', 0xDB}, {']', '}', 0xDD},
                                   {'\\', '|', 0xDC}, {';', ':', 0xBA}, {'\'', '"', 0xDE}, {',', '<', 0xBC},
                                   {'.', '>', 0xBE}, {'/', '?', 0xBF}, {'`', '~', 0xC0}};
    for (const Punct &p : kPunct) {
        if (c == static_cast<unsigned char>(p.plain)) return p.vk;
        if (c == static_cast<unsigned char>(p.shifted)) return 0x100 | p.vk;
    }
    if (c == ' ') return ' ';
    if (c == '\t') return 0x09;
    if (c == '\r') return 0x0D;
    return -1;
}

}  // namespace rux

namespace {

// Both fields count, because jcommand_setshortcut clears a shortcut by zeroing the kind alone and
// leaves the old key in place.
bool has_shortcut(const t_jmenukey &k) { return k.key != 0 && k.kind != 0; }

long collect(t_hashtab_entry *e, std::vector<const t_jmenuitem *> *items) {
    auto *item = reinterpret_cast<const t_jmenuitem *>(e->value);
    if (item && has_shortcut(item->shortcut)) items->push_back(item);
    return 0;
}

}  // namespace

namespace rux {

// The reference outlives a rebuild, but pointers to single entries do not.
const std::vector<Accelerator> &jmenu_accelerators() {
    jmenu_readinterface_now();
    return g_table;
}

// Flags must match exactly, including the virtual-key bit that each entry carries. When two items
// share a shortcut the first in the table wins; 0 means no match.
uint32_t jmenu_accelerator_find(uint16_t key, uint8_t flags) {
    jmenu_readinterface_now();
    for (const Accelerator &a : g_table)
        if (a.key == key && a.flags == flags) return a.id;
    return 0;
}

}  // namespace rux

extern "C" {

// The record is cleared first, so empty text, a function number out of range or a final byte
// beyond ASCII leaves no shortcut. Modifier words are found anywhere in the text, in lower case
// only: "shift-F5" gives kind 2, fnum 5, modifiers 1.
void jcommand_parseshortcut(t_symbol *text, t_jmenukey *key) {
    if (!key) return;
    *key = t_jmenukey{};
    if (!text || !text->name || !*text->name) return;
    const char *s = text->name;
    int16_t modifiers = 0;
    if (std::strstr(s, "shift")) modifiers |= 1;
    if (std::strstr(s, "alt") || std::strstr(s, "opt")) modifiers |= 2;
    // A capital F with text after it means a function key. As the last character it is an ordinary
    // letter, so "cmd-F" falls through to kind 1 with key 'F'.
    const char *f = std::strchr(s, 'F');
    if (f && f[1]) {
        // Keyboards have F1 to F24; another number names no key.
        long n = std::strtol(f + 1, nullptr, 10);
        if (n >= 1 && n <= kMostFunctionKey) {
            key->kind = 2;
            key->key = 16;
            key->fnum = static_cast<int16_t>(n);
            key->modifiers = modifiers;
        }
        return;
    }
    const bool del = std::strstr(s, "del") != nullptr;
    const auto last = static_cast<unsigned char>(s[std::strlen(s) - 1]);
    // The last byte of a character beyond ASCII is no character of its own (and would cut the
    // item's text in half).
    if (!del && last >= 0x80) return;
    key->kind = 1;
    key->modifiers = modifiers;
    // The value 9 stands for Delete; jmenu_itemtext and jmenu_buildaccelerators both test for it.
    key->key = del ? 9 : last;
}

void jcommand_setshortcut(t_symbol *text, t_jcommand *command) {
    if (!command) return;
    if (!text || !text->name || !*text->name) {
        command->shortcut.kind = 0;
        return;
    }
    jcommand_parseshortcut(text, &command->shortcut);
}

// Only the first character equal to navkey is marked, and case matters. Label "Open" with navkey
// 'O' and a plain 'O' shortcut becomes "&Open", a tab and "Ctrl+O". Text longer than the buffer is
// cut.
void jmenu_itemtext(char *out, size_t size, const char *label, char navkey, const t_jmenukey *key) {
    if (!out || size == 0) return;
    std::string text;
    bool marked = false;
    for (const char *p = label ? label : ""; *p; ++p) {
        if (!marked && navkey && *p == navkey) {
            text += '&';
            marked = true;
        }
        text += *p;
    }
    if (key && has_shortcut(*key)) {
        text += '\t';
        if (key->key == 9) {
            text += "Del";
        } else {
            if ((key->modifiers & 4) || key->kind == 1) text += "Ctrl+";
            if (key->modifiers & 1) text += "Shift+";
            if (key->modifiers & 2) text += "Alt+";
            if (key->kind == 2)
                text += "F" + std::to_string(key->fnum);
            else
                text += static_cast<char>(key->key);
        }
    }
    std::snprintf(out, size, "%s", text.c_str());
}

// Works from the items' shortcuts, not the commands', and leaves out items whose key cannot be
// typed.
void jmenu_buildaccelerators(void) {
    std::vector<const t_jmenuitem *> items;
    if (t_hashtab *registry = rux::jmenu_items_byid())
        hashtab_funall(registry, reinterpret_cast<t_method>(collect), &items);
    std::vector<rux::Accelerator> table;
    table.reserve(items.size());
    for (const t_jmenuitem *item : items) {
        const t_jmenukey &k = item->shortcut;
        rux::Accelerator a{kVirtKey, 0, static_cast<uint32_t>(item->id)};
        if (k.kind == 1 && k.key == 9) {
            // The item shows "Del" alone, so the plain Delete key runs it (no Control).
            a.key = kDeleteKey;
        } else if (k.kind == 1) {
            a.flags |= kControl;
            int scan = rux::jmenu_vkeyscan(static_cast<unsigned char>(k.key));
            if (scan < 0) continue;  // no key types this character
            a.key = static_cast<uint16_t>(scan & 0xFF);
            // A letter's case must not demand Shift: "cmd-S" holds a capital S, yet means Ctrl+S.
            // Other characters do need it: '+' scans as 0x1BB, so key 0xBB gets the Shift flag.
            if (!std::isalpha(static_cast<unsigned char>(k.key))) {
                if (scan & 0x100) a.flags |= kShift;
                if (scan & 0x200) a.flags |= kControl;
                if (scan & 0x400) a.flags |= kAlt;
            }
        } else {
            // Keeps the sum below within 112 to 135, the virtual keys of F1 to F24; F5 becomes
            // 116.
            if (k.fnum < 1 || k.fnum > kMostFunctionKey) continue;
            a.key = static_cast<uint16_t>(111 + k.fnum);
        }
        if (k.modifiers & 1) a.flags |= kShift;
        if (k.modifiers & 2) a.flags |= kAlt;
        if (k.modifiers & 4) a.flags |= kControl;
        table.push_back(a);
    }
    // The finished table takes over in one step, and the old entries are freed when the local
    // vector goes out of scope.
    g_table.swap(table);
}

}  // extern "C"
