// The alert dialog: a modal toolkit dialog titled "Rux" with the message, the detail text, an
// icon and up to three buttons, laid out from dialog units, centred over its owner.
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

#include "app/eventwindow.h"
#include "app/ouchstring.h"
#include "graphics/text/jfont.h"
#include "platform/plat_text.h"

namespace rux {

namespace {

// The dialog's font: MS Shell Dlg at 10 points (13 pixels), through the face map.
juce::Font dialog_font() { return graphics::make_font("MS Shell Dlg", false, false, 13.0); }

juce::Rectangle<int> rect(const AlertRect &r) { return {r.x, r.y, r.width, r.height}; }

// A push button of the dialog: Space presses it while it has the keyboard focus, which a dotted
// ring inside it shows; the default button (the one Return presses) has a dark outline.
class AlertButton : public juce::TextButton {
public:
    bool isDefault = false;

    bool keyPressed(const juce::KeyPress &key) override {
        if (key.isKeyCode(juce::KeyPress::spaceKey) && !key.getModifiers().isAnyModifierKeyDown()) {
            triggerClick();
            return true;
        }
        // Return belongs to the dialog: it presses the default button, whichever has the focus.
        return false;
    }

    void paintButton(juce::Graphics &g, bool over, bool down) override {
        juce::TextButton::paintButton(g, over, down);
        const auto area = getLocalBounds().toFloat();
        if (isDefault) {
            g.setColour(juce::Colours::black);
            g.drawRoundedRectangle(area.reduced(0.5f), area.getHeight() * 0.5f, 1.5f);
        }
        if (hasKeyboardFocus(false)) {
            juce::Path ring;
            ring.addRectangle(area.reduced(area.getHeight() * 0.5f, 3.5f));
            const float dashes[] = {1.0f, 1.0f};
            juce::PathStrokeType(1.0f).createDashedStroke(ring, ring, dashes, 2);
            g.setColour(juce::Colours::black);
            g.fillPath(ring);
        }
    }

    void focusGained(FocusChangeType) override { repaint(); }
    void focusLost(FocusChangeType) override { repaint(); }
};

class AlertContent : public juce::Component {
public:
    AlertContent(const AlertRecord &record, const AlertLayout &layout) {
        setSize(layout.dialog.width, layout.dialog.height);
        icon_ = rect(layout.icon);
        for (auto *label : {&message_, &detail_}) {
            label->setFont(dialog_font());
            label->setJustificationType(juce::Justification::topLeft);
            label->setBorderSize({0, 0, 0, 0});
            label->setMinimumHorizontalScale(1.0f);
            addAndMakeVisible(label);
        }
        message_.setComponentID("message");
        message_.setText(plat::juce_text(record.message.c_str()), juce::dontSendNotification);
        message_.setBounds(rect(layout.message));
        detail_.setComponentID("detail");
        detail_.setText(plat::juce_text(record.detail.c_str()), juce::dontSendNotification);
        detail_.setBounds(rect(layout.detail));
        for (int i = 0; i < 3; ++i) {
            juce::TextButton &b = buttons_[i];
            b.setComponentID("button" + juce::String(i + 1));
            b.setButtonText(plat::juce_text(record.buttons[i].c_str()));
            b.setBounds(rect(layout.buttons[i]));
            b.onClick = [this, i] {
                if (auto *window = findParentComponentOfClass<juce::DialogWindow>()) window->exitModalState(i + 1);
            };
            addChildComponent(b);
            b.setVisible(layout.shown[i]);
        }
        // The first button is the default one.
        buttons_[0].isDefault = true;
    }

    // The button that Escape presses: the third (Cancel) when it shows, else none (0: the
    // dialog answers as its close button would).
    int escapeAnswer() const { return buttons_[2].isVisible() ? 3 : 0; }

    // The keyboard starts on the default button.
    void focusFirst() {
        for (auto &b : buttons_)
            if (b.isVisible()) {
                b.grabKeyboardFocus();
                return;
            }
    }

    bool keyPressed(const juce::KeyPress &key) override {
        if (key.isKeyCode(juce::KeyPress::returnKey) && buttons_[0].isVisible()) {
            buttons_[0].triggerClick();
            return true;
        }
        return false;
    }

    void paint(juce::Graphics &g) override {
        g.fillAll(juce::Colour(0xfff0f0f0));
        auto r = icon_.toFloat();
        float d = std::min(r.getWidth(), r.getHeight());
        auto circle = juce::Rectangle<float>(d, d).withCentre(r.getCentre());
        g.setColour(juce::Colour(0xff2f6fc0));
        g.fillEllipse(circle);
        g.setColour(juce::Colours::white);
        g.setFont(dialog_font().boldened());
        g.drawText("i", circle, juce::Justification::centred);
    }

private:
    juce::Rectangle<int> icon_;
    juce::Label message_, detail_;
    AlertButton buttons_[3];
};

class AlertWindow : public juce::DialogWindow {
public:
    // Escape is ours (escapeKeyPressed): the toolkit would make it a shortcut of the close button,
    // whose release then closes the dialog even where a Cancel button shows.
    AlertWindow() : juce::DialogWindow("Rux", juce::Colour(0xfff0f0f0), false, true) {
        setResizable(false, false);
        // The focus goes to the buttons: the window passes it on to the first one that shows.
        setWantsKeyboardFocus(false);
        // Above every window of the program, the floating ones too, which stay above the others.
        setAlwaysOnTop(true);
    }
    // The close button answers as no button: the caller gives the last answer.
    void closeButtonPressed() override { exitModalState(0); }
    // Escape cancels as the Cancel button does; without one it closes the dialog.
    bool escapeKeyPressed() override {
        auto *content = dynamic_cast<AlertContent *>(getContentComponent());
        exitModalState(content ? content->escapeAnswer() : 0);
        return true;
    }
};

}  // namespace

void alert_baseunits(int *x, int *y) {
    static const std::pair<int, int> units = [] {
        juce::Font font = dialog_font();
        float width = font.getStringWidthFloat("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        int bx = (static_cast<int>(width / 26.0f) + 1) / 2;
        int by = juce::roundToInt(font.getHeight());
        return std::make_pair(bx > 0 ? bx : 7, by > 0 ? by : 16);
    }();
    if (x) *x = units.first;
    if (y) *y = units.second;
}

bool alert_dialog_available() {
    // Without a display name there is nothing to show on; asking the toolkit would start its
    // window system for nothing.
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display) return false;
    auto *mm = juce::MessageManager::getInstanceWithoutCreating();
    if (!mm || !mm->isThisTheMessageThread()) return false;
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

int alert_dialog_run(const AlertRecord &record, const AlertLayout &layout, void *owner) {
    AlertWindow window;
    auto *content = new AlertContent(record, layout);
    window.setContentOwned(content, true);
    auto *parent = static_cast<juce::Component *>(owner);
    if (parent && parent->isShowing()) {
        juce::Rectangle<int> o = parent->getScreenBounds();
        window.setTopLeftPosition(o.getX() + (o.getWidth() - window.getWidth()) / 2,
                                  o.getY() + (o.getHeight() - window.getHeight()) / 2);
    } else {
        window.centreWithSize(window.getWidth(), window.getHeight());
    }
    window.setVisible(true);
    window.toFront(true);
    content->focusFirst();
    eventtimer_startdeferred();
    return window.runModalLoop();
}

}  // namespace rux
