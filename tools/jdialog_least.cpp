// The least form of the text dialog: no window exists yet to show it.
#include "tools/jdialog_least.h"

#include <cstring>
#include <string>

#include "rux_sysmem.h"

namespace {
bool g_hasanswer = false;
std::string g_answer;
}  // namespace

namespace rux {
void jdialog_settestanswer(const char *answer) {
    g_hasanswer = answer != nullptr;
    g_answer = answer ? answer : "";
}
}  // namespace rux

extern "C" long jdialog_showtext(const char *, const char *, long, char **text) {
    if (!text) return 0;
    *text = nullptr;
    if (!g_hasanswer) return 0;
    *text = sysmem_newptr(static_cast<t_ptr_size>(g_answer.size() + 1));
    if (!*text) return 0;
    std::memcpy(*text, g_answer.c_str(), g_answer.size() + 1);
    return 1;
}
