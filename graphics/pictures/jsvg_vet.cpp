// The look at a vector picture before it is rendered: bounds of its text's laid-out height, of
// the work it costs, and of the files it names.
//
// A text is laid out at its font size times every scale above it: the transforms and view boxes
// of its ancestors and, for content drawn by reference (a "use", a pattern, a marker, a mask),
// those of the element that refers to it, whose font size it also inherits. Each element's
// bound is computed from the bounds of its parent and of every element that refers to it, so a
// chain of references multiplies as the renderer would; a loop of references that reaches text
// is refused. Where a value or a style sheet cannot be followed exactly, the larger reading
// counts: a real picture lies far below the bound, so only hostile ones meet it.
#include "graphics/pictures/jsvg_vet.h"

#include <expat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "graphics/pictures/jsvg_values.h"
#include "system/files/fileread.h"

namespace rux::graphics {

namespace sv = svgvalues;

namespace {

constexpr double kDefaultFontSize = 12;

enum Kind : unsigned char { kOther, kSvg, kSymbol, kMarker, kPattern, kBoxContent, kText, kStyle, kTref };

struct Node {
    int parent = -1;
    int textroot = -1;        // the text element it lies in, or -1
    Kind kind = kOther;
    bool font = false;        // it sets a font size
    bool userunits = false;   // a marker sized in user units, not stroke widths
    bool boxunits = false;    // its content is in units of the box of what refers to it
    sv::FontBound size;       // the font sizes it may set
    double transform = 1;     // the norm of its own transforms
    double vbw = 0, vbh = 0;  // its view box, when it has one
    double width = -1, height = -1;  // its size in pixels, -1 when relative or not given
    int fontkey = -1;         // the font family and face it sets, or -1 (inherited)
    long breaks = 0;          // for a text element: the line breaks in it
    bool hastref = false;
};

struct Reference {
    int site;
    std::string id;
};

struct Walk {
    XML_Parser parser = nullptr;
    const char *folder = nullptr;
    std::vector<Node> nodes;
    std::vector<int> open;  // the elements not yet ended, innermost last
    std::unordered_map<std::string, std::vector<int>> ids;
    std::vector<Reference> refs;
    std::string sheets;            // the text of every style element
    std::vector<std::string> fontkeys;
    long textelements = 0, textbytes = 0, allbreaks = 0;
    double span = 1;               // the largest single number: no viewport or stroke is wider
    double reach = 1;              // the largest sum of one value's numbers: no box is wider
    std::string why;

    void refuse(const std::string &reason) {
        if (why.empty()) why = reason;
        XML_StopParser(parser, XML_FALSE);
    }
};

std::string_view local(const char *name) {
    const char *colon = std::strrchr(name, ':');
    return colon ? std::string_view(colon + 1) : std::string_view(name);
}

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Decodes %XX escapes.
std::string percent_decoded(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Whether bytes that are to be a picture of pixels are a document the renderer would lay out
// itself (a vector picture, plain or compressed), past this look.
bool looks_like_document(std::string_view head) {
    size_t i = 0;
    if (starts_with(head, "\xEF\xBB\xBF")) i = 3;
    while (i < head.size() && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n')) ++i;
    if (i < head.size() && head[i] == '<') return true;
    return head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0x1f && static_cast<unsigned char>(head[1]) == 0x8b;
}

// The first bytes of a data address's content.
std::string data_head(std::string_view url) {
    const size_t comma = url.find(',');
    if (comma == std::string_view::npos) return {};
    const std::string_view meta = url.substr(0, comma), body = url.substr(comma + 1);
    if (meta.find(";base64") == std::string_view::npos) return percent_decoded(body.substr(0, 64));
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned bits = 0, count = 0;
    for (size_t i = 0; i < body.size() && out.size() < 16; ++i) {
        const size_t v = alphabet.find(body[i]);
        if (v == std::string::npos) continue;
        bits = (bits << 6) | static_cast<unsigned>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xff);
        }
    }
    return out;
}

// A picture of pixels named by an image: it must be one, not a document or a pipe.
void check_image(Walk &w, std::string_view href) {
    if (starts_with(sv::lower(href.substr(0, 5)), "data:")) {
        const std::string meta = sv::lower(href.substr(0, href.find(',')));
        if (meta.find("svg") != std::string::npos || meta.find("xml") != std::string::npos ||
            looks_like_document(data_head(href)))
            w.refuse("it holds a picture that is itself a vector picture");
        return;
    }
    if (!w.folder) return;  // nothing is read
    std::string name = percent_decoded(href.substr(0, href.find_first_of("?#")));
    if (starts_with(sv::lower(name), "file://")) name = name.substr(7);
    if (name.empty()) return;
    if (name[0] != '/') name = std::string(w.folder) + "/" + name;
    if (!plat::file_stat(name).exists) return;
    int err = 0;
    const int fd = file_openforreading(name, kPictureFile, err);
    if (fd < 0) {
        w.refuse("it names a file that can't be read: " + name);
        return;
    }
    char head[16];
    const ssize_t count = ::read(fd, head, sizeof head);
    ::close(fd);
    if (looks_like_document(std::string_view(head, count > 0 ? static_cast<size_t>(count) : 0))) w.refuse("it names a picture that is itself a vector picture: " + name);
}

// Hands `each` the target of every "url(...)" in a value, unquoted; nothing for an empty one.
template <typename F> void each_url(std::string_view value, F each) {
    for (size_t at = value.find("url("); at != std::string_view::npos; at = value.find("url(", at + 4)) {
        const size_t close = value.find(')', at);
        std::string_view target = sv::trim(value.substr(at + 4, close == std::string_view::npos ? std::string_view::npos : close - at - 4));
        if (!target.empty() && (target.front() == '"' || target.front() == '\'')) target = target.substr(1, target.size() - 2);
        if (!target.empty()) each(target);
    }
}

// Every reference in a value: "#id" joins the references, anything else names another document.
void take_urls(Walk &w, int site, std::string_view value) {
    each_url(value, [&](std::string_view target) {
        if (starts_with(target, "#")) w.refs.push_back({site, std::string(target.substr(1))});
        else w.refuse("it refers to another document");
    });
}

// A font-size, font or transform property, from an attribute or a declaration.
void take_property(Walk &w, Node &n, const std::string &name, std::string_view value) {
    if (name == "font-size" || name == "\\") {
        sv::font_size_bound(value, n.size);
        n.font = true;
    }
    if (name == "font" || name == "\\") {
        sv::font_shorthand_bound(value, n.size);
        n.font = true;
    }
    if (name == "transform" || name == "\\") n.transform *= sv::transform_norm(value);
    if (name == "font-family" || name == "font-weight" || name == "font-style" || name == "font-stretch" ||
        name == "font-variant" || name == "font" || name == "\\") {
        std::string key = (n.fontkey >= 0 ? w.fontkeys[n.fontkey] + "|" : std::string()) + name + ":" + std::string(value);
        if (n.fontkey < 0) {
            n.fontkey = static_cast<int>(w.fontkeys.size());
            w.fontkeys.push_back(std::move(key));
        } else {
            w.fontkeys[n.fontkey] = std::move(key);
        }
    }
}

void on_start(void *user, const XML_Char *qname, const XML_Char **atts) {
    Walk &w = *static_cast<Walk *>(user);
    if (static_cast<long>(w.nodes.size()) >= kSvgMaxElements) {
        w.refuse("it holds more than " + std::to_string(kSvgMaxElements) + " elements");
        return;
    }
    const int self = static_cast<int>(w.nodes.size());
    w.nodes.emplace_back();
    Node &n = w.nodes.back();
    n.parent = w.open.empty() ? -1 : w.open.back();
    w.open.push_back(self);
    const std::string_view name = local(qname);
    if (n.parent >= 0) {
        n.textroot = w.nodes[n.parent].textroot;
        n.fontkey = w.nodes[n.parent].fontkey;
    }
    if (name == "svg") n.kind = kSvg;
    else if (name == "symbol") n.kind = kSymbol;
    else if (name == "marker") n.kind = kMarker;
    else if (name == "pattern") n.kind = kPattern;
    else if (name == "mask" || name == "clipPath" || name == "filter") n.kind = kBoxContent;
    else if (name == "style") n.kind = kStyle;
    else if (name == "tref") n.kind = kTref;
    if (name == "text" && n.textroot < 0) {
        n.kind = kText;
        n.textroot = self;
    }
    if (n.textroot >= 0) {
        if (n.kind == kTref) w.nodes[n.textroot].hastref = true;
        if (++w.textelements > kSvgMaxTextElements)
            w.refuse("it holds more than " + std::to_string(kSvgMaxTextElements) + " text elements");
    }
    if (name == "include") w.refuse("it includes other files");
    const bool image = name == "image" || name == "feImage";
    for (const XML_Char **a = atts; a && a[0]; a += 2) {
        const std::string_view att = local(a[0]);
        const std::string_view value = a[1];
        if (att == "id") {
            w.ids[std::string(value)].push_back(self);
            continue;
        }
        if (att == "href") {
            if (starts_with(value, "#")) w.refs.push_back({self, std::string(value.substr(1))});
            else if (image) check_image(w, value);
            else if (name != "a" && !value.empty()) w.refuse("it refers to another document");
            continue;
        }
        if (att == "class") continue;
        if (value.find("url(") != std::string_view::npos) take_urls(w, self, value);
        double most = 0;
        w.reach = std::fmax(w.reach, sv::sum_of_numbers(value, &most));
        w.span = std::fmax(w.span, most);
        if (att == "style") {
            sv::declarations(value, [&](const std::string &prop, std::string_view v) { take_property(w, n, prop, v); });
        } else if (att == "patternTransform") {
            n.transform *= sv::transform_norm(value);
        } else if (att == "viewBox") {
            size_t pos = 0;
            double v[4] = {0, 0, 0, 0};
            std::string_view unit;
            for (double &x : v)
                if (!sv::next_number(value, pos, x, unit)) break;
            n.vbw = v[2];
            n.vbh = v[3];
        } else if (att == "width" || att == "markerWidth") {
            n.width = sv::length_pixels(value);
        } else if (att == "height" || att == "markerHeight") {
            n.height = sv::length_pixels(value);
        } else if (att == "markerUnits") {
            n.userunits = value == "userSpaceOnUse";
        } else if (att == "patternContentUnits" || att == "maskContentUnits" || att == "clipPathUnits" ||
                   att == "primitiveUnits") {
            n.boxunits = value == "objectBoundingBox";
        } else {
            take_property(w, n, std::string(att), value);
        }
    }
}

void on_end(void *user, const XML_Char *) {
    Walk &w = *static_cast<Walk *>(user);
    if (!w.open.empty()) w.open.pop_back();
}

void on_text(void *user, const XML_Char *s, int len) {
    Walk &w = *static_cast<Walk *>(user);
    if (w.open.empty()) return;
    Node &n = w.nodes[w.open.back()];
    if (n.kind == kStyle) {
        w.sheets.append(s, static_cast<size_t>(len));
        w.sheets += ';';
        return;
    }
    if (n.textroot < 0) return;
    w.textbytes += len;
    if (w.textbytes > kSvgMaxTextBytes) {
        w.refuse("its text is longer than " + std::to_string(kSvgMaxTextBytes) + " bytes");
        return;
    }
    // Every character that can start a new line of a laid-out text.
    long breaks = 0;
    const auto *c = reinterpret_cast<const unsigned char *>(s);
    for (int i = 0; i < len; ++i) {
        if (c[i] == '\n' || c[i] == '\r' || c[i] == 0x0b || c[i] == 0x0c) ++breaks;
        else if (c[i] == 0xC2 && i + 1 < len && c[i + 1] == 0x85) ++breaks;
        else if (c[i] == 0xE2 && i + 2 < len && c[i + 1] == 0x80 && (c[i + 2] == 0xA8 || c[i + 2] == 0xA9)) ++breaks;
    }
    w.nodes[n.textroot].breaks += breaks;
    w.allbreaks += breaks;
}

void on_instruction(void *user, const XML_Char *target, const XML_Char *) {
    if (std::strcmp(target, "xml-stylesheet") == 0) static_cast<Walk *>(user)->refuse("it loads a style sheet");
}

// The encodings expat does not know whose every ASCII character is itself: read as Latin-1, the
// document's markup is read right.
bool ascii_superset(std::string_view declared) {
    const std::string e = sv::lower(declared);
    for (const char *prefix : {"windows-", "cp125", "iso-8859-", "iso8859-", "latin", "koi8", "macintosh", "ascii"})
        if (starts_with(e, prefix)) return true;
    return false;
}

// The encoding the XML declaration names, or empty.
std::string declared_encoding(std::string_view text) {
    const std::string_view head = text.substr(0, std::min<size_t>(text.size(), 256));
    if (!starts_with(head, "<?xml")) return {};
    const size_t end = head.find("?>");
    const size_t at = head.find("encoding");
    if (at == std::string_view::npos || (end != std::string_view::npos && at > end)) return {};
    const size_t q = head.find_first_of("\"'", at);
    if (q == std::string_view::npos) return {};
    const size_t q2 = head.find(head[q], q + 1);
    return q2 == std::string_view::npos ? std::string() : std::string(head.substr(q + 1, q2 - q - 1));
}

// True when nothing in the document can name text, a picture, a reference or a style sheet: the
// renderer meets nothing there that the walk would refuse. Only for text whose markup is ASCII.
bool plainly_harmless(std::string_view text) {
    size_t first = starts_with(text, "\xEF\xBB\xBF") ? 3 : 0;
    while (first < text.size() && (text[first] == ' ' || text[first] == '\t' || text[first] == '\r' || text[first] == '\n'))
        ++first;
    if (first >= text.size() || text[first] != '<') return false;
    const std::string enc = declared_encoding(text);
    if (!enc.empty() && sv::lower(enc) != "utf-8" && !ascii_superset(enc)) return false;
    // Entities can spell any of these without their letters standing in the text.
    for (const char *needle : {"text", "mage", "href", "url(", "include", "stylesheet", "import", "ENTITY"})
        if (memmem(text.data(), text.size(), needle, std::strlen(needle))) return false;
    // The smallest element takes four bytes; more elements than the bound are counted by the walk.
    return text.size() <= 4 * static_cast<size_t>(kSvgMaxElements) ||
           std::count(text.begin(), text.end(), '<') <= kSvgMaxElements;
}

bool parse(Walk &w, const char *data, size_t size, const char *encoding, XML_Error &code) {
    w.parser = XML_ParserCreate(encoding);
    if (!w.parser) return false;
    XML_SetUserData(w.parser, &w);
    XML_SetElementHandler(w.parser, on_start, on_end);
    XML_SetCharacterDataHandler(w.parser, on_text);
    XML_SetProcessingInstructionHandler(w.parser, on_instruction);
    const bool ok = XML_Parse(w.parser, data, static_cast<int>(size), XML_TRUE) == XML_STATUS_OK;
    code = XML_GetErrorCode(w.parser);
    XML_ParserFree(w.parser);
    w.parser = nullptr;
    return ok;
}

// The scale an element adds to what it holds: its transforms, its view box mapped onto its size,
// and the box or stroke units its content is drawn in. A size not known here stands at `span`
// (a viewport, or a stroke width) or at `reach` (the box of what refers to it).
double own_scale(const Node &n, bool root, double span, double reach) {
    double s = n.transform;
    const bool viewbox = n.vbw > 0 && n.vbh > 0;
    if (viewbox && (n.kind == kSvg || n.kind == kSymbol || n.kind == kMarker || n.kind == kPattern)) {
        // The outermost picture without a size of its own is laid out at its view box's; a
        // pattern's tile is sized in the box of what it fills.
        double w = n.width >= 0 ? n.width : root ? n.vbw : span;
        double h = n.height >= 0 ? n.height : root ? n.vbh : span;
        if (n.kind == kPattern) w = h = reach;
        s *= std::fmax(w / n.vbw, h / n.vbh);
    }
    if (n.kind == kMarker && !n.userunits) s *= span;
    if (n.boxunits && (n.kind == kBoxContent || (n.kind == kPattern && !viewbox))) s *= reach;
    return s;
}

struct Bound {
    double font = kDefaultFontSize;
    double scale = 1;
};

}  // namespace

bool svg_vet(const char *data, size_t size, const char *folder, SvgVetting &out) {
    out = SvgVetting();
    if (!data || size == 0) {
        out.picture = false;
        return false;
    }
    const std::string_view text(data, size);
    if (plainly_harmless(text)) return true;

    Walk w;
    w.folder = folder;
    XML_Error code = XML_ERROR_NONE;
    bool parsed = parse(w, data, size, nullptr, code);
    if (!parsed && code == XML_ERROR_UNKNOWN_ENCODING && w.why.empty() && ascii_superset(declared_encoding(text))) {
        w = Walk();
        w.folder = folder;
        parsed = parse(w, data, size, "ISO-8859-1", code);
    }
    if (!w.why.empty()) {
        out.why = w.why;
        return false;
    }
    if (!parsed) {
        if (code == XML_ERROR_UNKNOWN_ENCODING || code == XML_ERROR_INCORRECT_ENCODING) {
            out.why = "its encoding is not one that can be read";
        } else {
            out.picture = false;
        }
        return false;
    }

    // The style sheets: what they set may apply to any element.
    Node sheet;
    std::vector<std::string> sheetrefs;
    long sheetfonts = 0;
    if (!w.sheets.empty()) {
        if (sv::lower(w.sheets).find("@import") != std::string::npos) {
            out.why = "it loads a style sheet";
            return false;
        }
        sv::declarations(w.sheets, [&](const std::string &prop, std::string_view v) {
            take_property(w, sheet, prop, v);
            if (prop.rfind("font", 0) == 0 || prop == "\\") ++sheetfonts;
            each_url(v, [&](std::string_view t) {
                if (starts_with(t, "#")) sheetrefs.emplace_back(t.substr(1));
                else w.why = "it refers to another document";
            });
        });
        if (!w.why.empty()) {
            out.why = w.why;
            return false;
        }
    }

    // Which elements refer to each element.
    const size_t count = w.nodes.size();
    std::vector<std::vector<int>> referrers(count);
    for (const Reference &r : w.refs) {
        auto it = w.ids.find(r.id);
        if (it == w.ids.end()) continue;
        for (int target : it->second) referrers[static_cast<size_t>(target)].push_back(r.site);
    }
    // What a style sheet refers to is drawn where no element tells: it may hold no text.
    std::vector<bool> sheettarget(count, false);
    for (const std::string &id : sheetrefs) {
        auto it = w.ids.find(id);
        if (it != w.ids.end())
            for (int target : it->second) sheettarget[static_cast<size_t>(target)] = true;
    }

    // The bounds, each element's after those of its parent and of what refers to it.
    std::vector<Bound> bound(count);
    std::vector<unsigned char> state(count, 0);  // 0 not yet, 1 under way, 2 done
    std::vector<int> stack;
    double extent = 0;
    std::unordered_set<std::string> fonts;
    for (size_t start = 0; start < count; ++start) {
        if (w.nodes[start].textroot < 0 || state[start] == 2) continue;
        stack.push_back(static_cast<int>(start));
        while (!stack.empty()) {
            const int e = stack.back();
            const Node &n = w.nodes[static_cast<size_t>(e)];
            state[static_cast<size_t>(e)] = 1;
            if (sheettarget[static_cast<size_t>(e)]) {
                out.why = "a style sheet refers to content that holds text";
                return false;
            }
            int pending = -1;
            if (n.parent >= 0 && state[static_cast<size_t>(n.parent)] != 2) pending = n.parent;
            for (int r : referrers[static_cast<size_t>(e)]) {
                if (pending >= 0) break;
                if (state[static_cast<size_t>(r)] == 1) {
                    out.why = "its references form a loop";
                    return false;
                }
                if (state[static_cast<size_t>(r)] != 2) pending = r;
            }
            if (pending >= 0) {
                if (state[static_cast<size_t>(pending)] == 1) {
                    out.why = "its references form a loop";
                    return false;
                }
                stack.push_back(pending);
                continue;
            }
            Bound in;
            if (n.parent >= 0) in = bound[static_cast<size_t>(n.parent)];
            for (int r : referrers[static_cast<size_t>(e)]) {
                in.font = std::fmax(in.font, bound[static_cast<size_t>(r)].font);
                in.scale = std::fmax(in.scale, bound[static_cast<size_t>(r)].scale);
            }
            Bound b;
            const double viewport = std::fmax(1, w.span / 100);
            b.font = std::fmax(in.font, std::fmax(n.size.abs, std::fmax(n.size.rel * in.font, n.size.view * viewport)));
            b.font = std::fmax(b.font, std::fmax(sheet.size.abs, std::fmax(sheet.size.rel * in.font, sheet.size.view * viewport)));
            b.scale = in.scale * own_scale(n, n.parent < 0, w.span, w.reach) * std::fmax(1, sheet.transform);
            bound[static_cast<size_t>(e)] = b;
            state[static_cast<size_t>(e)] = 2;
            stack.pop_back();
        }
    }
    for (size_t e = 0; e < count; ++e) {
        const Node &n = w.nodes[e];
        if (n.textroot < 0) continue;
        const Node &root = w.nodes[static_cast<size_t>(n.textroot)];
        const double lines = 1.0 + static_cast<double>(root.breaks) + (root.hastref ? static_cast<double>(w.allbreaks) : 0);
        const double tall = bound[e].font * bound[e].scale * lines;
        extent = std::isnan(tall) ? HUGE_VAL : std::fmax(extent, tall);
        fonts.insert((n.fontkey >= 0 ? w.fontkeys[static_cast<size_t>(n.fontkey)] : std::string()) + "@" +
                     std::to_string(bound[e].font) + "x" + std::to_string(bound[e].scale));
    }
    if (!(extent <= kSvgMaxTextExtent)) {
        out.why = "its text could be laid out too large for the renderer";
        return false;
    }
    if (static_cast<long>(fonts.size()) + sheetfonts > kSvgMaxFonts) {
        out.why = "it uses more than " + std::to_string(kSvgMaxFonts) + " fonts";
        return false;
    }
    out.textextent = extent;
    return true;
}

}  // namespace rux::graphics
