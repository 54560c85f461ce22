// The values of a vector picture that decide how large its text is laid out (font sizes,
// transforms, view boxes), read as bounds: where a value is in doubt the larger reading counts,
// so that a bound is never below what the renderer makes of the value.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace rux::graphics::svgvalues {

// A number of the picture's syntax (sign, digits, point, exponent) found at `pos` or later, with
// the unit that follows it; false when no number is left. `pos` moves past it.
bool next_number(std::string_view text, size_t &pos, double &value, std::string_view &unit);

// The product of max(1, |n|) over every number of the text: what a value this reading cannot
// follow scales by at most, however its numbers are combined.
double product_of_numbers(std::string_view text);

// The sum of |n| over every number of the text: how far coordinates may reach; `most` (when
// given) gets the largest |n|.
double sum_of_numbers(std::string_view text, double *most = nullptr);

// Where a font size can lead: to an absolute size in pixels, to a factor of the inherited size,
// or to a factor of a hundredth of the viewport.
struct FontBound {
    double abs = 0;
    double rel = 0;
    double view = 0;
};

// Adds what a "font-size" value can give.
void font_size_bound(std::string_view value, FontBound &b);
// Adds what the sizes in a "font" shorthand can give.
void font_shorthand_bound(std::string_view value, FontBound &b);

// A length in pixels: a number in pixels or in an absolute unit; -1 for a relative length (a
// percentage, a size in fonts or in the viewport), an unknown unit or no number at all.
double length_pixels(std::string_view value);

// The largest singular value of [[a, c], [b, d]]: the most that 2-D matrix scales a length by.
double matrix_norm(double a, double b, double c, double d);

// The most a transform list can scale a length by (the product of its parts' norms); a list
// that cannot be read counts by its numbers. Infinite when it reaches no finite bound.
double transform_norm(std::string_view value);

// The declarations of a style text ("name: value", separated by ";", braces or comment marks),
// handed to `each` with the name in lower case. A name that holds an escape is handed as "\\":
// it may stand for any property.
void declarations(std::string_view css, const std::function<void(const std::string &, std::string_view)> &each);

std::string lower(std::string_view s);
std::string_view trim(std::string_view s);

}  // namespace rux::graphics::svgvalues
