// The description file's side of the shader object: what the reader takes from the parsed XML
// document (elements by tag name anywhere below a node, attributes as atoms, program text from
// CDATA sections or comments), as plain records the reader then applies.
#ifndef PXM_GL_SHADER_DESC_H
#define PXM_GL_SHADER_DESC_H

#include <vector>

#include "matrix/gl/shader/pxm_gl_shader_internal.h"
#include "pxm_xml.h"

namespace pxm::gl {

// The elements named `tag` below the node (the node itself included), depth first in document
// order.
std::vector<t_pxm_xml_element *> desc_elements(t_pxm_xml_node *node, const char *tag);

// Attributes: a missing symbol reads as the empty symbol, a missing number as 0, a missing list
// as no atoms.
t_symbol *desc_sym(t_pxm_xml_element *e, const char *name);
long desc_long(t_pxm_xml_element *e, const char *name);
std::vector<t_atom> desc_atoms(t_pxm_xml_element *e, const char *name);
bool desc_has(t_pxm_xml_element *e, const char *name);

// A program element.
struct DescProgram {
    t_symbol *type, *name, *profile, *entry;
    t_symbol *file;  // "source", else "object" (isobject 1); the empty symbol for inline text
    long isobject;
    long vertices_out;  // geometry programs only; else 0 and empty symbols
    t_symbol *input_type, *output_type;
    const char *text;  // the first CDATA section's text, or the first comment's when the element
    long length;       // has no CDATA section; null and 0 for none (or an empty one)
};
DescProgram desc_program(t_pxm_xml_element *e);

// A param element.
struct DescParam {
    t_symbol *name, *type, *transform, *state;  // type "float" when missing; state and transform
    long count;                                 // null when missing; count at least 1
    std::vector<t_atom> defaults;
};
DescParam desc_param(t_pxm_xml_element *e);

// A bind element.
struct DescBind {
    t_symbol *param, *program, *target;
};
DescBind desc_bind(t_pxm_xml_element *e);

// The description's texture elements: creates or finds the textures and fills the slots. A
// failing texture never stops the read; 'INVP' only when a texture is to be made without a
// destination.
t_pxm_result pxm_gl_shader_read_textures(t_pxm_gl_shader *x, t_pxm_xml_document *doc);

}  // namespace pxm::gl

#endif
