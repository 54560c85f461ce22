// The lists of file types that dialogs offer, built from the caller's type list and the
// file-format registry, and the type lists themselves.
#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "rux_dialog.h"
#include "dialog.h"
#include "system/files/fileformat.h"
#include "system/paths/xpcoll_entry.h"

namespace {

// Turns the caller's type codes and the registered suffixes into the filter entries of a dialog,
// and answers questions about them by matching text patterns. An entry's pattern is a list such as
// "*.a;*.b", which dialog_makefilters builds and pattern_has takes apart, so both must keep to the
// same form. dialog_retype uses that match to swap or add a name's extension. The type lists for
// callers and the type of a file judged by its name are made here too. No state is kept between
// calls.
std::string type_text(t_fourcc type) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) text += static_cast<char>((type >> shift) & 0xff);
    return text;
}

// The pointers refer into the given vector, which must outlive the result and stay unchanged.
std::vector<const rux::DialogFormat *> suffixes_of(const std::vector<rux::DialogFormat> &formats, t_fourcc type) {
    std::vector<const rux::DialogFormat *> out;
    for (const rux::DialogFormat &f : formats)
        if (f.type == type) out.push_back(&f);
    return out;
}

// The extension of a name (after its last '.', which must follow the last '/'), or "".
std::string extension_of(const std::string &name) {
    size_t dot = name.find_last_of('.');
    size_t slash = name.find_last_of('/');
    // A dot before the last slash belongs to a folder: "a.b/c" has its dot at 1 and its slash at
    // 3, so there is no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
    return name.substr(dot + 1);
}

// Compares without regard to case. For "*.a;*.b" and "b" the first item spans 0 to 3, the next
// search starts at 4 and "*.b" matches. After the last item the start is one past the size, which
// ends the loop.
bool pattern_has(const std::string &pattern, const std::string &ext) {
    size_t start = 0;
    while (start <= pattern.size()) {
        size_t end = pattern.find(';', start);
        if (end == std::string::npos) end = pattern.size();
        std::string item = pattern.substr(start, end - start);
        size_t dot = item.find('.');
        // "*.*" takes every extension.
        if (dot != std::string::npos && (item.substr(dot + 1) == "*" || strcasecmp(item.substr(dot + 1).c_str(), ext.c_str()) == 0))
            return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

namespace rux {

bool typelist_contains(long count, const t_fourcc *types, t_fourcc type) {
    // No list means no restriction, so every type passes.
    if (count <= 0 || !types) return true;
    for (long i = 0; i < count; ++i)
        if (types[i] == type) return true;
    return false;
}

std::vector<DialogFilter> dialog_makefilters(const std::vector<DialogFormat> &formats, const t_fourcc *types,
                                             long count, bool alldocs) {
    std::vector<DialogFilter> out;
    out.push_back({"All Files (*.*)", "*.*"});
    // A null list is treated as empty, which leaves "All Files" as the only entry.
    if (!types) count = 0;
    if (alldocs && count > 0) {
        std::string description = "All Documents (*", pattern;
        bool any = false;
        for (long i = 0; i < count; ++i)
            for (const DialogFormat *f : suffixes_of(formats, types[i])) {
                description += f->suffix + ", ";
                pattern += "*" + f->suffix + ";";
                any = true;
            }
        // Listed types may have no registered suffix. Without this test pop_back would run on an
        // empty pattern, which is undefined.
        if (any) {
            description.replace(description.size() - 2, 2, ")");
            pattern.pop_back();
            out.push_back({description, pattern});
        }
    }
    for (long i = 0; i < count; ++i) {
        std::vector<const DialogFormat *> own = suffixes_of(formats, types[i]);
        // A type without a suffix gets no entry, so the list can be shorter than the caller's
        // types.
        if (own.empty()) continue;
        // Described as the first registration of the type's first suffix is.
        const DialogFormat *first = nullptr;
        // The search covers the formats of all types, so the description can come from another
        // type that registered the same suffix earlier. If it is empty, the four characters of the
        // type code are used.
        for (const DialogFormat &f : formats)
            if (strcasecmp(f.suffix.c_str(), own[0]->suffix.c_str()) == 0) {
                first = &f;
                break;
            }
        std::string description = first && !first->description.empty() ? first->description + " (*"
                                                                         : type_text(types[i]) + " Files (*";
        std::string pattern = "*";
        // The separator goes before each suffix but the first: ".a" and ".b" give "*.a" and then
        // "*.a;*.b".
        for (size_t k = 0; k < own.size(); ++k) {
            description += (k ? ", *" : "") + own[k]->suffix;
            pattern += (k ? ";*" : "") + own[k]->suffix;
        }
        out.push_back({description + ")", pattern});
    }
    return out;
}

// Index 1 stands for "All Files", so the first listed type gives 2 and the second 3. A type not in
// the list, or a null list, gives 1.
long dialog_filterindex(const t_fourcc *types, long count, t_fourcc select) {
    for (long i = 0; types && i < count; ++i)
        if (types[i] == select) return 1 + i + 1;
    return 1;
}

std::string dialog_retype(const std::string &name, const std::string &pattern,
                          const std::vector<DialogFilter> &filters, const std::string &defext) {
    std::string out = name;
    std::string ext = extension_of(out);
    if (!ext.empty()) {
        if (pattern_has(pattern, ext)) return out;
        // An extension is removed only if some entry other than "*.*" knows it; "*.*" would match
        // everything. With the pattern "*.b", "x.a" becomes "x" and then "x.b" if "*.a" is
        // offered, while an unknown "x.z" keeps its ending and becomes "x.z.b".
        for (const DialogFilter &f : filters)
            if (f.pattern != "*.*" && pattern_has(f.pattern, ext)) {
                out.erase(out.size() - ext.size() - 1);
                break;
            }
    }
    std::string next;
    // The default extension is preferred only where the pattern accepts it. Otherwise "*.a;*.b"
    // gives "a", the text after the dot of its first item.
    if (!defext.empty() && pattern_has(pattern, defext)) {
        next = defext;
    } else {
        std::string firstitem = pattern.substr(0, pattern.find(';'));
        size_t dot = firstitem.find('.');
        next = dot == std::string::npos ? std::string("*") : firstitem.substr(dot + 1);
    }
    if (next == "*" || next.empty()) return out;
    return out + "." + next;
}

}  // namespace rux

// With a null list the entries are only counted, so a caller can ask for the size first. All three
// flags together give 1 + 3 + 1 = 5 entries, and the array is not checked for room.
extern "C" RUX_API void typelist_make(t_fourcc *types, long flags, short *count) {
    short n = 0;
    auto add = [&](t_fourcc t) {
        if (types) types[n] = t;
        ++n;
    };
    if (flags & TYPELIST_EXTERNS) add(FOURCC('i', 'L', 'a', 'F'));
    if (flags & TYPELIST_PATCHERS) {
        add(FOURCC('J', 'S', 'O', 'N'));
        add(FOURCC('r', 'u', 'x', 'b'));
        add(FOURCC('T', 'E', 'X', 'T'));
    }
    if (flags & TYPELIST_COLLECTIVES) add(FOURCC('v', 'q', '@', 'c'));
    if (count) *count = n;
}

extern "C" short fileformat_typeinpath(short path, const char *name, t_fourcc *type) {
    if (!type) return 1;
    *type = 0;
    if (!name) return 1;
    // A positive path id is looked up as a collective, where the entry itself gives the type and a
    // missing one returns 1. Other ids go by the suffix alone.
    if (path > 0) return rux::xpcoll_entryinfo(name, path, type, nullptr, 0) == 0 ? 0 : 1;
    if (!std::strrchr(name, '.')) return 1;
    fileformat_gettype(type, name, path, nullptr, 0, 0);
    return 0;
}
