// The menu of a cell: the client's items or the font menu.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "rux_atom.h"
#include "rux_sysmem.h"
#include "graphics/dataview/cell_controls.h"
#include "graphics/dataview/cell_runners.h"
#include "graphics/dataview/dataview_component.h"
#include "graphics/dataview/jdataview.h"
#include "platform/plat_text.h"
#include "tools/fontpanel/fontpanel.h"

using namespace rux;

namespace {

// The size of the item arrays below, also passed to cell_getmenu() as the limit of what it may
// fill in.
constexpr long kMenuRoom = 256;

// Takes its list by value, so the caller's order is untouched. Case is ignored, and the symbols
// must not be null.
std::vector<t_symbol *> sorted(std::vector<t_symbol *> names) {
    std::sort(names.begin(), names.end(), [](t_symbol *a, t_symbol *b) {
        return plat::juce_text(a->name).compareIgnoreCase(plat::juce_text(b->name)) < 0;
    });
    return names;
}

}  // namespace

MenuCustomComponent::MenuCustomComponent(DataViewComponent &view, int row, int columnId, long options)
    : DataTableComponent(view, row, columnId, options) {
    // This changes the default look and feel, which is shared, so the colour reaches other popup
    // menus that use it too, not just those of this cell.
    juce::LookAndFeel::getDefaultLookAndFeel().setColour(juce::PopupMenu::backgroundColourId, juce::Colour(0xffffffe0));
}

MenuCustomComponent::~MenuCustomComponent() = default;

// Only an index menu (0x1) that is not custom painted (0x4) keeps its value here. In the other
// modes shownText() or the view reads it while painting.
void MenuCustomComponent::updateValue() {
    if ((options & 0x1) && !(options & 0x4)) index = readLong();
}

juce::String MenuCustomComponent::shownText() {
    // The value is an index into the client's items, which are fetched again at each call. With 3
    // items, the indexes 0 to 2 show text; -1 or 3 shows an empty cell.
    if (options & 0x1) {
        t_atom items[kMenuRoom];
        char *enabled = nullptr;
        const long n = cell_getmenu(view, row, columnId, items, kMenuRoom, &enabled);
        sysmem_freeptr(enabled);
        return index >= 0 && index < n ? cell_itemtext(items[index]) : juce::String();
    }
    // Without 0x1 the value itself is shown, by its first atom; a value of no atoms shows nothing.
    t_atom atoms[16];
    return readAtoms(atoms) > 0 ? cell_itemtext(atoms[0]) : juce::String();
}

void MenuCustomComponent::paint(juce::Graphics &g) {
    if (options & 0x4) {
        view.paintCell(g, row, columnId, getWidth(), getHeight(), false);
        paintGridLine(g, getWidth(), getHeight());
        return;
    }
    const juce::String text = shownText();
    if (text.isNotEmpty()) {
        t_jrgba colour{0, 0, 0, 1};
        view.getCellTextColour(row, columnId, &colour);
        if (!isEnabled()) colour.alpha *= 0.5;
        double indent = 0;
        t_jdataview *x = view.getDataView();
        t_jcolumn *c = x ? jdataview_columnbyid(x, columnId) : nullptr;
        void *id = view.rowId(row);
        // The client's level comes back as a number in a pointer and is multiplied by the column's
        // spacing. Level 2 with a spacing of 10 indents by 20: the text starts at 24 and loses 20
        // of its width, so its right edge stays 10 short of the cell's.
        if (c && id && c->indentspacing != 0 && jdataview_clienthas(x, DV_SYM("getcellindentlevel")))
            indent = static_cast<double>(reinterpret_cast<intptr_t>(
                         object_method(x->client, DV_SYM("getcellindentlevel"), c->name, id))) *
                     c->indentspacing;
        g.setFont(view.getFont());
        g.setColour(cell_colour(colour));
        g.drawText(text, static_cast<int>(indent + 4), 0, getWidth() - 14 - static_cast<int>(indent), getHeight(),
                   juce::Justification::centredLeft, true);
    }
    cell_paintdropmark(g, getWidth(), getHeight(), isEnabled());
    paintGridLine(g, getWidth(), getHeight());
}

void MenuCustomComponent::mouseDown(const juce::MouseEvent &) { openMenu(); }

long MenuCustomComponent::activate() {
    openMenu();
    return 1;
}

// Fills the menu and records in ids which font an item id stands for. Id 1 shows the font panel, 2
// is "Clear" if 0x20 is set, recent fonts follow up to 999, favourites run from 1000 to 1999, and
// 2000 adds a favourite. current must not be null.
void MenuCustomComponent::fontMenu(juce::PopupMenu &menu, t_symbol *current, std::vector<t_symbol *> &ids) {
    fontpanel_addrecentfont(current);
    menu.addItem(1, "Show Fonts", !(options & 0x10));
    int next = 2;
    if (options & 0x20) menu.addItem(next++, "Clear");
    // Slots up to 2000 exist, and those that stand for no font stay null, which openMenu() tests
    // before writing.
    ids.assign(2001, nullptr);
    const std::vector<t_symbol *> recent = sorted(fontpanel_recentfonts());
    if (!recent.empty()) {
        menu.addSeparator();
        menu.addSectionHeader("Recently Used:");
        for (t_symbol *f : recent) {
            // Stopping here keeps the recent fonts out of the ids of the favourites, which start
            // at 1000.
            if (next >= 1000) break;
            ids[static_cast<size_t>(next)] = f;
            menu.addItem(next++, plat::juce_text(f->name), true, f == current);
        }
    }
    const std::vector<t_symbol *> favourites = sorted(fontpanel_favoritefonts());
    if (!favourites.empty()) {
        menu.addSeparator();
        menu.addSectionHeader("Favorites:");
        int fid = 1000;
        for (t_symbol *f : favourites) {
            if (fid >= 2000) break;
            ids[static_cast<size_t>(fid)] = f;
            menu.addItem(fid++, plat::juce_text(f->name));
        }
    }
    const bool favourite = std::find(favourites.begin(), favourites.end(), current) != favourites.end();
    // The empty symbol stands for no font and is not offered as a favourite, nor is a font already
    // in that list.
    if (current->name[0] && !favourite) {
        if (!favourites.empty()) menu.addSeparator();
        menu.addItem(2000, "Add \"" + plat::juce_text(current->name) + "\" to Favorites");
    }
}

// Builds the menu, runs it and writes the choice by mode: a font name, an index or the item
// itself. The control may be deleted by clicked() or while the menu runs, so alive is asked again
// after each.
void MenuCustomComponent::openMenu() {
    if (!isEnabled()) return;
    juce::Component::SafePointer<MenuCustomComponent> alive(this);
    if (options & 0x8) clicked();
    if (!alive) return;
    juce::PopupMenu menu;
    t_atom items[kMenuRoom];
    long count = 0;
    // The empty symbol, not null, stands for an unknown font, because fontMenu() reads the name of
    // current.
    t_symbol *current = gensym("");
    std::vector<t_symbol *> fontIds;
    if (options & 0x2) {
        t_atom value[16];
        if (readAtoms(value) > 0 && atom_gettype(&value[0]) == A_SYM) current = atom_getsym(&value[0]);
        fontMenu(menu, current, fontIds);
    } else {
        char *enabled = nullptr;
        count = cell_getmenu(view, row, columnId, items, kMenuRoom, &enabled);
        // Separators use up an id although they cannot be chosen, so that chosen - 1 is always the
        // index in the client's list: in A, -, B the item B has id 3 and index 2. With no enabled
        // array, every item can be chosen.
        for (long i = 0; i < count; ++i) {
            const juce::String text = cell_itemtext(items[i]);
            if (text == "-")
                menu.addSeparator();
            else
                menu.addItem(static_cast<int>(i + 1), text, !enabled || enabled[i] != 0);
        }
        sysmem_freeptr(enabled);
        // A menu of fewer than two items offers no choice and is not opened.
        if (count < 2) return;
    }
    rux::CellChange change(view, columnId, rowId);
    const int chosen = cell_runpopup(menu, getScreenPosition().translated(0, getHeight()));
    // The client may have changed its rows while the menu ran, and the table deleted this control.
    if (!alive || chosen <= 0) return;
    beginChange();
    if (options & 0x2) {
        if (chosen == 1) {
            view.showFontPanel(true);
        } else if (chosen == 2 && (options & 0x20)) {
            t_atom a;
            atom_setsym(&a, gensym(""));
            writeAtoms(1, &a);
        } else if (chosen == 2000) {
            fontpanel_addfavoritefont(current);
        } else if (static_cast<size_t>(chosen) < fontIds.size() && fontIds[static_cast<size_t>(chosen)]) {
            t_atom a;
            atom_setsym(&a, fontIds[static_cast<size_t>(chosen)]);
            writeAtoms(1, &a);
        }
    } else if (options & 0x1) {
        // An index menu writes the position, counted from 0, where the other kind writes the
        // item's atom.
        writeLong(chosen - 1);
    } else if (chosen <= count) {
        writeAtoms(1, &items[chosen - 1]);
    }
    change.end();
    if (!alive) return;
    updateValue();
    repaint();
}
