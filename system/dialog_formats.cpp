// The registrations of the file-format registry as the dialogs list them.
#include "system/dialog.h"

namespace rux {

// The registry does not yet enumerate its registrations: dialogs offer "All Files" only.
std::vector<DialogFormat> dialog_formats() { return {}; }

}  // namespace rux
