// Least form of the file-dialog module: only the type lookup by name.
#include "system/filedialog_least.h"

#include "system/fileformat.h"
#include "system/xpcoll_entry.h"

extern "C" short fileformat_typeinpath(short path, const char *name, t_fourcc *type) {
    if (!type) return 1;
    *type = 0;
    if (!name) return 1;
    if (path > 0) return rux::xpcoll_entryinfo(name, path, type, nullptr, 0) == 0 ? 0 : 1;
    return fileformat_typeforname(name, type) ? 0 : 1;
}
