#include "view/windows/native_hooks.h"

#include <algorithm>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/menus/jmenu.h"
#include "platform/display/plat_x11_windows.h"
#include "system/preferences/preferences.h"
#include "rux_jmenu.h"
#include "rux_symbol.h"
#include "view/windows/jwind.h"
#include "view/windows/rux_toplevel_window.h"

namespace rux {

namespace {
bool g_active = false;
}  // namespace

void jwind_applicationactivated(bool active) {
    if (active == g_active) return;
    g_active = active;
    // The program's top-level windows from the top of the stack down: the floating ones in that
    // order, and the uppermost document window with a menu bar, which they stand just above.
    std::vector<RuxTopLevelWindow *> floating;
    unsigned long anchor = 0;
    const std::vector<unsigned long> stack = plat::x11_stacking();
    for (auto id = stack.rbegin(); id != stack.rend(); ++id)
        for (t_jwind *x : jwind_all()) {
            RuxTopLevelWindow *w = x->window;
            if (!w || !w->isOnDesktop() || w->nativeId() != *id) continue;
            if (w->isFloating())
                floating.push_back(w);
            else if (!anchor && w->menuBarInstalled())
                anchor = *id;
        }
    // Windows the stack does not list yet (just made) keep the list's order after the others.
    for (t_jwind *x : jwind_all())
        if (RuxTopLevelWindow *w = x->window)
            if (w->isFloating() && w->isOnDesktop() && std::find(floating.begin(), floating.end(), w) == floating.end())
                floating.push_back(w);
    unsigned long after = 0;
    for (RuxTopLevelWindow *w : floating) {
        if (w->isAlwaysOnTop() != active) w->setTopmost(active);
        const unsigned long id = w->nativeId();
        if (after)
            plat::x11_restackbelow(id, after);
        else if (anchor)
            plat::x11_restackabove(id, anchor);
        after = id;
    }
}

bool jwind_applicationactive() { return g_active; }

uint16_t jwind_virtualkey(const juce::KeyPress &key) {
    const int code = key.getKeyCode();
    if (code >= 'a' && code <= 'z') return static_cast<uint16_t>(code - 'a' + 'A');
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')) return static_cast<uint16_t>(code);
    for (int n = 1; n <= 24; ++n)
        if (key.isKeyCode(juce::KeyPress::F1Key + (n - 1))) return static_cast<uint16_t>(111 + n);
    if (code == juce::KeyPress::deleteKey) return 46;
    if (code == juce::KeyPress::spaceKey) return ' ';
    if (code == juce::KeyPress::tabKey) return 0x09;
    if (code == juce::KeyPress::returnKey) return 0x0D;
    // Punctuation: the key that types the character (its Shift is in the key's modifiers).
    if (code > ' ' && code < 127)
        if (int scan = jmenu_vkeyscan(static_cast<unsigned char>(code)); scan >= 0) return static_cast<uint16_t>(scan & 0xFF);
    return 0;
}

bool jwind_runaccelerator(t_jwind *x, const juce::KeyPress &key) {
    const uint16_t vk = jwind_virtualkey(key);
    if (!vk) return false;
    const juce::ModifierKeys mods = key.getModifiers();
    const uint8_t flags = static_cast<uint8_t>(1 | (mods.isShiftDown() ? 4 : 0) | (mods.isCtrlDown() ? 8 : 0) |
                                               (mods.isAltDown() ? 16 : 0));
    const uint32_t id = jmenu_accelerator_find(vk, flags);
    if (!id) return false;
    // Nothing brought the item's menu up to date before the key came: update it for this window
    // as if it were opening (which may remake its enumerated items, so the item is looked up
    // again).
    if (t_jmenuitem *item = jmenu_getitembyid(static_cast<long>(id)))
        if (item->menu) jwind_menuwillopen(x, item->menu->native);
    if (t_jmenuitem *item = jmenu_getitembyid(static_cast<long>(id)))
        if (!item->enabled) return true;
    jmenu_process(static_cast<long>(id), x ? &x->ob : nullptr);
    return true;
}

void jwind_menuwillopen(t_jwind *x, t_hmenu menu) {
    t_object *control = rux_control();
    if (!control) return;
    // The menu is brought up to date for the window whose bar or key it serves, which is not
    // always the one the program last saw activated.
    t_object *const before = jmenu_currenttarget();
    jmenu_setcurrenttarget(x ? &x->ob : nullptr);
    object_method(control, gensym("updatemenu"), menu);
    jmenu_setcurrenttarget(before);
}

void jwind_menuhighlighted(uint32_t id) { jmenu_showclue_forid(static_cast<long>(id)); }

void jwind_menucommand(t_jwind *x, uint32_t id) {
    if (id) jmenu_process(static_cast<long>(id), x ? &x->ob : nullptr);
}

bool jwind_anywindowactive() { return juce::TopLevelWindow::getActiveTopLevelWindow() != nullptr; }

}  // namespace rux
