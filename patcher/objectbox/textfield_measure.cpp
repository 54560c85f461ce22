// The remembered measures: one table keyed by the font, the wrapping and the text, emptied when
// it grows past a bound (a measure costs a font and a text layout; a look-up costs a hash).
#include "textfield_measure.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "rux_attr.h"
#include "rux_jbox.h"
#include "rux_jfont.h"
#include "rux_symbol.h"
#include "patcher/interface/classattr.h"
#include "platform/threads/plat_signalpipe.h"

namespace rux {

namespace {

constexpr size_t kMostRemembered = 16384;
// A longer text is remembered by its length and a hash of it, not by a copy: the table would
// otherwise keep a copy of every long text it measured.
constexpr size_t kWholeKeyBytes = 4096;

std::mutex g_mutex;
std::unordered_map<std::string, t_textsize> g_sizes;

template <typename T> void put(std::string &key, const T &v) { key.append(reinterpret_cast<const char *>(&v), sizeof v); }

std::string key_of(const t_textfont &f, char kind, double wrap, long flag, const char *text) {
    const std::string_view t(text ? text : "");
    std::string key;
    key.reserve(64 + std::min(t.size(), kWholeKeyBytes));
    key += kind;
    put(key, f.name);
    put(key, f.size);
    put(key, f.weight);
    put(key, f.slant);
    key += f.underline;
    put(key, wrap);
    put(key, flag);
    if (t.size() <= kWholeKeyBytes) {
        key += '=';
        key += t;
    } else {
        key += '#';
        put(key, t.size());
        put(key, std::hash<std::string_view>()(t));
    }
    return key;
}

template <typename Measure> t_textsize remembered(const std::string &key, const t_textfont &f, Measure measure) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_sizes.find(key);
        if (it != g_sizes.end()) return it->second;
    }
    t_textsize size = {0, 0, 0};
    t_jfont *font = jfont_create(f.name ? f.name->name : "", static_cast<t_jgraphics_font_slant>(f.slant),
                                 static_cast<t_jgraphics_font_weight>(f.weight), f.size);
    if (font) {
        if (f.underline) jfont_set_underline(font, 1);
        measure(font, &size);
        jfont_destroy(font);
    }
    // A long text's measure ends early once the program is asked to quit: that one is not kept.
    if (plat::signalpipe_pending()) return size;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_sizes.size() >= kMostRemembered) g_sizes.clear();
    g_sizes.emplace(key, size);
    return size;
}

}  // namespace

bool textfont_of(t_object *box, char underline, t_textfont *font) {
    if (!box || !font) return false;
    jbox_fontface_to_weight_slant(box, &font->weight, &font->slant);
    font->name = object_attr_getsym(box, PATCHER_SYM("fontname"));
    font->size = 0;
    object_attr_getdouble_array(box, PATCHER_SYM("fontsize"), 1, &font->size);
    font->underline = underline ? 1 : 0;
    return true;
}

t_textsize textfont_measure(const t_textfont &font, const char *text) {
    return remembered(key_of(font, 'l', 0, 0, text), font, [&](t_jfont *f, t_textsize *size) {
        jfont_text_measure(f, text, &size->width, &size->height);
        size->lines = 1;
    });
}

t_textsize textfont_measure_wrapped(const t_textfont &font, const char *text, double wrap, long flag) {
    return remembered(key_of(font, 'w', wrap, flag, text), font, [&](t_jfont *f, t_textsize *size) {
        jfont_text_measure_wrapped(f, text, wrap, flag, &size->width, &size->height, &size->lines);
    });
}

}  // namespace rux
