// The control object's messages of the settings files: remembered dialog folders and recent
// files.
#include "app/rux_control_methods.h"
#include "rux_fileusage.h"
#include "system/dialog.h"
#include "system/fileusage.h"

namespace rux {
namespace ctl {

void *setdialogpath(t_object *, t_symbol *type, t_symbol *folder) {
    if (type && folder) dialogpaths_set(folder->name, type->name);
    return nullptr;
}

void *recentfile(t_object *, t_symbol *name, t_symbol *fullname, long flag) {
    if (name && fullname && *name->name && *fullname->name) recent_recordfile(name, fullname, flag);
    return nullptr;
}

}  // namespace ctl
}  // namespace rux
