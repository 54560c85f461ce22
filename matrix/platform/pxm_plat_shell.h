// Opening a URL with the desktop's opener, in place of the shell's "open" verb. Only http,
// https and file URLs are opened; the opener is started directly (no shell reads the text).
#pragma once

namespace pxm::plat {

// 0 when the opener was started; EINVAL when the text is not an http, https or file URL; else
// the error of starting it. When the opener later exits with a failure, `failed` is called with
// its exit status from a waiting thread.
int shell_open_url(const char *url, void (*failed)(int status));

// The opener program, found along PATH: "xdg-open" unless a test put another in its place.
void shell_set_opener(const char *program);

}  // namespace pxm::plat
