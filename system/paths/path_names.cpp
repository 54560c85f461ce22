// Path names: the spellings of names and the conversion between them (path_nameconform), and
// the small name helpers.
//
// A name is read as one of five forms: relative (to the application folder), root, support
// (volume "KQ4"), volume (a drive or server, which do not exist here) and absolute POSIX. On
// this platform the root is the only volume, so a root name and an absolute name are the same
// thing, and the "volume form" of the system drive is the root prefix of the spelling.
#include <cstring>
#include <string>
#include <vector>

#include "path.h"

namespace {

enum class Form { Empty, Relative, Root, Support, Volume };

// A parsed name: its form, the volume name (volume and support forms) and the components
// joined by '/'.
struct Parsed {
    Form form = Form::Empty;
    std::string volume;
    std::string rest;
};

struct Style {
    char sep;
    const char *relative;
    const char *root;
    const char *volume_suffix;  // written after a volume name
};

const Style kSlash{'/', "./", "/", ":/"};
const Style kColon{':', ":", "^:", ":"};

const Style &style_of(long style) { return style == PATH_STYLE_COLON ? kColon : kSlash; }

bool any_sep(char c) { return c == '/' || c == ':' || c == '\\'; }

bool is_support_volume(const std::string &v) {
    return v.size() == 3 && (v[0] == 'K' || v[0] == 'k') && v[1] == 'Q' && v[2] == '4';
}

// Appends the characters from `i` on, every separator written as '/'. In an absolute POSIX
// name only '/' separates.
void append_rest(const std::string &in, size_t i, bool posix, std::string &rest) {
    for (; i < in.size(); ++i) {
        char c = in[i];
        rest += (posix ? c == '/' : any_sep(c)) ? '/' : c;
    }
}

Parsed parse(std::string in) {
    Parsed p;
    if (in.size() > 2 && in[0] == '.' && in[1] == '.' && any_sep(in[2])) in = "./" + in;
    if (in.empty()) return p;
    short kind = 0;
    if (in[0] == '/') {
        // An absolute POSIX name.
        p.form = Form::Root;
        append_rest(in, (in.size() > 1 && in[1] == '/') ? 2 : 1, true, p.rest);
    } else if (in.size() > 1 && in[0] == '\\' && in[1] == '\\') {
        // \\server\share\...: the server is read as a volume.
        size_t i = 2;
        while (i < in.size() && !any_sep(in[i])) p.volume += in[i++];
        while (i < in.size() && any_sep(in[i])) ++i;
        p.form = Form::Volume;
        append_rest(in, i, false, p.rest);
    } else if (path_nameisrelative(in.c_str(), &kind)) {
        p.form = Form::Relative;
        append_rest(in, kind == 1 ? 1 : 2, false, p.rest);
    } else if (in[0] == '\\' || in[0] == '^') {
        p.form = Form::Root;
        append_rest(in, (in.size() > 1 && any_sep(in[1])) ? 2 : 1, false, p.rest);
    } else {
        size_t i = 0;
        while (i < in.size() && !any_sep(in[i]) && i < MAX_PATH_CHARS - 1) p.volume += in[i++];
        for (int skipped = 0; skipped < 2 && i < in.size() && any_sep(in[i]); ++skipped) ++i;
        p.form = is_support_volume(p.volume) ? Form::Support : Form::Volume;
        append_rest(in, i, false, p.rest);
    }
    return p;
}

std::string join(const std::string &a, const std::string &b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return (a.back() == '/' ? a : a + "/") + b;
}

// The components of a folder known by id, as the rest of a root name.
bool folder_rest(short path, std::string &rest) {
    std::string full;
    if (!path || !rux::pathtable_fullname(path, full)) return false;
    rest = parse(full).rest;
    return true;
}

// `rest` lies inside `prefix` (whole components); `remainder` gets what follows it.
bool inside(const std::string &rest, const std::string &prefix, std::string &remainder) {
    if (prefix.empty()) {
        remainder = rest;
        return true;
    }
    if (rest.compare(0, prefix.size(), prefix) != 0) return false;
    if (rest.size() == prefix.size()) {
        remainder.clear();
        return true;
    }
    if (rest[prefix.size()] != '/') return false;
    remainder = rest.substr(prefix.size() + 1);
    return true;
}

// Relative and support names made absolute (root form); false when a needed folder is missing.
bool make_absolute(Parsed &p) {
    std::string base;
    if (p.form == Form::Relative) {
        if (!folder_rest(path_getapppath(), base)) return false;
    } else if (p.form == Form::Support) {
        if (!folder_rest(path_getsupportpath(), base)) return false;
    } else {
        return true;
    }
    p.rest = join(base, p.rest);
    p.form = Form::Root;
    p.volume.clear();
    return true;
}

bool apply_type(Parsed &p, long type) {
    if (p.form == Form::Empty) return true;
    std::string remainder, base;
    switch (type) {
    case PATH_TYPE_ABSOLUTE:
    case PATH_TYPE_ABSOLUTE2:
        return make_absolute(p);
    case PATH_TYPE_RELATIVE:
        if (p.form == Form::Relative) return true;
        if (p.form != Form::Root) return false;
        if (!folder_rest(path_getapppath(), base) || !inside(p.rest, base, remainder)) return false;
        p.form = Form::Relative;
        p.rest = remainder;
        return true;
    case PATH_TYPE_ROOT:
        if (!make_absolute(p)) return false;
        return p.form == Form::Root;
    case PATH_TYPE_SUPPORT:
        if (p.form == Form::Support) return true;
        if (p.form != Form::Root) return false;
        if (!folder_rest(path_getsupportpath(), base) || !inside(p.rest, base, remainder)) return false;
        p.form = Form::Support;
        p.volume = "KQ4";
        p.rest = remainder;
        return true;
    default:
        return true;
    }
}

std::string format(const Parsed &p, const Style &s) {
    std::string out;
    switch (p.form) {
    case Form::Empty: return out;
    case Form::Relative: out = s.relative; break;
    case Form::Root: out = s.root; break;
    case Form::Support:
    case Form::Volume: out = p.volume + s.volume_suffix; break;
    }
    for (char c : p.rest) out += c == '/' ? s.sep : c;
    return out;
}

// Resolves "." and ".." and removes empty components of a root name.
std::string normalise(const std::string &rest) {
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= rest.size()) {
        size_t j = rest.find('/', i);
        if (j == std::string::npos) j = rest.size();
        std::string c = rest.substr(i, j - i);
        if (c == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!c.empty() && c != ".") {
            parts.push_back(c);
        }
        i = j + 1;
    }
    std::string out;
    for (const std::string &c : parts) out += "/" + c;
    return out.empty() ? "/" : out;
}

void copy_out(const std::string &s, char *dst, size_t size) {
    size_t n = s.size() < size - 1 ? s.size() : size - 1;
    std::memcpy(dst, s.data(), n);
    dst[n] = 0;
}

}  // namespace

namespace rux {

bool path_conform(const std::string &src, std::string &dst, long style, long type) {
    dst.clear();
    Parsed p = parse(src);
    if (!apply_type(p, type)) return false;
    dst = format(p, style_of(style));
    return true;
}

bool path_nativename(const std::string &name, std::string &native) {
    native.clear();
    if (name.empty() || name.size() >= MAX_PATH_CHARS) return false;
    Parsed p = parse(name);
    if (!make_absolute(p) || p.form != Form::Root) return false;
    native = normalise(p.rest);
    return native.size() < MAX_PATH_CHARS;
}

bool path_joinname(short path, const char *name, std::string &native) {
    std::string folder;
    if (path > 0 || !pathtable_fullname(path, folder)) return false;
    if (!name || !*name) {
        native = folder;
        return true;
    }
    std::string joined = folder;
    if (joined.back() != '/') joined += '/';
    joined += name;
    return path_nativename(joined, native);
}

std::string path_lastcomponent(const std::string &fullname) {
    size_t slash = fullname.find_last_of('/');
    return slash == std::string::npos ? fullname : fullname.substr(slash + 1);
}

}  // namespace rux

extern "C" {

RUX_API short path_nameconform(const char *src, char *dst, long style, long type) {
    if (!src || !dst) return -1;
    dst[0] = 0;
    std::string out;
    if (!rux::path_conform(src, out, style, type)) return -1;
    copy_out(out, dst, MAX_PATH_CHARS);
    return 0;
}

RUX_API short path_nameisrelative(const char *name, short *kind) {
    short k = 0;
    if (name) {
        if (name[0] == ':') k = 1;
        else if (name[0] == '.' && (name[1] == '/' || name[1] == '\\')) k = 2;
    }
    if (kind) *kind = k;
    return k ? 1 : 0;
}

RUX_API char path_getseparator(const char *name) {
    if (!name) return 0;
    for (const char *p = name; *p; ++p) {
        if (*p == ':') return p[1] == '/' ? '/' : p[1] == '\\' ? '\\' : ':';
        if (*p == '\\' || *p == '/') return *p;
    }
    return 0;
}

RUX_API void path_nameaddslash(char *name) {
    if (!name) return;
    size_t len = std::strlen(name);
    if (len && any_sep(name[len - 1])) return;
    if (len + 1 >= MAX_PATH_CHARS) return;
    name[len] = '/';
    name[len + 1] = 0;
}

RUX_API long path_splitnames(const char *fullname, char *folder, char *name) {
    if (folder) folder[0] = 0;
    if (name) name[0] = 0;
    if (!fullname) return 0;
    std::string full(fullname);
    const bool posix = !full.empty() && full[0] == '/';
    auto is_sep = [posix](char c) { return posix ? c == '/' : any_sep(c); };
    size_t end = full.size();
    while (end > 1 && is_sep(full[end - 1])) --end;  // a trailing separator is not the split
    size_t split = std::string::npos;
    for (size_t i = end; i-- > 0;)
        if (is_sep(full[i])) {
            split = i;
            break;
        }
    if (split == std::string::npos) {
        std::string f = full.substr(0, end);
        if (folder) copy_out(f, folder, MAX_PATH_CHARS);
        return static_cast<long>(f.size());
    }
    std::string f = (posix && split == 0) ? "/" : full.substr(0, split);
    std::string n = full.substr(split + 1, end - split - 1);
    if (folder) copy_out(f, folder, MAX_PATH_CHARS);
    if (name) copy_out(n, name, MAX_FILENAME_CHARS);
    return static_cast<long>(n.size());
}

}  // extern "C"
