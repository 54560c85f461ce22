// How far the preprocessor's macro expansion grows a GLSL text. The driver's compiler expands
// macros without limit (a few lines of nested definitions grow into billions of tokens), so a
// text is expanded here first, under a budget, and refused when it grows past it.
#pragma once

#include <cstddef>

namespace pxm::gl {

// The most tokens macro expansion may add to a text's own.
constexpr size_t kGlslMostExpandedTokens = 16384;

// True when expanding the text's macros (definitions, function-like calls with their arguments,
// token pasting, rescanning, and the expressions of "#if" and "#elif") adds at most `most` tokens
// to the text's own, and nests no deeper than a real program does.
bool pxm_gl_shader_glsl_expansion_fits(const char *text, size_t length, size_t most = kGlslMostExpandedTokens);

}  // namespace pxm::gl
