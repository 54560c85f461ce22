/*
 * Routes text to the installed backend, or to a default one that chooses between the toolkit's
 * clipboard and a store in the process. A picture is not passed to a backend: its bytes stay here
 * under g_lock, which also guards the installed pointer. Writing text drops the picture first, and
 * setting a picture writes empty text first, so the later of the two replaces the earlier.
 */
#include "plat_clipboard.h"
#include "platform/plat_text.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <mutex>

namespace plat {

namespace {

// The toolkit's clipboard needs a display: without one it would write to no connection.
bool toolkit_has_display() {
    const char *name = std::getenv("DISPLAY");
    if (!name || !*name) return false;
    auto *mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

class SystemClipboardBackend : public ClipboardBackend {
public:
    bool setText(const std::string &utf8) override {
        // Asked on each call, so text kept locally while there was no display is not what a read
        // returns once one exists.
        if (!toolkit_has_display()) return local.setText(utf8);
        juce::SystemClipboard::copyTextToClipboard(plat::juce_text(utf8.data(), static_cast<int>(utf8.size())));
        return true;
    }
    bool getText(std::string *utf8) override {
        if (!toolkit_has_display()) return local.getText(utf8);
        const juce::String text = juce::SystemClipboard::getTextFromClipboard();
        if (utf8) *utf8 = text.toStdString();
        return text.isNotEmpty();
    }

private:
    MemoryClipboard local;
};

std::mutex g_lock;
ClipboardBackend *g_installed = nullptr;
std::vector<unsigned char> g_picture;
bool g_haspicture = false;

void drop_picture() {
    std::lock_guard<std::mutex> hold(g_lock);
    g_picture.clear();
    g_picture.shrink_to_fit();
    g_haspicture = false;
}

ClipboardBackend &default_backend() {
    static SystemClipboardBackend backend;
    return backend;
}

}  // namespace

bool MemoryClipboard::setText(const std::string &utf8) {
    text = utf8;
    holds = true;
    ++sets;
    return true;
}

bool MemoryClipboard::getText(std::string *utf8) {
    if (utf8) *utf8 = holds ? text : std::string();
    // Empty text counts as none: a read after setting "" gives false although holds is true.
    return holds && !text.empty();
}

ClipboardBackend *clipboard_setbackend(ClipboardBackend *backend) {
    std::lock_guard<std::mutex> hold(g_lock);
    ClipboardBackend *old = g_installed;
    g_installed = backend;
    return old;
}

ClipboardBackend &clipboard_backend() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_installed ? *g_installed : default_backend();
}

bool clipboard_settext(const std::string &utf8) {
    drop_picture();
    return clipboard_backend().setText(utf8);
}

bool clipboard_setpicture(const unsigned char *bytes, size_t size) {
    // This comes before the lock because it takes g_lock itself, which is not recursive, and
    // before the assignment because it drops the picture. When it fails, the old picture is
    // already gone.
    if (!clipboard_settext(std::string())) return false;
    std::lock_guard<std::mutex> hold(g_lock);
    g_picture.assign(bytes, bytes + size);
    g_haspicture = true;
    return true;
}

bool clipboard_getpicture(std::vector<unsigned char> *bytes) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (bytes) *bytes = g_haspicture ? g_picture : std::vector<unsigned char>();
    return g_haspicture;
}

bool clipboard_clear() { return clipboard_settext(std::string()); }

}  // namespace plat
