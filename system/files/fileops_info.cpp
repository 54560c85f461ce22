// File information and dates.
#include "platform/plat_file.h"
#include "fileformat.h"
#include "fileops.h"
#include "system/paths/path.h"
#include "system/paths/xpcoll_entry.h"

using namespace rux;

namespace {

// Tells what a file is and when it was changed or created, given its folder and name. A positive
// path means an entry of a collective and goes to xpcoll_entryinfo, while any other path goes
// through path_resolve, whose one look at the disk supplies both the folder flag and the dates.
// Dates exist only for native files, since path_resolve refuses positive paths.
const t_fourcc kFolderType = FOURCC('f', 'o', 'l', 'd');

enum class Date { Modified, Created };

// Zeroes the date before the lookup, so a caller that ignores the result reads 0 and not a stale
// value.
short file_date(short path, const char *name, Date which, uint32_t *date) {
    if (!date) return -1;
    *date = 0;
    FileRecord rec;
    if (!path_resolve(path, name, rec)) return -1;
    *date = path_date_from_unix(which == Date::Modified ? rec.stat.modified : rec.stat.created);
    return 0;
}

}  // namespace

extern "C" {

RUX_API short path_fileinfo(const char *name, short path, t_fileinfo *info) {
    return path_extendedfileinfo(name, path, info, nullptr, 0, 0);
}

RUX_API short path_extendedfileinfo(const char *name, short path, t_fileinfo *info, const t_fourcc *typelist,
                                    short numtypes, short sniff) {
    if (!name || !info) return -1;
    if (path > 0) {
        t_fourcc type = 0;
        if (xpcoll_entryinfo(name, path, &type, typelist, numtypes) != 0) return -1;
        info->type = type;
        info->creator = 0;
        info->flags = 0;
        return 0;
    }
    FileRecord rec;
    if (!path_resolve(path, name, rec)) return -1;
    if (rec.folder) {
        info->type = kFolderType;
        info->flags = PATH_FILEINFO_FOLDER;
        return 0;
    }
    t_fourcc type = 0;
    // rec.pathid replaces path here: a path of 0 has become the default folder's id by now.
    fileformat_gettype(&type, name, rec.pathid, typelist, numtypes, sniff);
    info->type = type;
    info->flags = 0;
    return 0;
}

RUX_API short path_setfileinfo(const char *name, short path, const t_fileinfo *) {
    FileRecord rec;
    return (name && path_resolve(path, name, rec)) ? 0 : -1;
}

RUX_API short path_getmoddate(short path, uint32_t *date) { return file_date(path, "", Date::Modified, date); }

RUX_API short path_getfilemoddate(const char *name, short path, uint32_t *date) {
    // A null name must stop here, before path_resolve sees it; the date is still zeroed, as on the
    // other failures.
    if (!name) {
        if (date) *date = 0;
        return -1;
    }
    return file_date(path, name, Date::Modified, date);
}

RUX_API short path_getfilecreationdate(const char *name, short path, uint32_t *date) {
    if (!name) {
        if (date) *date = 0;
        return -1;
    }
    return file_date(path, name, Date::Created, date);
}

}  // extern "C"
