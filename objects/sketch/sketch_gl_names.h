// The names of GL's enumerations that the sketch messages take: each table maps symbols to GL
// values, with a fallback for any other name, and where a message also takes a number, a short
// list of numbers (indices into the list, not GL values).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "objects/sketch/sketch.h"

namespace rux::sketch {

class NameTable {
public:
    NameTable(std::initializer_list<std::pair<const char *, uint32_t>> names, uint32_t fallback,
              std::initializer_list<std::pair<long, uint32_t>> numbers = {}, uint32_t number_fallback = 0);
    // Interns the names (once).
    void intern();
    uint32_t by_name(t_symbol *s) const;
    bool has(t_symbol *s) const;
    uint32_t by_number(long n) const;
    // The atom's value by name (a symbol) or by number (a long or a float); `none` when there
    // is no such atom.
    uint32_t of(long ac, const t_atom *av, long i, uint32_t none) const;
    uint32_t fallback() const { return fallback_; }

private:
    std::vector<std::pair<const char *, uint32_t>> names_;
    std::vector<NameEntry> symbols_;
    uint32_t fallback_;
    std::vector<std::pair<long, uint32_t>> numbers_;
    uint32_t number_fallback_;
};

struct GlNames {
    NameTable primitive, shape_primitive, blend, capability, clip_plane, light, face, cull_face, material,
        light_parameter, hint_target, hint_mode, logic_op, matrix, polygon_mode, texgen_coord, texgen_parameter,
        texgen_mode, texture_parameter, texture_value, texenv_mode, fog_mode, clear, light_model;
};
// The tables, made with every name interned on the first call.
const GlNames &gl_names();

}  // namespace rux::sketch
