// Bounds of font sizes and transforms as a vector picture gives them.
#include "graphics/pictures/jsvg_values.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace rux::graphics::svgvalues {

namespace {

// Reads the numbers, units and functions in a picture's attribute and style text and turns them
// into upper bounds on size and scale. The scanner next_number feeds lengths, font sizes,
// transform arguments and the two folds over a text's numbers, while unit_size says what a unit is
// measured against. Font sizes gather in a FontBound the caller owns and are raised only by
// maximum, so values can be added in any order. Transforms multiply part by part, and text that
// can't be followed falls back to product_of_numbers. Nothing is kept between calls.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = 3.14159265358979323846;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
// The backslash belongs here so that "2\" gets the unit "\", which unit_size doesn't know, rather
// than an empty unit, which would count as pixels.
bool is_unit_char(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '%' || c == '\\'; }

// Only `a` is lowered, so `b` must be given in lower case.
bool equals(std::string_view a, const char *b) { return lower(a) == b; }

enum class Base { pixels, inherited, viewport };

// A length unit's size in pixels, in inherited sizes or in hundredths of the viewport; `known`
// (when given) tells whether the unit is one of the picture's syntax.
double unit_size(std::string_view unit, Base &base, bool *known = nullptr) {
    base = Base::pixels;
    if (known) *known = true;
    const std::string u = lower(unit);
    if (u.empty() || u == "px") return 1;
    if (u == "pt") return 4.0 / 3.0;
    if (u == "pc") return 16;
    if (u == "in") return 96;
    if (u == "cm") return 96 / 2.54;
    if (u == "mm") return 96 / 25.4;
    if (u == "q") return 96 / 101.6;
    if (u == "%") {
        base = Base::inherited;
        // A percentage is a fraction of the inherited size: 150% gives 150 * 0.01 = 1.5.
        return 0.01;
    }
    if (u == "em" || u == "ex" || u == "ch" || u == "rem" || u == "ic" || u == "cap" || u == "lh" || u == "rlh") {
        base = Base::inherited;
        return 1;
    }
    if (u == "vw" || u == "vh" || u == "vmin" || u == "vmax" || u == "vi" || u == "vb") {
        // The size is left in hundredths of the viewport, so 5vw gives 5 and the caller multiplies
        // by a hundredth of the viewport's width.
        base = Base::viewport;
        return 1;
    }
    // A unit not known here: the largest absolute one.
    if (known) *known = false;
    return 96;
}

// An angle in degrees from a number and its unit.
double degrees(double value, std::string_view unit) {
    const std::string u = lower(unit);
    if (u == "rad") return value * 180 / kPi;
    if (u == "grad") return value * 0.9;
    if (u == "turn") return value * 360;
    return value;
}

// The largest singular value of a shear by t = tan(angle), in closed form. At 45 degrees t is 1
// and the result (1 + sqrt(5)) / 2, about 1.618; at 0 it is 1.
double skew_norm(double angle_degrees) {
    const double t = std::fabs(std::tan(angle_degrees * kPi / 180));
    return (t + std::sqrt(t * t + 4)) / 2;
}

}  // namespace

// The squared singular values add up to t and multiply to det * det, so the larger is the upper
// root of a quadratic. For a = 2, d = 3 and the rest 0, t is 13, det 6 and disc 25, which gives
// sqrt((13 + 5) / 2) = 3.
double matrix_norm(double a, double b, double c, double d) {
    const double t = a * a + b * b + c * c + d * d;
    const double det = a * d - b * c;
    const double disc = t * t - 4 * det * det;
    // For a pure rotation disc is 0 in exact terms, and rounding can push it just below; the clamp
    // keeps the inner root from becoming NaN.
    return std::sqrt((t + std::sqrt(disc > 0 ? disc : 0)) / 2);
}

// Changes ASCII letters only and keeps the byte length, so an index found in the result also fits
// the original text.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string_view trim(std::string_view s) {
    const char *ws = " \t\r\n\f";
    const size_t a = s.find_first_not_of(ws);
    // Blank text has to leave here, since substr would throw on npos.
    if (a == std::string_view::npos) return {};
    return s.substr(a, s.find_last_not_of(ws) - a + 1);
}

// Tries each position in turn, so names, brackets and commas are skipped: "translate(10px,-5)"
// gives 10 with "px", then -5 with no unit. `unit` is a view into `text`, and `value` and `unit`
// are left unset when the result is false.
bool next_number(std::string_view text, size_t &pos, double &value, std::string_view &unit) {
    const size_t n = text.size();
    for (; pos < n; ++pos) {
        size_t i = pos;
        if (text[i] == '+' || text[i] == '-') ++i;
        const size_t mantissa = i;
        while (i < n && is_digit(text[i])) ++i;
        if (i < n && text[i] == '.') {
            ++i;
            while (i < n && is_digit(text[i])) ++i;
        }
        // At least one digit, and not a lone point.
        const std::string_view digits = text.substr(mantissa, i - mantissa);
        if (digits.empty() || digits == ".") continue;
        // An exponent counts only when a digit follows: "2e3" is 2000, but "2em" stays 2 with the
        // unit "em".
        if (i < n && (text[i] == 'e' || text[i] == 'E')) {
            size_t j = i + 1;
            if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
            if (j < n && is_digit(text[j])) {
                while (j < n && is_digit(text[j])) ++j;
                i = j;
            }
        }
        // from_chars takes no plus sign, so it starts past the sign, which is put back from
        // text[pos] below; `pos` must not move before that.
        const char *first = text.data() + mantissa;
        const char *last = text.data() + i;
        double v = 0;
        // Out of range leaves v at 0, so without this 1e999 would count as nothing.
        if (std::from_chars(first, last, v).ec == std::errc::result_out_of_range) v = kInf;
        value = text[pos] == '-' ? -v : v;
        size_t u = i;
        while (u < n && is_unit_char(text[u])) ++u;
        unit = text.substr(i, u - i);
        pos = u;
        return true;
    }
    return false;
}

// Only the first number counts and its sign is dropped: "2in" gives 192, "50%" gives -1.
double length_pixels(std::string_view value) {
    size_t pos = 0;
    double v;
    std::string_view unit;
    if (!next_number(value, pos, v, unit)) return -1;
    Base base = Base::pixels;
    bool known = false;
    const double size = unit_size(unit, base, &known);
    return known && base == Base::pixels ? std::fabs(v) * size : -1;
}

// The floor of 1 keeps a fraction from shrinking the bound: "0.5 4" gives 4. Text without numbers
// gives 1.
double product_of_numbers(std::string_view text) {
    double product = 1;
    size_t pos = 0;
    double v;
    std::string_view unit;
    while (next_number(text, pos, v, unit)) product *= std::fmax(1, std::fabs(v));
    return product;
}

// Units are ignored: "0 0 200 100" gives 300, with 200 in `most`. Text without numbers gives 0 for
// both.
double sum_of_numbers(std::string_view text, double *most) {
    double sum = 0, largest = 0;
    size_t pos = 0;
    double v;
    std::string_view unit;
    while (next_number(text, pos, v, unit)) {
        sum += std::fabs(v);
        largest = std::fmax(largest, std::fabs(v));
    }
    if (most) *most = largest;
    return sum;
}

void font_size_bound(std::string_view value, FontBound &b) {
    std::string_view v = trim(value);
    const std::string low = lower(v);
    // Cuts off "!important", which would otherwise keep a keyword from matching and a lone number
    // from reaching the end of the value.
    if (const size_t bang = low.find('!'); bang != std::string::npos) v = trim(v.substr(0, bang));
    const std::string word = lower(v);
    static const char *const keywords[] = {"xx-small", "x-small", "small", "medium", "large", "x-large", "xx-large",
                                           "xxx-large"};
    for (const char *k : keywords)
        if (word == k) {
            // Each of these keywords counts the same, xx-small as much as xxx-large.
            b.abs = std::fmax(b.abs, 48);
            return;
        }
    if (word == "larger" || word == "smaller") {
        b.rel = std::fmax(b.rel, 1.5);
        return;
    }
    size_t pos = 0;
    double number = 0;
    std::string_view unit;
    if (!next_number(v, pos, number, unit)) return;  // no size: the inherited one stays
    size_t first = v.find_first_not_of("+-");
    // True only when one number with its unit fills the whole value. "x5" also ends at its number,
    // but its first character sends it to the expression case below.
    if (pos == v.size() && first != std::string_view::npos && (is_digit(v[first]) || v[first] == '.')) {
        Base base = Base::pixels;
        double size = std::fabs(number) * unit_size(unit, base);
        // fmax passes over a NaN, which would leave the bound too low.
        if (std::isnan(size)) size = kInf;
        // Just one field is raised: 1.5em goes to `rel`, 3vw to `view`, 12px to `abs`.
        double &to = base == Base::pixels ? b.abs : base == Base::inherited ? b.rel : b.view;
        to = std::fmax(to, size);
        return;
    }
    // An expression or several values: whatever its numbers can make, either way.
    const double most = product_of_numbers(v) * 96;
    b.abs = std::fmax(b.abs, most);
    b.rel = std::fmax(b.rel, most);
    b.view = std::fmax(b.view, most);
}

// Splits at blanks, slashes and commas and adds each piece that may be a size. In "700 12px/14px
// serif" the weight and the line height count as well, so `abs` becomes 700.
void font_shorthand_bound(std::string_view value, FontBound &b) {
    size_t i = 0;
    const size_t n = value.size();
    while (i < n) {
        while (i < n && (value[i] == ' ' || value[i] == '\t' || value[i] == '\r' || value[i] == '\n' || value[i] == '/' ||
                         value[i] == ','))
            ++i;
        size_t j = i;
        while (j < n && !(value[j] == ' ' || value[j] == '\t' || value[j] == '\r' || value[j] == '\n' ||
                          value[j] == '/' || value[j] == ','))
            ++j;
        if (j > i) {
            // A piece with a bracket or an escape is handed on with all the text after it, since
            // the split cuts "calc(1px + 2em)" at its blanks. A family name that merely contains
            // "small" holds no number and adds nothing.
            const std::string_view token = value.substr(i, j - i);
            const char c = token[0];
            if (is_digit(c) || c == '.' || c == '+' || c == '-' || equals(token, "larger") || equals(token, "smaller") ||
                lower(token).find("large") != std::string::npos || lower(token).find("small") != std::string::npos ||
                equals(token, "medium"))
                font_size_bound(token, b);
            else if (token.find('(') != std::string_view::npos || token.find('\\') != std::string_view::npos)
                font_size_bound(value.substr(i), b);
        }
        i = j;
    }
}

// The norm of a product is at most the product of the norms, so the parts multiply: "scale(2)
// rotate(30) scale(3,1)" gives 2 * 1 * 3 = 6.
double transform_norm(std::string_view value) {
    const std::string_view v = trim(value);
    if (v.empty() || equals(v, "none")) return 1;
    double norm = 1;
    size_t i = 0;
    const size_t n = v.size();
    while (i < n) {
        while (i < n && (v[i] == ' ' || v[i] == '\t' || v[i] == '\r' || v[i] == '\n' || v[i] == ',')) ++i;
        if (i >= n) break;
        size_t j = i;
        while (j < n && ((v[j] >= 'a' && v[j] <= 'z') || (v[j] >= 'A' && v[j] <= 'Z') || is_digit(v[j]))) ++j;
        const std::string name = lower(v.substr(i, j - i));
        while (j < n && (v[j] == ' ' || v[j] == '\t' || v[j] == '\r' || v[j] == '\n')) ++j;
        const size_t close = j < n && v[j] == '(' ? v.find(')', j) : std::string_view::npos;
        // The parts read so far still count, and the rest goes by its numbers: "scale(2) foo 5"
        // gives 2 * 5 = 10.
        if (name.empty() || close == std::string_view::npos) return norm * product_of_numbers(v.substr(i));
        const std::string_view args = v.substr(j + 1, close - j - 1);
        double a[6] = {0, 0, 0, 0, 0, 0};
        std::string_view units[6];
        size_t count = 0, pos = 0;
        double x;
        std::string_view unit;
        while (count < 6 && next_number(args, pos, x, unit)) {
            units[count] = unit;
            a[count++] = x;
        }
        double part;
        // A plain scale may fall below 1, as it shrinks both axes, but scalex and scaley are held
        // at 1 or more because the other axis keeps its full size.
        if (name == "matrix" && count >= 4) part = matrix_norm(a[0], a[1], a[2], a[3]);
        else if (name.rfind("translate", 0) == 0 || name.rfind("rotate", 0) == 0) part = 1;
        else if (name == "scale" && count >= 1) part = std::fmax(std::fabs(a[0]), std::fabs(count > 1 ? a[1] : a[0]));
        else if ((name == "scalex" || name == "scaley" || name == "scalez") && count >= 1) part = std::fmax(1, std::fabs(a[0]));
        else if (name == "scale3d" && count >= 2) part = std::fmax(1, std::fmax(std::fabs(a[0]), std::fabs(a[1])));
        else if ((name == "skewx" || name == "skewy") && count >= 1) part = skew_norm(degrees(a[0], units[0]));
        else if (name == "skew" && count >= 1) {
            const double tx = std::tan(degrees(a[0], units[0]) * kPi / 180);
            const double ty = count > 1 ? std::tan(degrees(a[1], units[1]) * kPi / 180) : 0;
            // The root of the sum of the squared entries is never below the largest singular
            // value: skew(45) gives sqrt(3), about 1.73, where the exact norm is about 1.62.
            part = std::sqrt(2 + tx * tx + ty * ty);
        } else {
            part = product_of_numbers(args);
        }
        // Infinite entries can make a part NaN; as infinity it still reads as no finite bound.
        norm *= std::isnan(part) ? kInf : part;
        i = close + 1;
    }
    return norm;
}

void declarations(std::string_view css, const std::function<void(const std::string &, std::string_view)> &each) {
    // Every mark that can end a declaration ends a piece: splitting too often only makes more
    // pieces, while a string or a comment read wrongly could hide a declaration.
    size_t start = 0;
    const size_t n = css.size();
    // Reads `start` by reference, so it has to run before `start` moves on. A selector such as
    // "a:hover" comes out as a declaration too, named "a".
    auto piece = [&](size_t end) {
        const std::string_view p = css.substr(start, end - start);
        // The first colon splits; later ones stay in the value.
        const size_t colon = p.find(':');
        if (colon == std::string_view::npos) return;
        const std::string_view name = trim(p.substr(0, colon));
        if (name.empty()) return;
        each(name.find('\\') != std::string_view::npos ? std::string("\\") : lower(name), trim(p.substr(colon + 1)));
    };
    for (size_t i = 0; i < n; ++i) {
        const char c = css[i];
        // Opening and closing marks both split, so declarations inside a comment are handed on as
        // well.
        const bool comment = i + 1 < n && ((c == '/' && css[i + 1] == '*') || (c == '*' && css[i + 1] == '/'));
        if (c == ';' || c == '{' || c == '}' || comment) {
            piece(i);
            // Steps over the mark's second character, which would otherwise become part of the
            // next name.
            if (comment) ++i;
            start = i + 1;
        }
    }
    // The last declaration needs no closing mark.
    if (start < n) piece(n);
}

}  // namespace rux::graphics::svgvalues
