/*
 * Turns a toolbar definition into buttons and carries out their clicks. The factory copies the
 * definition's entries when it is made, and an entry's position, counted from 1, is its item id
 * from then on. JUCE asks getDefaultItemSet for the order and createItem for the buttons, which
 * get their images, captions and command there. A click comes back to the factory, which finds the
 * entry by the button's id and pops up its menu or processes its command. The buttons themselves
 * handle painting, the caption bubble and the clue text.
 */
#include "view/windows/patcher_toolbar_items.h"

#include <cstring>

#include "rux_locatefile.h"
#include "rux_mess.h"
#include "rux_path.h"
#include "app/menus/jmenu.h"
#include "graphics/pictures/image_decode.h"
#include "platform/plat_text.h"
#include "tools/clue/jclue.h"
#include "view/canvas/toolbar_caption.h"
#include "view/ui_startup.h"
#include "view/windows/patcher_toolbar.h"
#include "view/windows/rux_lookandfeel.h"

namespace {

// A null symbol and an empty name both count as no text, which is what makes the caption-to-label
// fallbacks in createItem work.
bool has_text(t_symbol *s) { return s && s->name && *s->name; }
juce::String text_of(t_symbol *s) { return has_text(s) ? plat::juce_text(s->name) : juce::String(); }

// A command's flag: a click takes its caption bubble away.
constexpr int32_t kHideCaptionOnClick = 0x40;

// The icon file's name drawn as text, for an icon that cannot be read.
std::unique_ptr<juce::Drawable> text_drawable(const juce::String &name) {
    auto text = std::make_unique<juce::DrawableText>();
    const juce::Font font(juce::Font::getDefaultSansSerifFontName(), 12.0f, juce::Font::plain);
    text->setText(name);
    text->setFont(font, true);
    text->setColour(juce::Colours::black);
    text->setJustification(juce::Justification::centred);
    const float w = juce::jmax(1.0f, font.getStringWidthFloat(name) + 2.0f);
    // The box fits the text plus 2 pixels. paintButtonArea scales the drawable down by this box,
    // so a long file name gets smaller rather than being cut off.
    text->setBoundingBox(juce::Rectangle<float>(0.0f, 0.0f, w, font.getHeight() + 2.0f));
    return text;
}

}  // namespace

// ---- the button ----

PatcherToolbarButton::PatcherToolbarButton(const juce::String &label, PatcherToolbarComponent *bar, int itemId,
                                           const juce::String &downText, std::unique_ptr<juce::Drawable> normal,
                                           std::unique_ptr<juce::Drawable> down, t_jcommand *cmd, bool hideOnClick)
    : juce::ToolbarItemComponent(itemId, label, true), toolbar(bar), normalImage(std::move(normal)),
      downImage(std::move(down)), downCaption(downText), command(cmd), hideCaptionOnClick(hideOnClick ? 1 : 0) {
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    if (RuxLookAndFeel *lf = rux::ui_lookandfeel()) setLookAndFeel(lf);
}

PatcherToolbarButton::~PatcherToolbarButton() {
    caption.reset();
    setLookAndFeel(nullptr);
}

// Null for a button without a command, menu buttons included; callers have to check.
t_jcommand *PatcherToolbarButton::getCommand() const { return command ? rux::jmenu_ascommand(command) : nullptr; }

void PatcherToolbarButton::showCaption() {
    // Remembers which caption the bubble shows, so that refreshButtons can tell when the toggle
    // state has moved on and the bubble must be made again.
    captionState = getToggleState() ? 1 : 0;
    const juce::String text = captionState ? downCaption : getButtonText();
    caption = std::make_unique<ToolbarCaptionComponent>(text, isEnabled());
    caption->showUnder(getScreenBounds());
}

void PatcherToolbarButton::hideCaption() { caption.reset(); }

void PatcherToolbarButton::mouseEnter(const juce::MouseEvent &e) {
    juce::ToolbarItemComponent::mouseEnter(e);
    showCaption();
    // Has to follow showCaption: the clue takes its text from the bubble just made, whose string
    // keeps the pointer valid during the call.
    if (t_jcommand *c = getCommand()) jcommand_showclue(c, caption ? caption->text.toRawUTF8() : nullptr);
}

void PatcherToolbarButton::mouseExit(const juce::MouseEvent &e) {
    juce::ToolbarItemComponent::mouseExit(e);
    hideCaption();
    // Entering set a clue just for a button with a command, so a menu button leaves the clue alone
    // here.
    if (getCommand()) jclue_show("", -1, "");
}

bool PatcherToolbarButton::getToolbarItemSizes(int depth, bool, int &preferred, int &minimum, int &maximum) {
    // One size for all three keeps the button square and stops JUCE from stretching it: a toolbar
    // 26 pixels deep gets buttons 26 wide.
    preferred = minimum = maximum = depth;
    return true;
}

void PatcherToolbarButton::paintButtonArea(juce::Graphics &g, int width, int height, bool, bool) {
    // Without a down image the normal one serves both states.
    juce::Drawable *image = getToggleState() && downImage ? downImage.get() : normalImage.get();
    // A 2-pixel margin on each side takes 4 from both dimensions: 26 by 26 leaves 22 by 22 for the
    // image, and 4 or less leaves nothing to draw.
    if (!image || width <= 4 || height <= 4) return;
    // Large icons shrink to the area; small ones keep their size and are centred.
    const juce::RectanglePlacement placement(juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
    if (isEnabled()) {
        image->drawWithin(g, juce::Rectangle<float>(2.0f, 2.0f, static_cast<float>(width - 4), static_cast<float>(height - 4)),
                          placement, 1.0f);
        return;
    }
    // A disabled button's image is drawn at full strength into a transparent picture and then
    // faded to 0.3 as a whole, so overlapping parts of a drawable do not show through each other.
    juce::Image faded(juce::Image::ARGB, width - 4, height - 4, true);
    {
        juce::Graphics ig(faded);
        image->drawWithin(ig, faded.getBounds().toFloat(), placement, 1.0f);
    }
    faded.multiplyAllAlphas(0.3f);
    g.drawImageAt(faded, 2, 2);
}

// ---- the factory ----

PatcherToolbarItemFactory::PatcherToolbarItemFactory(PatcherToolbarComponent *bar, t_object *v, t_symbol *id)
    : toolbar(bar), view(v), toolbarId(id) {
    t_toolbar *definition = toolbar_lookup(id);
    // An unknown definition leaves the factory empty; the toolbar then has no items, and the frame
    // drops it.
    if (!definition || !definition->items) return;
    const long n = linklist_getsize(definition->items);
    for (long i = 0; i < n; ++i)
        if (auto *item = static_cast<t_toolbaritem *>(linklist_getindex(definition->items, i)))
            items.push_back({item->name, item->command, item->menu});
}

PatcherToolbarItemFactory::~PatcherToolbarItemFactory() = default;

namespace {

// JUCE's ids for these are negative, so 0 is free to mean an ordinary entry. The match is exact:
// "---" is ordinary.
int special_id(t_symbol *name) {
    if (!name) return 0;
    if (std::strcmp(name->name, "-") == 0) return juce::ToolbarItemFactory::separatorBarId;
    if (std::strcmp(name->name, " ") == 0) return juce::ToolbarItemFactory::spacerId;
    if (std::strcmp(name->name, "--") == 0) return juce::ToolbarItemFactory::flexibleSpacerId;
    return 0;
}

}  // namespace

const PatcherToolbarItemFactory::Item *PatcherToolbarItemFactory::getItem(int itemId) const {
    // With three entries, id 3 gives items[2], while 0, 4 and JUCE's negative special ids give
    // null.
    if (itemId < 1 || itemId > getNumItems()) return nullptr;
    return &items[static_cast<size_t>(itemId - 1)];
}

void PatcherToolbarItemFactory::getAllToolbarItemIds(juce::Array<int> &ids) {
    // Ordinary entries come first, then one id for each special kind in use. The entries "-", A,
    // "-", B give 2, 4 and the separator's id. Special entries still take up a position, which
    // keeps the ids in line with getItem.
    bool separator = false, spacer = false, flexible = false;
    for (size_t i = 0; i < items.size(); ++i) {
        switch (special_id(items[i].name)) {
        case separatorBarId: separator = true; break;
        case spacerId: spacer = true; break;
        case flexibleSpacerId: flexible = true; break;
        default: ids.add(static_cast<int>(i + 1));
        }
    }
    if (separator) ids.add(separatorBarId);
    if (spacer) ids.add(spacerId);
    if (flexible) ids.add(flexibleSpacerId);
}

void PatcherToolbarItemFactory::getDefaultItemSet(juce::Array<int> &ids) {
    for (size_t i = 0; i < items.size(); ++i) {
        const int special = special_id(items[i].name);
        // Here order and repeats are kept: "-", A, "-", B gives separator, 2, separator, 4.
        ids.add(special ? special : static_cast<int>(i + 1));
    }
}

// Null means no usable image, whether the name is empty, the file is not found or it does not
// decode; createItem decides what to show instead.
std::unique_ptr<juce::Drawable> PatcherToolbarItemFactory::loadImage(t_symbol *file) {
    if (!has_text(file)) return nullptr;
    char name[MAX_PATH_CHARS];
    std::strncpy(name, file->name, MAX_PATH_CHARS - 1);
    // strncpy writes no terminator when the name fills the space it is given.
    name[MAX_PATH_CHARS - 1] = 0;
    short path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(name, &path, &type, nullptr, 0) != 0) return nullptr;
    char full[MAX_PATH_CHARS];
    if (path_topathname(path, name, full) != 0) return nullptr;
    // getChildFile takes an absolute path as it is and resolves a relative one against the working
    // directory, where juce::File's own constructor expects an absolute path.
    const juce::File f = juce::File::getCurrentWorkingDirectory().getChildFile(plat::juce_text(full));
    juce::Image image = rux::graphics::image_decode_file(f);
    if (!image.isValid()) return nullptr;
    auto drawable = std::make_unique<juce::DrawableImage>();
    drawable->setImage(image);
    return drawable;
}

juce::ToolbarItemComponent *PatcherToolbarItemFactory::createItem(int itemId) {
    const Item *item = getItem(itemId);
    if (!item) return nullptr;
    juce::String label, downText;
    t_symbol *icon = nullptr, *downIcon = nullptr;
    // Both are resolved because an entry may have either; when both resolve, the menu wins.
    t_jcommand *command = item->command ? rux::jmenu_ascommand(item->command) : nullptr;
    t_jmenu *menu = item->menu ? rux::jmenu_asmenu(item->menu) : nullptr;
    bool hideOnClick = false;
    if (menu) {
        // A menu pops up: its button runs no command of its own.
        command = nullptr;
        label = has_text(menu->caption) ? text_of(menu->caption) : text_of(menu->label);
        icon = menu->icon;
        downIcon = menu->downicon;
        downText = has_text(menu->downcaption) ? text_of(menu->downcaption) : label;
        hideOnClick = true;
    } else if (command) {
        // The caption falls back to the label, and the down caption to whichever of the two was
        // chosen.
        label = has_text(command->caption) ? text_of(command->caption) : text_of(command->label);
        icon = command->icon;
        downIcon = command->downicon;
        downText = has_text(command->downcaption) ? text_of(command->downcaption) : label;
        hideOnClick = (command->flags & kHideCaptionOnClick) != 0;
    }
    std::unique_ptr<juce::Drawable> normal = loadImage(icon);
    // The normal image is never null after this. A missing down image stays null, and the button
    // then paints its normal one in both states.
    if (!normal) normal = text_drawable(text_of(icon));
    std::unique_ptr<juce::Drawable> down = loadImage(downIcon);
    // Returned as a plain pointer because JUCE's toolbar takes ownership of the items it asks for.
    auto *button = new PatcherToolbarButton(label, toolbar, itemId, downText, std::move(normal), std::move(down),
                                            command, hideOnClick);
    button->addListener(this);
    return button;
}

void PatcherToolbarItemFactory::buttonClicked(juce::Button *b) {
    auto *button = dynamic_cast<PatcherToolbarButton *>(b);
    const Item *item = button ? getItem(button->getItemId()) : nullptr;
    if (!item) return;
    auto *window = static_cast<t_object *>(object_method(view, gensym("getwind")));
    // The button's bottom left corner in screen coordinates, where a menu pops up; worked out
    // while the button is sure to exist.
    const juce::Point<int> corner = button->localPointToGlobal(juce::Point<int>(0, button->getHeight()));
    // Other buttons keep their bubble, and the refresh at the end switches it to the down caption
    // if the click toggled them.
    if (button->hidesCaptionOnClick()) button->hideCaption();
    // Copies: the command may close the window, taking the toolbar, this factory and the
    // button with it.
    t_jmenu *menu = item->menu ? rux::jmenu_asmenu(item->menu) : nullptr;
    t_symbol *name = item->name;
    t_jcommand *command = button->getCommand();
    // Turns null by itself when the toolbar is deleted, which is how the last step knows whether
    // there is still something to refresh.
    const juce::Component::SafePointer<PatcherToolbarComponent> bar(toolbar);
    if (menu)
        jmenu_popup(menu, name, window, corner.x, corner.y);
    else if (command && command->itemid)
        jmenu_process(command->itemid, window);
    // The toolbar shows what the command changed (a toggle, an undo step), if it is still there.
    if (bar) bar->refreshButtons();
}
