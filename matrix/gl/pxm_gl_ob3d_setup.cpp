// The messages and attributes that a 3-D class gets from pxm_ob3d_setup, with the attribute
// accessors that reach the record through the class record.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "matrix/core/attributes/pxm_attr_class.h"
#include "matrix/core/attributes/pxm_attr_defaults.h"
#include "matrix/gl/pxm_gl_ob3d_internal.h"
#include "pxm_attr.h"
#include "pxm_geometry.h"
#include "pxm_library.h"
#include "pxm_memory.h"
#include "pxm_wrapper.h"
#include "rux_attr.h"

namespace pxm::gl {

namespace {

// Gives a class the messages and attributes of a 3-D object. pxm_ob3d_setup makes the class
// record, stores the record offset and flags in it, then adds the methods and after them the
// attributes that the flags select. The attribute offsets count from the start of the 3-D record,
// so the accessors first turn the owner into its record with record_of and then hand that to the
// ordinary offset accessors. A few attributes have setters of their own because a write must also
// convert or limit the value, tell the client list, rebuild geometry or move a registration.
constexpr long kAttrFlags = 0x8040000;
// Pi / 180. Multiplying turns degrees into radians and dividing turns them back.
constexpr float kDegToRad = 0.017453292f;

// Methods and accessors here return a pointer-sized value, so a result code is widened through
// intptr_t before the cast.
void *word(t_pxm_result r) { return reinterpret_cast<void *>(static_cast<intptr_t>(r)); }

// Generic accessors: the field lives in the record, not in the owner.
void *generic_get(void *owner, t_pxm_attr_offset *a, long *ac, t_atom **av) {
    // Passing the record in place of the owner is what makes the record-relative offset in the
    // attribute correct. An owner without a record gives null and nothing is read.
    t_pxm_ob3d *r = record_of(owner);
    return r ? offset_get(r, a, ac, av) : nullptr;
}
void *generic_set(void *owner, t_pxm_attr_offset *a, long ac, t_atom *av) {
    t_pxm_ob3d *r = record_of(owner);
    return r ? offset_set(r, a, ac, av) : nullptr;
}
void *generic_array_get(void *owner, t_pxm_attr_offset_array *a, long *ac, t_atom **av) {
    t_pxm_ob3d *r = record_of(owner);
    return r ? offset_array_get(r, a, ac, av) : nullptr;
}
void *generic_array_set(void *owner, t_pxm_attr_offset_array *a, long ac, t_atom *av) {
    t_pxm_ob3d *r = record_of(owner);
    return r ? offset_array_set(r, a, ac, av) : nullptr;
}

// Writing the value that is already there does nothing, so the client list is marked as changed
// only when the layer really moves.
void *layer_set(void *owner, t_pxm_attr_offset *, long ac, t_atom *av) {
    t_pxm_ob3d *r = record_of(owner);
    if (!r || ac < 1 || !av) return nullptr;
    const auto v = static_cast<int32_t>(atom_getlong(av));
    if (v != r->layer) {
        mark_client_list_changed(r);
        r->layer = v;
    }
    return nullptr;
}

// Keeps the angle at least 0.01 away from zero while preserving its sign: 0.004 becomes 0.01 and
// -0.004 becomes -0.01.
void *lens_angle_set(void *owner, t_pxm_attr_offset *, long ac, t_atom *av) {
    t_pxm_ob3d *r = record_of(owner);
    if (!r || ac < 1 || !av) return nullptr;
    float v = static_cast<float>(atom_getfloat(av));
    // signbit also sees the sign of negative zero, which a comparison with 0 would miss, so -0.0
    // becomes -0.01.
    if (std::fabs(v) < 0.01f) v = std::signbit(v) ? -0.01f : 0.01f;
    r->lens_angle = v;
    return nullptr;
}

// A single number scales all three axes alike, so 2 gives 2 2 2. Any other count goes to the
// ordinary array setter.
void *scale_set(void *owner, t_pxm_attr_offset_array *a, long ac, t_atom *av) {
    t_pxm_ob3d *r = record_of(owner);
    if (!r || !av) return nullptr;
    if (ac == 1) {
        r->scale[0] = r->scale[1] = r->scale[2] = static_cast<float>(atom_getfloat(av));
        return nullptr;
    }
    return offset_array_set(r, a, ac, av);
}

// Takes up to three angles in degrees and stores the same rotation as angle and axis in the
// "rotate" field, so the two attributes are views of one value. Missing angles count as 0 and
// those after the third are ignored.
void *rotatexyz_set(void *owner, t_pxm_attr_offset_array *, long ac, t_atom *av) {
    t_pxm_ob3d *r = record_of(owner);
    if (!r) return nullptr;
    float angles[3] = {0, 0, 0};
    for (long i = 0; i < std::min(ac, 3L) && av; ++i) angles[i] = static_cast<float>(atom_getfloat(av + i)) * kDegToRad;
    float axis[3], angle;
    xyz_to_axis(angles, axis, &angle);
    // The layout of rotate is the angle in degrees, then the axis x, y, z. The conversion works in
    // radians, so an input of 90 goes in as about 1.5708 and the resulting angle is divided back.
    r->rotate[0] = angle / kDegToRad;
    r->rotate[1] = axis[0];
    r->rotate[2] = axis[1];
    r->rotate[3] = axis[2];
    return nullptr;
}

// Derives the angles from the stored angle and axis on each read. The numbers given to the setter
// are not kept, so an equivalent but different set of angles may come back.
void *rotatexyz_get(void *owner, t_pxm_attr_offset_array *, long *ac, t_atom **av) {
    t_pxm_ob3d *r = record_of(owner);
    if (!r || !ac || !av) return nullptr;
    float angles[3];
    axis_to_xyz(r->rotate + 1, r->rotate[0] * kDegToRad, angles);
    // A caller without a buffer gets a new one of three atoms. It is handed over through av, and
    // nothing here keeps or frees it.
    if (*ac <= 0 || !*av) {
        *av = static_cast<t_atom *>(pxm_getbytes(3 * static_cast<long>(sizeof(t_atom))));
        if (!*av) {
            *ac = 0;
            return word(PXM_ERR_OUT_OF_MEM);
        }
        *ac = 3;
    }
    // At most what the caller's buffer holds.
    *ac = std::min(*ac, 3L);
    // A buffer of two atoms gets the first two angles; one of five gets three, and the count is
    // lowered to 3.
    for (long i = 0; i < *ac; ++i) atom_setfloat(*av + i, angles[i] / kDegToRad);
    return nullptr;
}

// Compares the texture count and whether the first texture is named before and after the write,
// and asks the owner to rebuild its geometry if either changed. Going from no texture to one
// rebuilds; swapping one named texture for another at the same count does not.
void *textures_set(void *owner, t_pxm_attr_offset_array *a, long ac, t_atom *av) {
    t_pxm_ob3d *r = record_of(owner);
    if (!r) return nullptr;
    // Both values must be read before the write, which overwrites the fields they come from.
    const int32_t count_before = r->texturecount;
    const bool named_before = names_something(r->texture[0]);
    void *result = offset_array_set(r, a, ac, av);
    if (r->texturecount != count_before || names_something(r->texture[0]) != named_before)
        pxm_object_method(owner, ob3d_syms().rebuild_geometry);
    return result;
}

// Moves the object to a new registered name and takes its box along. The order matters: the box
// detaches while the old name is still registered, the object is registered anew, and the record's
// name changes only after that has worked. A failed registration therefore leaves the record with
// its old name.
void *name_set(void *owner, t_pxm_attr_offset *, long ac, t_atom *av) {
    t_pxm_ob3d *r = record_of(owner);
    if (!r || ac < 1 || !av) return nullptr;
    t_symbol *s = atom_getsym(av);
    // Without this test, setting the present name again would find the object's own registration
    // and report the name as in use.
    if (s == r->name) return nullptr;
    if (pxm_object_findregistered(s)) {
        pxm_object_error(owner, "name %s already in use. ob3d does not allow multiple bindings", s->name);
        return word(PXM_ERR_GENERIC);
    }
    t_symbol *old = r->name;
    if (r->box && names_something(old)) pxm_object_detach(old, r->box);
    pxm_object_unregister(owner);
    void *now = pxm_object_register(owner, s);
    if (!now) {
        // Back under the old name, so the object and its box stay reachable.
        if (names_something(old)) {
            pxm_object_register(owner, old);
            if (r->box) pxm_object_attach(old, r->box);
        }
        return word(PXM_ERR_GENERIC);
    }
    r->name = s;
    if (r->box) {
        pxm_object_attach(s, r->box);
        // The box is given the pointer that registration returned, which is the one to use from
        // here on.
        rux_pxm_obex_pxmob_set(r->box, now);
    }
    return nullptr;
}

void *drawto_set(void *owner, t_pxm_attr_offset *a, long ac, t_atom *av) {
    return word(pxm_ob3d_dest_name_set(owner, a, ac, av));
}

// Methods.
void *m_get_offset(void *x) {
    // pxm_ob3d_get calls this through "ob3d_get_offset" and takes 0 to mean that there is no
    // record.
    const t_pxm_class3d *c3d = class3d_of(x);
    return reinterpret_cast<void *>(static_cast<intptr_t>(c3d ? c3d->oboffset : 0));
}
void *m_draw(void *x) {
    draw_object(x, 1);
    return nullptr;
}
void *m_drawimmediate(void *x) {
    draw_object(x, 0);
    return nullptr;
}
void *m_drawraw(void *x) {
    draw_raw(x);
    return nullptr;
}
// Passes the message on as a write to the "texture" attribute, so that the attribute's own setter
// runs with its check for a geometry rebuild. A class without that attribute ignores the message.
void *m_texture_message(void *x, t_symbol *, long ac, t_atom *av) {
    t_pxm_attr *texture = own_attr(pxm_object_attr_get(x, ob3d_syms().texture));
    return texture ? word(attr_write(texture, x, ac, av)) : nullptr;
}
// Remembers the point in the record, narrowed to 32 bits, before the object's own "ob3d_ui" runs,
// so that method can already read it there. The method itself gets the full values and its answer
// is passed back.
void *m_do_ob3d_ui(void *x, intptr_t a, intptr_t b) {
    t_pxm_ob3d *r = pxm_ob3d_get(x);
    if (!r) return nullptr;
    r->ui_point[0] = static_cast<int32_t>(a);
    r->ui_point[1] = static_cast<int32_t>(b);
    return pxm_object_method(x, ob3d_syms().ob3d_ui, reinterpret_cast<void *>(a), reinterpret_cast<void *>(b));
}
void *m_render_ptr(void *x, void *dest) {
    ob3d_render_ptr_set(pxm_ob3d_get(x), dest);
    return nullptr;
}
void *m_get_render_ptr(void *x) { return ob3d_render_ptr_get(pxm_ob3d_get(x)); }
// Hands out the record's own chunk pointer, not a copy, and it may be null. Without a record the
// output is left untouched and an error is returned.
void *m_get_chunk(void *x, t_pxm_glchunk **out) {
    t_pxm_ob3d *r = pxm_ob3d_get(x);
    if (!r) return word(PXM_ERR_GENERIC);
    if (out) *out = r->chunk;
    return nullptr;
}
void *m_world_to_screen(void *x, const float *in, float *out) { return word(world_screen(x, in, out, true)); }
void *m_screen_to_world(void *x, const float *in, float *out) { return word(world_screen(x, in, out, false)); }

// The offset is relative to the 3-D record, so a replacement accessor must also go through
// record_of. The setter comes first in the parameters because it is replaced more often than the
// getter, while the attribute's constructor takes the getter first.
t_object *scalar(const char *name, t_symbol *type, size_t offset, t_method set = as_method(generic_set),
                 t_method get = as_method(generic_get)) {
    return static_cast<t_object *>(
        pxm_object_new(gensym("pxm_attr_offset"), name, type, kAttrFlags, get, set, static_cast<long>(offset)));
}

// countoffset names the field that holds how many entries are in use; the texture and capture
// lists pass one and the other arrays leave it at 0. The constructor takes it before the data
// offset.
t_object *array(const char *name, t_symbol *type, long size, size_t offset, size_t countoffset = 0,
                t_method set = as_method(generic_array_set), t_method get = as_method(generic_array_get)) {
    return static_cast<t_object *>(pxm_object_new(gensym("pxm_attr_offset_array"), name, type, size, kAttrFlags, get,
                                                  set, static_cast<long>(countoffset), static_cast<long>(offset)));
}


// Every attribute of a 3-D class, in the order they are added.
const char *const kCategorised[] = {
    "drawto", "layer", "camera", "lookat", "up", "lens_angle", "near_clip", "far_clip", "ortho", "enable",
    "dest_dim", "position", "rotate", "rotatexyz", "scale", "viewalign", "transform_reset", "color",
    "aux_color", "smooth_shading", "poly_mode", "cull_face", "point_size", "line_width", "depth_enable",
    "depth_clear", "blend_mode", "blend_enable", "antialias", "fog", "fog_params", "light_global_ambient",
    "light_ambient", "light_diffuse", "light_specular", "light_position", "two_sided", "lighting_enable",
    "auto_material", "shininess", "mat_ambient", "mat_diffuse", "mat_specular", "mat_emission", "texture",
    "capture", "tex_map", "tex_plane_s", "tex_plane_t", "axes", "shader", "inherit_poly", "inherit_depth",
    "inherit_fog", "inherit_color", "inherit_texture", "inherit_material", "inherit_transform", "inherit_all",
    "matrixoutput", "automatic", "name",
};

// The properties that describe the attributes to an inspector: the category "OB3D" (not for the
// camera and light groups), the styles and the labels of the enumerations.
void add_ob3d_properties(t_class *c) {
    t_symbol *sym = gensym("symbol"), *atom = gensym("atom");
    const char *uncategorised[] = {"camera",        "lookat",        "up",           "lens_angle",
                                   "near_clip",     "far_clip",      "ortho",        "light_global_ambient",
                                   "light_ambient", "light_diffuse", "light_specular", "light_position"};
    const char *onoff[] = {"enable",         "viewalign",       "smooth_shading",   "depth_enable",
                           "depth_clear",    "blend_enable",    "antialias",        "two_sided",
                           "lighting_enable", "auto_material",  "axes",             "inherit_poly",
                           "inherit_depth",  "inherit_fog",     "inherit_color",    "inherit_texture",
                           "inherit_material", "inherit_transform", "inherit_all", "matrixoutput",
                           "automatic"};
    const char *rgba[] = {"color",         "aux_color",     "mat_ambient",   "mat_diffuse",   "mat_specular",
                          "mat_emission", "light_global_ambient", "light_ambient", "light_diffuse",
                          "light_specular"};
    // A label's position is the value it stands for: for cull_face, Off is 0, Back is 1 and Front
    // is 2. Labels with spaces are quoted so that they parse as one atom.
    const struct {
        const char *name, *labels;
    } enums[] = {
        {"ortho", "\"Off (Perspective)\" \"Orthographic (Lens Angle)\" \"Orthographic (No Lens Angle)\""},
        {"transform_reset", "Off \"Orthographic (Aspect Preserve)\" \"Orthographic (Normalize Both Axes)\" "
                            "\"Perspective (Aspect Preserve)\" \"Perspective (Normalize Both Axes)\""},
        {"cull_face", "Off Back Front"},
        {"tex_map", "Off \"Object Plane\" \"Sphere Map\" \"Eye Plane\""},
    };
    // The set-up flags can leave out whole groups of attributes, so a property is added only where
    // the class really has the attribute.
    auto has = [c](const char *name) { return pxm_class_attr_get(c, gensym(name)) != nullptr; };
    auto prop = [&](const char *name, const char *key, t_symbol *type, const char *text) {
        if (has(name)) class_attr_addattr_parse(c, name, key, type, 0, text);
    };
    for (const char *n : onoff) prop(n, "style", sym, "onoff");
    for (const char *n : rgba) prop(n, "style", sym, "rgba");
    for (const auto &e : enums) {
        prop(e.name, "style", sym, "enumindex");
        prop(e.name, "enumvals", atom, e.labels);
    }
    for (const char *n : kCategorised) {
        bool skip = false;
        // Making a std::string compares the text; comparing the two char pointers would compare
        // addresses.
        for (const char *u : uncategorised) skip = skip || std::string(n) == u;
        if (!skip) prop(n, "category", sym, "OB3D");
    }
}

}  // namespace

void add_ob3d_methods(t_class *c, t_pxm_class3d *c3d) {
    // This entry is data, not a function, and must never be called. class3d_of fetches it and
    // casts it back, so the class record has to live as long as the class.
    pxm_class_addmethod(c, reinterpret_cast<t_method>(c3d), "this_is_the_pxm_class3d", A_CANT, 0);
    // A_CANT entries take plain C arguments and are meant for calls from code, not for messages
    // typed by a user.
    pxm_class_addmethod(c, as_method(m_get_offset), "ob3d_get_offset", A_CANT, 0);
    pxm_class_addmethod(c, as_method(m_draw), "draw", A_DEFER_LOW, 0);
    pxm_class_addmethod(c, as_method(m_drawraw), "drawraw", A_DEFER_LOW, 0);
    pxm_class_addmethod(c, as_method(m_drawimmediate), "drawimmediate", A_DEFER_LOW, 0);
    // Either flag is enough to leave the message out.
    if (!(c3d->flags & (PXM_OB3D_NO_TEXTURE_MESSAGE | PXM_OB3D_NO_TEXTURE)))
        pxm_class_addmethod(c, as_method(m_texture_message), "pxm_gl_texture", A_DEFER_LOW, 0);
    pxm_class_addmethod(c, as_method(m_do_ob3d_ui), "do_ob3d_ui", A_CANT, 0);
    pxm_class_addmethod(c, as_method(m_render_ptr), "render_ptr", A_CANT, 0);
    pxm_class_addmethod(c, as_method(m_get_render_ptr), "get_render_ptr", A_CANT, 0);
    pxm_class_addmethod(c, as_method(m_get_chunk), "get_chunk", A_CANT, 0);
    pxm_class_addmethod(c, as_method(m_world_to_screen), "world_to_screen", A_CANT, 0);
    pxm_class_addmethod(c, as_method(m_screen_to_world), "screen_to_world", A_CANT, 0);
}

// Most flag bits take a group of attributes away, but 0x1000 and 0x800 add the camera and the
// light group. With flags 0x3000, for example, the class gets the camera attributes and loses
// "drawto" and "layer".
void add_ob3d_attributes(t_class *c, long flags) {
    t_symbol *lng = gensym("long"), *f32 = gensym("float32"), *sym = gensym("symbol");
    auto has = [flags](long f) { return (flags & f) != 0; };
    // Skips an attribute that could not be made, and returns it so that a caller can go on to
    // configure it.
    auto add = [c](t_object *a) {
        if (a) pxm_class_addattr(c, a);
        return a;
    };
#define OFF(field) offsetof(t_pxm_ob3d, field)
    if (!has(0x2000)) {
        add(scalar("drawto", sym, OFF(dest_name), as_method(drawto_set)));
        add(scalar("layer", lng, OFF(layer), as_method(layer_set)));
    }
    if (has(0x1000)) {
        add(array("camera", f32, 3, OFF(camera)));
        add(array("lookat", f32, 3, OFF(lookat)));
        add(array("up", f32, 3, OFF(up)));
        add(scalar("lens_angle", f32, OFF(lens_angle), as_method(lens_angle_set)));
        add(scalar("near_clip", f32, OFF(near_clip)));
        add(scalar("far_clip", f32, OFF(far_clip)));
        add(scalar("ortho", lng, OFF(ortho)));
    }
    add(scalar("enable", lng, OFF(enable)));
    add(array("dest_dim", lng, 2, OFF(dest_dim)));
    // Position lies outside the 0x1 group, so a class without rotation and scale still has it.
    add(array("position", f32, 3, OFF(position)));
    if (!has(0x1)) {
        add(array("rotate", f32, 4, OFF(rotate)));
        // Uses the same field as "rotate"; its own accessors convert between three angles and the
        // stored angle and axis.
        add(array("rotatexyz", f32, 4, OFF(rotate), 0, as_method(rotatexyz_set), as_method(rotatexyz_get)));
        add(array("scale", f32, 3, OFF(scale), 0, as_method(scale_set)));
        add(scalar("viewalign", lng, OFF(viewalign)));
        add(scalar("transform_reset", lng, OFF(transform_reset)));
    }
    if (!has(0x4000)) {
        add(array("color", f32, 4, OFF(color)));
        add(array("aux_color", f32, 4, OFF(aux_color)));
        add(scalar("smooth_shading", lng, OFF(smooth_shading)));
    }
    if (!has(0x2)) {
        add(array("poly_mode", lng, 2, OFF(poly_mode)));
        add(scalar("cull_face", lng, OFF(cull_face)));
        add(scalar("point_size", f32, OFF(point_size)));
        add(scalar("line_width", f32, OFF(line_width)));
    }
    if (!has(0x80)) {
        add(scalar("depth_enable", lng, OFF(depth_enable)));
        add(scalar("depth_clear", lng, OFF(depth_clear)));
    }
    if (!has(0x4)) {
        add(array("blend_mode", lng, 2, OFF(blend_mode)));
        add(scalar("blend_enable", lng, OFF(blend_enable)));
    }
    if (!has(0x100)) add(scalar("antialias", lng, OFF(antialias)));
    if (!has(0x200)) {
        add(scalar("fog", f32, OFF(fog)));
        add(array("fog_params", f32, 7, OFF(fog_params)));
    }
    if (has(0x800)) {
        add(array("light_global_ambient", f32, 4, OFF(light_global_ambient)));
        add(array("light_ambient", f32, 4, OFF(light_ambient)));
        add(array("light_diffuse", f32, 4, OFF(light_diffuse)));
        add(array("light_specular", f32, 4, OFF(light_specular)));
        add(array("light_position", f32, 4, OFF(light_position)));
    }
    if (!has(0x400)) {
        add(scalar("two_sided", lng, OFF(two_sided)));
        add(scalar("lighting_enable", lng, OFF(lighting_enable)));
        add(scalar("auto_material", lng, OFF(auto_material)));
        t_object *shininess = add(scalar("shininess", f32, OFF(shininess)));
        // Limits the value to 0 to 255, with both the lower and the upper bound switched on.
        if (shininess) pxm_attr_addfilterset_clip(shininess, 0, 255, 1, 1);
        add(array("mat_ambient", f32, 4, OFF(mat_ambient)));
        add(array("mat_diffuse", f32, 4, OFF(mat_diffuse)));
        add(array("mat_specular", f32, 4, OFF(mat_specular)));
        add(array("mat_emission", f32, 4, OFF(mat_emission)));
    }
    if (!has(0x8)) {
        // The setter compares texturecount before and after a write, so the attribute needs that
        // field's offset as well as the names'.
        add(array("texture", sym, PXM_OB3D_MAX_TEXTURES, OFF(texture), OFF(texturecount), as_method(textures_set)));
        add(array("capture", sym, PXM_OB3D_MAX_TEXTURES, OFF(capture), OFF(capturecount), as_method(textures_set)));
        add(scalar("tex_map", lng, OFF(tex_map)));
        add(array("tex_plane_s", f32, 4, OFF(tex_plane_s)));
        add(array("tex_plane_t", f32, 4, OFF(tex_plane_t)));
    }
    add(scalar("axes", lng, OFF(axes)));
    add(scalar("shader", sym, OFF(shader)));
    const char *inherits[] = {"inherit_poly",     "inherit_depth",     "inherit_fog", "inherit_color",
                              "inherit_texture",  "inherit_material", "inherit_transform", "inherit_all"};
    // Paired with the names above by index. A new entry must go at the same place in both arrays,
    // and the loop's bound of 8 must grow with them.
    const size_t inherit_offsets[] = {OFF(inherit_poly),    OFF(inherit_depth),    OFF(inherit_fog),
                                      OFF(inherit_color),   OFF(inherit_texture),  OFF(inherit_material),
                                      OFF(inherit_transform), OFF(inherit_all)};
    for (size_t i = 0; i < 8; ++i) add(scalar(inherits[i], lng, inherit_offsets[i]));
    if (!has(0x10)) add(scalar("matrixoutput", lng, OFF(matrixoutput)));
    if (!has(0x20)) add(scalar("automatic", lng, OFF(automatic)));
    add(scalar("name", sym, OFF(name), as_method(name_set)));
#undef OFF
    // Has to come last, because properties are attached only to attributes the class already has.
    add_ob3d_properties(c);
}

}  // namespace pxm::gl

// The class keeps a pointer to the returned class record, so the caller must not free it while the
// class is in use. oboffset is where objects of the class keep their record pointer and must not
// be 0, which the lookups read as no record.
extern "C" t_pxm_class3d *pxm_ob3d_setup(t_class *c, long oboffset, long flags) {
    using namespace pxm::gl;
    auto *c3d = static_cast<t_pxm_class3d *>(pxm_newptr(static_cast<long>(sizeof(t_pxm_class3d))));
    if (!c3d || !c) return c3d;
    ob3d_syms();
    // Both fields must be set before the methods are added, since add_ob3d_methods reads the flags
    // from the class record.
    c3d->oboffset = static_cast<int32_t>(oboffset);
    c3d->flags = static_cast<int32_t>(flags);
    add_ob3d_methods(c, c3d);
    add_ob3d_attributes(c, flags);
    return c3d;
}
