// The registrations of the file-format registry as the dialogs list them.
#include "dialog.h"
#include "system/files/fileformat.h"

namespace rux {

std::vector<DialogFormat> dialog_formats() {
    std::vector<DialogFormat> out;
    for (const t_fileformat *f : fileformat_registrations()) {
        if (!f || !f->suffix) continue;
        out.push_back({f->suffix->name, f->type, f->description ? f->description->name : ""});
    }
    return out;
}

}  // namespace rux
