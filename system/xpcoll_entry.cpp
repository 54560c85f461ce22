// Entries of collectives. No collective can be opened in this build yet, so a positive path
// id names nothing and every entry lookup fails.
#include "system/xpcoll_entry.h"

namespace rux {

short xpcoll_entryinfo(const char *, short, t_fourcc *type, const t_fourcc *, short) {
    if (type) *type = 0;
    return -1;
}

short xpcoll_openentry(const char *, short, t_sysfile **file) {
    if (file) *file = nullptr;
    return -1;
}

}  // namespace rux
