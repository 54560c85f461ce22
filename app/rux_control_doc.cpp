// The control object's help-text queries.
#include "app/rux_control_methods.h"

namespace rux {
namespace ctl {

// The separator of nested parameter names.
void *getpattr_separator(t_object *) { return const_cast<char *>("::"); }

}  // namespace ctl
}  // namespace rux
