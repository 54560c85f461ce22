// The system clipboard behind a small backend that tests replace. Text crosses it as UTF-8.
//
// The default backend is the toolkit's system clipboard when the toolkit has a display, and a
// text store of the process when it has none (a server or a headless test still copies and
// pastes within itself). Callers use clipboard_settext and clipboard_gettext on the main thread;
// the backend itself is only swapped by tests.
#pragma once

#include <string>
#include <vector>

namespace plat {

class ClipboardBackend {
public:
    virtual ~ClipboardBackend() = default;
    // Empties the clipboard and puts the text on it: false when the clipboard cannot be written.
    virtual bool setText(const std::string &utf8) = 0;
    // The clipboard's text: false when it holds none or cannot be read (out is then empty).
    virtual bool getText(std::string *utf8) = 0;
};

// A backend that keeps the text in the process: what the default uses without a display, and
// what tests install to read what was copied.
class MemoryClipboard : public ClipboardBackend {
public:
    bool setText(const std::string &utf8) override;
    bool getText(std::string *utf8) override;
    // How many texts were set (tests read how often something was copied).
    long setCount() const { return sets; }

private:
    std::string text;
    bool holds = false;
    long sets = 0;
};

// Installs a backend (not owned; null restores the default) and answers the one it replaces
// (null when that was the default).
ClipboardBackend *clipboard_setbackend(ClipboardBackend *backend);
// The backend in use.
ClipboardBackend &clipboard_backend();

// Writing text drops a picture kept in the process (the clipboard holds one thing at a time).
bool clipboard_settext(const std::string &utf8);
inline bool clipboard_gettext(std::string *utf8) { return clipboard_backend().getText(utf8); }

// Pictures (the bytes of a device-independent bitmap) stay inside the process: the toolkit
// carries no pictures on this system's clipboard. Setting one empties the clipboard's text;
// writing text drops it. getpicture is false when there is none.
bool clipboard_setpicture(const unsigned char *bytes, size_t size);
bool clipboard_getpicture(std::vector<unsigned char> *bytes);
// Empties the clipboard: its text and any picture.
bool clipboard_clear();

}  // namespace plat
