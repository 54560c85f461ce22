// The items of a patcher window's toolbar: the factory that makes them from the toolbar
// definition of the interface file, and the square button of a command or a menu with its
// icon, its down icon while toggled on and a caption bubble under it while the mouse is over it.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

#include "rux_jmenu.h"
#include "rux_object.h"
#include "rux_symbol.h"

class PatcherToolbarComponent;
class ToolbarCaptionComponent;

class PatcherToolbarButton : public juce::ToolbarItemComponent {
public:
    PatcherToolbarButton(const juce::String &label, PatcherToolbarComponent *toolbar, int itemId,
                         const juce::String &downCaption, std::unique_ptr<juce::Drawable> normalImage,
                         std::unique_ptr<juce::Drawable> downImage, t_jcommand *command, bool hideCaptionOnClick);
    ~PatcherToolbarButton() override;

    // The command it runs, while the command is still a live one (null for a menu).
    t_jcommand *getCommand() const;
    juce::Drawable *getNormalImage() const { return normalImage.get(); }
    juce::Drawable *getDownImage() const { return downImage.get(); }
    bool hidesCaptionOnClick() const { return hideCaptionOnClick != 0; }

    // The caption bubble: the down caption while toggled on, else the label; placed 2 pixels
    // under the button, centred on it.
    void showCaption();
    void hideCaption();
    ToolbarCaptionComponent *getCaption() const { return caption.get(); }
    // The toggle state the shown caption was made for (-1 before the first).
    int getCaptionState() const { return captionState; }

    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    bool getToolbarItemSizes(int depth, bool vertical, int &preferred, int &minimum, int &maximum) override;
    void paintButtonArea(juce::Graphics &g, int width, int height, bool over, bool down) override;
    void contentAreaChanged(const juce::Rectangle<int> &) override {}

private:
    PatcherToolbarComponent *toolbar;
    std::unique_ptr<juce::Drawable> normalImage;
    std::unique_ptr<juce::Drawable> downImage;
    juce::String downCaption;
    int captionState = -1;
    t_jcommand *command;
    char hideCaptionOnClick;
    std::unique_ptr<ToolbarCaptionComponent> caption;
};

class PatcherToolbarItemFactory : public juce::ToolbarItemFactory, public juce::Button::Listener {
public:
    // One entry of the toolbar definition: a command, a menu, or neither (a separator, a
    // spacer or a name the interface file does not define).
    struct Item {
        t_symbol *name;
        t_jcommand *command;
        t_jmenu *menu;
    };

    // Copies the items of the toolbar definition of that id (none when the id names none).
    PatcherToolbarItemFactory(PatcherToolbarComponent *toolbar, t_object *view, t_symbol *toolbarId);
    ~PatcherToolbarItemFactory() override;

    int getNumItems() const { return static_cast<int>(items.size()); }
    const Item *getItem(int itemId) const;

    void getAllToolbarItemIds(juce::Array<int> &ids) override;
    void getDefaultItemSet(juce::Array<int> &ids) override;
    juce::ToolbarItemComponent *createItem(int itemId) override;
    void buttonClicked(juce::Button *button) override;

    // A picture file found by name on the search path, read through the runtime's picture
    // import; null when it cannot be found or read.
    static std::unique_ptr<juce::Drawable> loadImage(t_symbol *file);

private:
    PatcherToolbarComponent *toolbar;
    t_object *view;
    t_symbol *toolbarId;
    std::vector<Item> items;
};
