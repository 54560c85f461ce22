// The view of one box in one patcher view: it places itself from the box's rectangle, draws
// through the box's "paint" method, hosts the in-box text editor and, where an object asks for
// it, one component of its own, and turns mouse, key, focus, tooltip and file-drop events into
// messages to the box object. Every message carries the patcher view object first, so that an
// object shown in several views knows which one spoke.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "rux_class.h"
#include "rux_jbox.h"
#include "rux_object.h"
#include "box_drawing.h"
#include "view/canvas/painting/zoomable_component.h"
#include "view/toolkit/tooltip_client.h"

class PatcherComponent;
class TextfieldComponent;

class BoxComponent : public SelectableComponent,
                     public TooltipClientWithDelay,
                     public juce::FileDragAndDropTarget {
public:
    BoxComponent(PatcherComponent *owner, t_jbox *box);
    ~BoxComponent() override;

    // The frame margin around the box's rectangle, in canvas units.
    static constexpr double kFrameMargin = 3.0;

    PatcherComponent *getOwner() const { return owner; }
    t_jbox *getBox() const { return box; }
    // The patcher view object of the owner (the first argument of every message); may be null.
    t_object *getView() const;
    TextfieldComponent *getTextfieldComponent() const { return textfieldComponent.get(); }
    juce::Component *getContainedComponent() const { return containedComponent.get(); }

    bool isViewLocked() const;
    bool isViewInPresentation() const;
    // The box object hears mouse and key events: the view is locked or allows interaction.
    bool objectInteracts() const;
    // The rectangle the view shows the box in: "presentation_rect" when both the box and the
    // view are in the presentation, else "patching_rect".
    t_rect getBoxRect() const;

    // Mouse events.
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseDoubleClick(const juce::MouseEvent &e) override;
    void mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &wheel) override;
    bool hitTest(int x, int y) override;
    juce::MouseCursor getMouseCursor() override;

    // Keys and focus.
    bool keyPressed(const juce::KeyPress &key) override;
    void focusGained(FocusChangeType) override {}
    void focusLost(FocusChangeType) override {}
    void focusOfChildComponentChanged(FocusChangeType cause) override;

    void resized() override;
    void moved() override;

    void paintZoomed(juce::Graphics &g, const juce::AffineTransform &t) override;
    void paintOverChildrenZoomed(juce::Graphics &g, const juce::AffineTransform &t) override;
    void getCanvasBounds(double *x, double *y, double *width, double *height) override;

    t_object *getModelObject() override { return &box->header; }
    t_symbol *getKind() override;
    bool isSelectable() override;
    // The canvas takes the view out of its tables: an edit ends, committed while the view can
    // still be reached when the canvas goes, dropped when the box itself goes.
    void leavingCanvas() override;

    juce::String getTooltip() override;
    int getTooltipDelay() override;

    bool isInterestedInFileDrag(const juce::StringArray &files) override;
    void fileDragEnter(const juce::StringArray &files, int x, int y) override;
    void fileDragExit(const juce::StringArray &files) override;
    void filesDropped(const juce::StringArray &files, int x, int y) override;
    bool isFileDragOver() const { return fileDragOver; }

    // Called by the patcher component and the view object when their state changes.
    void lockChanged(bool locked);
    void presentationChanged();
    // Hosts a component of the box object's (owned; null removes the current one).
    void setContainedComponent(juce::Component *component);
    void repaintInterior(double extraInset);
    void showClue();
    void openHelp();

    // The message of a mouse event: its position in canvas units relative to the box, the
    // modifiers, then a and b.
    void sendMouseMessage(const juce::MouseEvent &e, t_symbol *selector, double a = 0, double b = 0);
    // "key" to the box object; its non-zero answer consumes the key.
    bool sendKey(const juce::KeyPress &key);
    // The box object's "keyfilter" may change or refuse a key before the in-box editor takes it:
    // false refuses it.
    bool filterKey(juce::KeyPress &key);

    // In-box editing.
    bool beginEditing(const juce::KeyPress *key);
    void endEditing();
    bool isEditing() const;
    void textChanged(const juce::String &text);
    // Selects count characters from start (a count below 0: to the end), kept within the text.
    void selectText(int start, int count);
    // Moves the caret, kept within the text.
    void setCaretPosition(int position);
    void replaceText(const juce::String &text);
    void sendDeleteKey();

    // Drops the layers the view draws around the box, so they are drawn again.
    void invalidateLayers();

    // The caption the "showcaption" notification puts under a component (one in the process).
    static void showCaptionFor(juce::Component *component, const juce::String &text, int x, int y, int width,
                               int height);
    static void hideCaption();
    // The caption now shown, or null.
    static juce::Component *currentCaption();

private:
    class MouseListener;
    class MovementWatcher;
    friend class MouseListener;
    friend class TextfieldComponent;

    void handleFocusGained();
    void handleFocusLost();
    void updateFocusWish(bool locked);
    void layoutContainedComponent();
    void giveContainedItsClicks(bool allow);

    PatcherComponent *owner;
    t_jbox *box;
    bool leaving = false;  // the canvas is taking the view out of its tables
    std::unique_ptr<MouseListener> mouseListener;
    std::unique_ptr<TextfieldComponent> textfieldComponent;
    std::unique_ptr<juce::Component> containedComponent;
    bool containedAllowsClicks = true;
    bool containedAllowsChildClicks = true;
    juce::Component::SafePointer<juce::Component> mouseTarget;
    std::unique_ptr<MovementWatcher> movementWatcher;
    juce::MouseCursor savedCursor;
    bool focusMessageSent = false;
    bool mouseDownSent = false;
    bool fileDragOver = false;
    // The cached background and frame layers drawn around the box, made with the first paint.
    std::unique_ptr<BoxDrawing> drawing;
    BoxDrawing *getDrawing();
    BoxPaintState paintState() const;
    bool clueShown = false;
    juce::Point<int> mouseDownScreen;
    bool lockedShown = false;  // the lock state the view last followed
    friend void boxcomponent_modechanged(PatcherComponent *canvas);
};

// Makes the canvases build a BoxComponent for every box, and gives the view class "boxcomponent"
// (box, out component).
void boxcomponent_install(t_class *viewClass);
// Hands a component to the view of the box in this canvas; false when the box has none there.
bool boxcomponent_setcontained(PatcherComponent *canvas, t_object *box, juce::Component *component);
// The view's lock or presentation changed: every box view of the canvas follows.
void boxcomponent_modechanged(PatcherComponent *canvas);

namespace rux {
// The last screen position of a relative drag (shared by all box views).
juce::Point<double> boxview_lastdragposition();
}  // namespace rux
