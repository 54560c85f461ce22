/*
 * Bodies that ignore every argument and answer null, touching no state.
 */
#include "matrix/core/pxm_attr_xml_least.h"

namespace pxm {

void *pxm_importattrs(void *, t_symbol *, long, t_atom *) { return nullptr; }

void *pxm_exportattrs(void *, t_symbol *, long, t_atom *) { return nullptr; }

}  // namespace pxm
