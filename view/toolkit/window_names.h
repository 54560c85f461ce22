// The names window lists and task bars show. The toolkit names its windows only in the old
// properties (WM_NAME, WM_ICON_NAME), which desktops that read the UTF-8 ones (_NET_WM_NAME,
// _NET_WM_ICON_NAME) do not show. Here every name the toolkit gives a window is given in the
// UTF-8 properties too, at the same moment, so that they follow each change of the title.
#pragma once

namespace rux::toolkit {

// Once the toolkit has its display; again after the toolkit was shut down and started.
void windownames_start();

}  // namespace rux::toolkit
