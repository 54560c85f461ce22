// The items of script menus and the text form they take in a script.
#include <cstring>
#include <string>

#include "rux_class.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "objects/menubar/menubar.h"

namespace rux {

namespace {
t_class *g_itemclass = nullptr;
}

void mbitem_initclass() {
    if (g_itemclass) return;
    g_itemclass = class_new("mbitem", nullptr, nullptr, sizeof(t_mbitem), nullptr, 0);
    class_register(gensym("nobox"), g_itemclass);
}

// The parenthesis is taken off before the key is looked for, so "(Paste/V" gives disabled, key V
// and the text Paste. At least one character must stand before the slash: "/V" stays plain text
// with key 0. A last character outside 0x20 to 0x7e leaves the slash in the text.
void mbitem_parse(const char *text, t_symbol **shown, int32_t *key, char *enabled) {
    std::string s = text ? text : "";
    *enabled = 1;
    *key = 0;
    if (!s.empty() && s[0] == '(') {
        *enabled = 0;
        s.erase(0, 1);
    }
    const size_t n = s.size();
    if (n >= 3 && s[n - 2] == '/') {
        const auto c = static_cast<unsigned char>(s[n - 1]);
        if (c >= 0x20 && c < 0x7f) {
            *key = c;
            s.resize(n - 2);
        }
    }
    *shown = gensym(s.c_str());
}

// The reverse of mbitem_parse: a disabled item Paste with key V becomes "(Paste/V" again.
// menubar_save relies on this to write items that read back the same.
std::string mbitem_scripttext(const t_mbitem *item) {
    std::string s = item->enabled ? "" : "(";
    s += item->text ? item->text->name : "";
    if (item->key) {
        s += '/';
        s += static_cast<char>(item->key);
    }
    return s;
}

t_mbitem *mbitem_new(int32_t menu, int32_t number, const char *text) {
    mbitem_initclass();
    auto *item = static_cast<t_mbitem *>(object_alloc(g_itemclass));
    if (!item) return nullptr;
    item->menu = menu;
    item->number = number;
    mbitem_parse(text, &item->text, &item->key, &item->enabled);
    item->appended = 0;
    return item;
}

}  // namespace rux
