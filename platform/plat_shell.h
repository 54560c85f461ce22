// Opening an address with the desktop's opener, where the design asks the shell to "open" it.
// Only http, https and file URLs are opened, and the opener is started directly with the
// address as its one argument: no shell reads the text.
#pragma once

#include <functional>

namespace plat {

// Whether the text is an address the opener may be given: it starts with "http://",
// "https://" or "file://" (in any case) and holds no control character.
bool shell_isopenableurl(const char *url);

// 0 when the opener was started; EINVAL when the text is no address the opener may be given;
// else the error of starting it. When the opener later ends with a failure, `failed` is called
// with its exit status, from a thread that waits for it.
int shell_open_url(const char *url, void (*failed)(int status));

// What starts the opener for an address that passed the check (tests count the calls); an
// empty function starts the desktop's opener again.
using ShellLauncher = std::function<int(const char *url, void (*failed)(int status))>;
void shell_setlauncher(ShellLauncher launcher);

}  // namespace plat
