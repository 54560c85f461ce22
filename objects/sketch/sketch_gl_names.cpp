// The name tables of the sketch's GL messages.
#include "objects/sketch/sketch_gl_names.h"

#include <GL/gl.h>

namespace rux::sketch {

// Translates symbols and small numbers into GL enum values. A NameTable starts with plain C
// strings, and intern turns them into symbols; by_name and has search only those symbols, so a
// table finds no name until it is interned. make_names fills the tables, intern_all prepares them,
// and names keeps the one finished set that gl_names hands out read-only. From then on the tables
// do not change, and lookups are linear searches through short lists.
NameTable::NameTable(std::initializer_list<std::pair<const char *, uint32_t>> names, uint32_t fallback,
                     std::initializer_list<std::pair<long, uint32_t>> numbers, uint32_t number_fallback)
    : names_(names), fallback_(fallback), numbers_(numbers), number_fallback_(number_fallback) {}

// Builds symbols_ from names_, in the same order. The constructor does not do it, so whoever makes
// a table must call this before the first lookup by name.
void NameTable::intern() {
    // A filled list means the work is done; without this check a second call would append all the
    // names again.
    if (!symbols_.empty()) return;
    // gensym returns the same pointer for the same spelling, which lets the lookups compare
    // addresses instead of text.
    for (const auto &n : names_) symbols_.push_back({gensym(n.first), n.second});
}

// Returns the value of the first entry with this symbol. The result alone does not tell a match
// from a miss: in the blend table "zero" and an unknown name both give GL_ZERO. Callers that must
// know the difference ask has first.
uint32_t NameTable::by_name(t_symbol *s) const {
    for (const NameEntry &e : symbols_)
        if (e.name == s) return e.value;
    // A null symbol or one from outside the table ends here, and so would any name looked up
    // before intern.
    return fallback_;
}

// Tells whether the name is really listed. gldisable and glenable use it because their table's
// fallback, 0, must not be passed to GL.
bool NameTable::has(t_symbol *s) const {
    for (const NameEntry &e : symbols_)
        if (e.name == s) return true;
    return false;
}

// Looks a number up as a position in the message's list, not as a GL value: in the light table 3
// gives GL_LIGHT3. The lists leave out numbers whose answer equals number_fallback_, which is why
// 0 is often not listed.
uint32_t NameTable::by_number(long n) const {
    for (const auto &e : numbers_)
        if (e.first == n) return e.second;
    // This fallback is separate from the one for names. A table built without numbers returns 0
    // for any number, so a message that accepts numbers needs a table with a number list or a
    // fitting number fallback.
    return number_fallback_;
}

// Separates three cases. In the matrix table, with GL_MODELVIEW as none, no atom gives
// GL_MODELVIEW, the number 1 gives GL_PROJECTION and the symbol "texture" gives GL_TEXTURE.
uint32_t NameTable::of(long ac, const t_atom *av, long i, uint32_t none) const {
    // none covers only an absent atom. An atom that is present but unknown takes the table's own
    // fallback, so the two defaults can differ, as they do for blend factors.
    if (!has_arg(ac, i)) return none;
    const long type = atom_gettype(av + i);
    // Numbers are tested before names, and a float is converted to a long first, so 2.0 finds the
    // same entry as 2.
    if (type == A_LONG || type == A_FLOAT) return by_number(atom_getlong(av + i));
    // Any other atom type is treated as a name, and a symbol that is not listed gives the name
    // fallback.
    return by_name(sym_arg(ac, av, i));
}

namespace {

// Builds the 24 tables with their names still uninterned. Several spellings may share a value:
// "tri_strip", "triangle_strip" and "tri_grid" all give GL_TRIANGLE_STRIP. The last value of a
// table without numbers is its name fallback; a table with numbers ends in a second fallback for
// those. Some fallbacks are 0, either because the caller checks has first or because GL then
// rejects the call.
GlNames make_names() {
    // The tables are matched to the members of GlNames by position alone. All have the same type,
    // so two tables in the wrong order would still compile and each message would get the other's
    // values. A new table must go in the same place here and in the struct. Equal numbers also
    // mean different things in different tables: 1 is GL_BACK for a face, GL_PROJECTION for a
    // matrix and GL_LINE for a polygon mode.
    return GlNames{
        // primitive
        NameTable({{"points", GL_POINTS},
                   {"lines", GL_LINES},
                   {"line_loop", GL_LINE_LOOP},
                   {"line_strip", GL_LINE_STRIP},
                   {"triangles", GL_TRIANGLES},
                   {"tri_strip", GL_TRIANGLE_STRIP},
                   {"triangle_strip", GL_TRIANGLE_STRIP},
                   {"tri_fan", GL_TRIANGLE_FAN},
                   {"triangle_fan", GL_TRIANGLE_FAN},
                   {"quads", GL_QUADS},
                   {"quad_strip", GL_QUAD_STRIP},
                   {"polygon", GL_POLYGON},
                   {"tri_grid", GL_TRIANGLE_STRIP},
                   {"quad_grid", GL_QUAD_STRIP}},
                  GL_LINES),
        // shape primitive
        NameTable({{"points", GL_POINTS},
                   {"lines", GL_LINES},
                   {"line_strip", GL_LINE_STRIP},
                   {"line_loop", GL_LINE_LOOP},
                   {"triangles", GL_TRIANGLES},
                   {"tri_strip", GL_TRIANGLE_STRIP},
                   {"tri_grid", GL_TRIANGLE_STRIP},
                   {"tri_fan", GL_TRIANGLE_FAN},
                   {"quads", GL_QUADS},
                   {"quad_strip", GL_QUAD_STRIP},
                   {"quad_grid", GL_QUAD_STRIP},
                   {"polygon", GL_POLYGON}},
                  GL_QUAD_STRIP),
        // blend
        NameTable({{"zero", GL_ZERO},
                   {"one", GL_ONE},
                   {"src_color", GL_SRC_COLOR},
                   {"one_minus_src_color", GL_ONE_MINUS_SRC_COLOR},
                   {"dst_color", GL_DST_COLOR},
                   {"one_minus_dst_color", GL_ONE_MINUS_DST_COLOR},
                   {"src_alpha", GL_SRC_ALPHA},
                   {"one_minus_src_alpha", GL_ONE_MINUS_SRC_ALPHA},
                   {"dst_alpha", GL_DST_ALPHA},
                   {"one_minus_dst_alpha", GL_ONE_MINUS_DST_ALPHA},
                   {"src_alpha_saturate", GL_SRC_ALPHA_SATURATE}},
                  GL_ZERO,
                  {{1, GL_ONE},
                   {2, GL_DST_COLOR},
                   {3, GL_SRC_COLOR},
                   {4, GL_ONE_MINUS_DST_COLOR},
                   {5, GL_ONE_MINUS_SRC_COLOR},
                   {6, GL_SRC_ALPHA},
                   {7, GL_ONE_MINUS_SRC_ALPHA},
                   {8, GL_DST_ALPHA},
                   {9, GL_ONE_MINUS_DST_ALPHA},
                   {10, GL_SRC_ALPHA_SATURATE}},
                  GL_ZERO),
        // capability (an unknown name calls nothing)
        NameTable({{"fog", GL_FOG},
                   {"lighting", GL_LIGHTING},
                   {"texture", GL_TEXTURE_2D},
                   {"line_stipple", GL_LINE_STIPPLE},
                   {"polygon_stipple", GL_POLYGON_STIPPLE},
                   {"cull_face", GL_CULL_FACE},
                   {"alpha_test", GL_ALPHA_TEST},
                   {"blend", GL_BLEND},
                   {"index_logic_op", GL_INDEX_LOGIC_OP},
                   {"color_logic_op", GL_COLOR_LOGIC_OP},
                   {"dither", GL_DITHER},
                   {"stencil_test", GL_STENCIL_TEST},
                   {"depth_test", GL_DEPTH_TEST},
                   {"clip_plane0", GL_CLIP_PLANE0},
                   {"clip_plane1", GL_CLIP_PLANE1},
                   {"clip_plane2", GL_CLIP_PLANE2},
                   {"clip_plane3", GL_CLIP_PLANE3},
                   {"clip_plane4", GL_CLIP_PLANE4},
                   {"clip_plane5", GL_CLIP_PLANE5},
                   {"light0", GL_LIGHT0},
                   {"light1", GL_LIGHT1},
                   {"light2", GL_LIGHT2},
                   {"light3", GL_LIGHT3},
                   {"light4", GL_LIGHT4},
                   {"light5", GL_LIGHT5},
                   {"light6", GL_LIGHT6},
                   {"light7", GL_LIGHT7},
                   {"texture_gen_s", GL_TEXTURE_GEN_S},
                   {"texture_gen_t", GL_TEXTURE_GEN_T},
                   {"texture_gen_r", GL_TEXTURE_GEN_R},
                   {"texture_gen_q", GL_TEXTURE_GEN_Q},
                   {"point_smooth", GL_POINT_SMOOTH},
                   {"line_smooth", GL_LINE_SMOOTH},
                   {"polygon_smooth", GL_POLYGON_SMOOTH},
                   {"scissor_test", GL_SCISSOR_TEST},
                   {"color_material", GL_COLOR_MATERIAL},
                   {"normalize", GL_NORMALIZE},
                   {"auto_normal", GL_AUTO_NORMAL},
                   {"polygon_offset_point", GL_POLYGON_OFFSET_POINT},
                   {"polygon_offset_line", GL_POLYGON_OFFSET_LINE},
                   {"polygon_offset_fill", GL_POLYGON_OFFSET_FILL}},
                  0),
        // clip plane
        NameTable({{"clip_plane0", GL_CLIP_PLANE0},
                   {"clip_plane1", GL_CLIP_PLANE1},
                   {"clip_plane2", GL_CLIP_PLANE2},
                   {"clip_plane3", GL_CLIP_PLANE3},
                   {"clip_plane4", GL_CLIP_PLANE4},
                   {"clip_plane5", GL_CLIP_PLANE5}},
                  GL_CLIP_PLANE0,
                  {{1, GL_CLIP_PLANE1}, {2, GL_CLIP_PLANE2}, {3, GL_CLIP_PLANE3}, {4, GL_CLIP_PLANE4}, {5, GL_CLIP_PLANE5}},
                  GL_CLIP_PLANE0),
        // light
        NameTable({{"light0", GL_LIGHT0},
                   {"light1", GL_LIGHT1},
                   {"light2", GL_LIGHT2},
                   {"light3", GL_LIGHT3},
                   {"light4", GL_LIGHT4},
                   {"light5", GL_LIGHT5},
                   {"light6", GL_LIGHT6},
                   {"light7", GL_LIGHT7}},
                  GL_LIGHT0,
                  {{1, GL_LIGHT1}, {2, GL_LIGHT2}, {3, GL_LIGHT3}, {4, GL_LIGHT4}, {5, GL_LIGHT5}, {6, GL_LIGHT6},
                   {7, GL_LIGHT7}},
                  GL_LIGHT0),
        // face
        NameTable({{"front", GL_FRONT}, {"back", GL_BACK}}, GL_FRONT_AND_BACK, {{1, GL_BACK}, {2, GL_FRONT}},
                  GL_FRONT_AND_BACK),
        // cull face
        NameTable({{"front", GL_FRONT}, {"back", GL_BACK}, {"front_and_back", GL_FRONT_AND_BACK}}, GL_BACK,
                  {{2, GL_FRONT}, {3, GL_FRONT_AND_BACK}}, GL_BACK),
        // material
        NameTable({{"ambient", GL_AMBIENT},
                   {"diffuse", GL_DIFFUSE},
                   {"specular", GL_SPECULAR},
                   {"emission", GL_EMISSION},
                   {"shininess", GL_SHININESS},
                   {"ambient_and_diffuse", GL_AMBIENT_AND_DIFFUSE}},
                  GL_AMBIENT_AND_DIFFUSE),
        // light parameter
        NameTable({{"ambient", GL_AMBIENT},
                   {"diffuse", GL_DIFFUSE},
                   {"specular", GL_SPECULAR},
                   {"position", GL_POSITION},
                   {"spot_direction", GL_SPOT_DIRECTION},
                   {"spot_exponent", GL_SPOT_EXPONENT},
                   {"spot_cutoff", GL_SPOT_CUTOFF},
                   {"constant_attenuation", GL_CONSTANT_ATTENUATION},
                   {"linear_attenuation", GL_LINEAR_ATTENUATION},
                   {"quadratic_attenuation", GL_QUADRATIC_ATTENUATION}},
                  GL_AMBIENT),
        // hint target, hint mode
        NameTable({{"perspective_correction", GL_PERSPECTIVE_CORRECTION_HINT},
                   {"point_smooth", GL_POINT_SMOOTH_HINT},
                   {"line_smooth", GL_LINE_SMOOTH_HINT},
                   {"polygon_smooth", GL_POLYGON_SMOOTH_HINT},
                   {"fog", GL_FOG_HINT}},
                  0),
        NameTable({{"fastest", GL_FASTEST}, {"nicest", GL_NICEST}, {"dont_care", GL_DONT_CARE}}, 0),
        // logic op (GL_AND_INVERTED has no name)
        NameTable({{"clear", GL_CLEAR},
                   {"and", GL_AND},
                   {"and_inverse", GL_AND_REVERSE},
                   {"copy", GL_COPY},
                   {"noop", GL_NOOP},
                   {"xor", GL_XOR},
                   {"or", GL_OR},
                   {"nor", GL_NOR},
                   {"equiv", GL_EQUIV},
                   {"invert", GL_INVERT},
                   {"or_reverse", GL_OR_REVERSE},
                   {"copy_inverted", GL_COPY_INVERTED},
                   {"or_inverted", GL_OR_INVERTED},
                   {"nand", GL_NAND},
                   {"set", GL_SET}},
                  GL_COPY),
        // matrix
        NameTable({{"modelview", GL_MODELVIEW}, {"projection", GL_PROJECTION}, {"texture", GL_TEXTURE}}, GL_MODELVIEW,
                  {{1, GL_PROJECTION}, {2, GL_TEXTURE}}, GL_MODELVIEW),
        // polygon mode
        NameTable({{"fill", GL_FILL}, {"line", GL_LINE}, {"point", GL_POINT}}, GL_FILL, {{1, GL_LINE}, {2, GL_POINT}},
                  GL_FILL),
        // texture generation: coordinate, parameter, mode
        NameTable({{"s", GL_S}, {"t", GL_T}, {"r", GL_R}, {"q", GL_Q}}, GL_S,
                  {{0, GL_S}, {1, GL_T}, {2, GL_R}, {3, GL_Q}}, GL_S),
        NameTable({{"texture_gen_mode", GL_TEXTURE_GEN_MODE}, {"object_plane", GL_OBJECT_PLANE}, {"eye_plane", GL_EYE_PLANE}},
                  GL_TEXTURE_GEN_MODE, {{1, GL_OBJECT_PLANE}, {2, GL_EYE_PLANE}}, GL_TEXTURE_GEN_MODE),
        NameTable({{"object_linear", GL_OBJECT_LINEAR}, {"sphere_map", GL_SPHERE_MAP}, {"eye_linear", GL_EYE_LINEAR}},
                  GL_OBJECT_LINEAR, {{2, GL_SPHERE_MAP}, {3, GL_EYE_LINEAR}}, GL_OBJECT_LINEAR),
        // texture parameter and value
        NameTable({{"mag_filter", GL_TEXTURE_MAG_FILTER},
                   {"min_filter", GL_TEXTURE_MIN_FILTER},
                   {"wrap_s", GL_TEXTURE_WRAP_S},
                   {"wrap_t", GL_TEXTURE_WRAP_T},
                   {"border_color", GL_TEXTURE_BORDER_COLOR}},
                  0),
        NameTable({{"nearest", GL_NEAREST}, {"linear", GL_LINEAR}, {"clamp", GL_CLAMP}, {"repeat", GL_REPEAT}}, 0),
        // texture environment mode
        NameTable({{"modulate", GL_MODULATE}, {"decal", GL_DECAL}, {"blend", GL_BLEND}, {"replace", GL_REPLACE}},
                  GL_MODULATE),
        // fog mode
        NameTable({{"linear", GL_LINEAR}, {"exp", GL_EXP}, {"exp2", GL_EXP2}}, GL_LINEAR),
        // clear
        NameTable({{"color", GL_COLOR_BUFFER_BIT},
                   {"depth", GL_DEPTH_BUFFER_BIT},
                   {"stencil", GL_STENCIL_BUFFER_BIT},
                   {"accum", GL_ACCUM_BUFFER_BIT}},
                  GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT),
        // light model
        NameTable({{"local_viewer", GL_LIGHT_MODEL_LOCAL_VIEWER}, {"two_side", GL_LIGHT_MODEL_TWO_SIDE},
                   {"ambient", GL_LIGHT_MODEL_AMBIENT}},
                  GL_LIGHT_MODEL_AMBIENT),
    };
}

// Interns the tables one by one. The list is written by hand, so a table added to GlNames has to
// be added here too; left out, it would answer its fallback to every name, and has would be false
// throughout.
void intern_all(GlNames &n) {
    // The list holds pointers so that intern changes the tables inside n. A list of NameTable
    // values would intern copies and throw them away.
    for (NameTable *t : {&n.primitive, &n.shape_primitive, &n.blend, &n.capability, &n.clip_plane, &n.light, &n.face,
                         &n.cull_face, &n.material, &n.light_parameter, &n.hint_target, &n.hint_mode, &n.logic_op,
                         &n.matrix, &n.polygon_mode, &n.texgen_coord, &n.texgen_parameter, &n.texgen_mode,
                         &n.texture_parameter, &n.texture_value, &n.texenv_mode, &n.fog_mode, &n.clear,
                         &n.light_model})
        t->intern();
}

// Made, with every name interned, by the first message that reads a table (once, whichever
// thread comes first): a program that draws nothing never builds them.
GlNames &names() {
    // The lambda makes building and interning one initialisation of the static. Another thread
    // arriving meanwhile waits for it to end, so no caller sees tables that exist but have no
    // symbols yet.
    static GlNames n = [] {
        GlNames made = make_names();
        // Interning must come before the return: afterwards the set is reached from outside only
        // through a const reference, and intern is not const.
        intern_all(made);
        // The symbols move along with the tables, because symbols_ holds pointers from gensym and
        // not pointers into the table itself.
        return made;
    }();
    return n;
}

}  // namespace

// The set lives until the program ends, so callers may keep the reference. Being const, it allows
// lookups but no further interning, and lookups need no lock.
const GlNames &gl_names() { return names(); }

}  // namespace rux::sketch
