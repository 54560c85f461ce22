// The editing canvas of one patcher view: a viewport over a content component sized to the
// patcher, a world component in which box and cord views sit at their patcher coordinates scaled
// by the zoom, and six stacked layers for box views, background boxes, cords and overlays. It
// keeps the views of its boxes and cords in tables, their two selections, the box being edited
// and the listeners that follow its gestures.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "rux_atom.h"
#include "rux_object.h"
#include "rux_jgraphics.h"
#include "rux_types.h"
#include "view/canvas/painting/kept_image_cache.h"
#include "view/canvas/drag_recipient.h"
#include "view/canvas/painting/zoomable_component.h"

class BoxComponent;
class PatchlineComponent;
class PatcherComponent;
class PatcherViewport;
class PatcherContentComponent;
class PatcherWorldComponent;
class PatcherLayerComponent;
class BoxScalingComponent;
class BoxSizingComponent;
class PaletteTargetComponent;
class TingeComponent;

// The selection of box views or of cord views. Adding, removing and clearing are the toolkit
// set's addToSelection, deselect and deselectAll; a view that is not selectable is refused.
class SelectedComponentSet : public juce::SelectedItemSet<SelectableComponent *> {
public:
    explicit SelectedComponentSet(PatcherComponent *owner = nullptr) : owner(owner) {}
    ~SelectedComponentSet() override;

    void itemSelected(SelectableComponent *item) override;
    void itemDeselected(SelectableComponent *item) override;

    // With *count 0: the number of selected items and a new array (null when none) of their
    // model objects in selection order, freed by the caller with sysmem_freeptr. With *count
    // above 0: fills the caller's array, -1 when it is smaller than the selection. -1 for null
    // pointers, else 0.
    long toAtoms(long *count, t_atom **atoms);
    // Replaces the selection by the boxes (names or objects) and cords the atoms give; boxes
    // outside the presentation are skipped in a presentation view. Answers 0.
    // Without `announce` the single items are not announced (the attribute setter that calls it
    // announces the whole change once).
    long fromAtoms(long count, t_atom *atoms, bool announce = true);
    // After a change of lock or presentation: a locked view empties the selection, a
    // presentation view drops the boxes outside the presentation; handles are refreshed.
    void refreshAfterModeChange();

    PatcherComponent *owner;

private:
    SelectableComponent *refusing = nullptr;  // being taken out again because it refused
    bool quiet = false;                       // changes are announced by the caller
};

// The overlays that follow the canvas's gestures derive from this; every operation does
// nothing by default. The canvas calls its listeners from the last to the first.
class PatcherComponentListener {
public:
    virtual ~PatcherComponentListener() = default;
    virtual void patcherComponentDeleted(PatcherComponent *) {}
    virtual void outletHoverBegan(PatcherComponent *) {}
    virtual void outletHoverEnded(PatcherComponent *) {}
    virtual void inletHoverBegan(PatcherComponent *) {}
    virtual void inletHoverEnded(PatcherComponent *) {}
    virtual void cordDragBegan(PatcherComponent *) {}
    virtual void cordDragEnded(PatcherComponent *) {}
    virtual void boxHoverBegan(PatcherComponent *) {}
    virtual void boxHoverEnded(PatcherComponent *) {}
    virtual void boxMouseMoved(PatcherComponent *) {}
    virtual void boxMouseDown(PatcherComponent *) {}
    virtual void boxMouseDragged(PatcherComponent *) {}
    virtual void boxMouseUp(PatcherComponent *) {}
    virtual void cordHoverBegan(PatcherComponent *) {}
    virtual void cordHoverEnded(PatcherComponent *) {}
    virtual void boxMoveBegan(PatcherComponent *) {}
    virtual void boxesMoved(PatcherComponent *) {}
    virtual void boxMoveEnded(PatcherComponent *) {}
    virtual void boxResizeBegan(PatcherComponent *) {}
    virtual void boxesResized(PatcherComponent *) {}
    virtual void boxResizeEnded(PatcherComponent *) {}
    virtual void cordViewRemoved(PatcherComponent *, SelectableComponent * /* the cord view */) {}
};

// Hover and press kinds of the mouse gestures.
enum PatcherHoverKind { kHoverNothing = 0, kHoverBox = 1, kHoverInlet = 2, kHoverOutlet = 3, kHoverSizer = 4, kHoverCord = 5 };

// The layers of the world, by index.
enum PatcherLayer {
    kLayerBoxes = 0,
    kLayerBackground = 1,
    kLayerCords = 2,
    kLayerEditing = 3,
    kLayerBadges = 4,
    kLayerPresentation = 5,
    kNumLayers = 6
};

class PatcherComponent : public juce::Component,
                         public DragRecipient,
                         public juce::DragAndDropContainer,
                         public juce::FileDragAndDropTarget {
public:
    // The canvas of one view (null for a canvas without a view object) of the patcher.
    PatcherComponent(t_object *patcher, t_object *view);
    ~PatcherComponent() override;

    t_object *getPatcher() const { return patcher; }
    t_object *getView() const { return view; }
    t_object *getController() const { return controller; }

    // The view's display state, read from the view object (false without one).
    bool isLocked() const;
    bool isPresentation() const;
    bool isUnlockedInteraction() const;

    ZoomState *getZoomState() const { return zoomState.get(); }
    double getZoom() const { return zoomState->zoom; }
    // A new zoom factor: every zoomable view is re-placed.
    void setZoom(double zoom);

    PatcherViewport *getViewport() const { return viewport; }
    PatcherContentComponent *getContent() const { return content; }
    PatcherWorldComponent *getWorld() const { return world; }
    // Layer 0 to 5 (PatcherLayer); null out of range.
    PatcherLayerComponent *getLayer(int index) const;

    // The views of boxes and cords. A view added here is owned by the canvas: it joins its
    // table, the creation-order array and its layer (a box view the given one, a cord view the
    // cord layer), placed at its canvas rectangle.
    void addBoxView(t_object *box, SelectableComponent *boxView, int layer = kLayerBoxes);
    void addCordView(t_object *cord, SelectableComponent *cordView);
    // A new view for a box of the patcher, made by the installed maker: the selections are
    // cleared, the view is placed in its layer and stacking order and follows the box's
    // "canhilite", "ignoreclick", "hidden" and "presentation"; the box's object hears
    // "newpatcherview". Answers the view (the existing one when the box has one).
    SelectableComponent *addBoxView(t_object *box);
    // A new view for a cord, in the cord layer, shown as the display allows.
    SelectableComponent *addCordView(t_object *cord);
    // Takes the view out of both selections and its table and deletes it (the text edit of a
    // box view ends first; a press on it ends as a release where it began; it fades out with
    // the box fade time). False when the object has no view.
    bool removeBoxView(t_object *box);
    bool removeCordView(t_object *cord);
    // The box view's layer (background or ordinary) and its place in the stacking order, below
    // the view of the next box of its kind; shown unless the display hides the box.
    void placeBoxView(t_object *box);
    // The cord view is hidden in the presentation, and in the locked display when the cord's
    // "hidden" is on.
    void showCordView(t_object *cord);
    // A notification about one box or one cord for its view ("hidden", "presentation",
    // "linechanged" ...); false when the name is none the views follow or the object has no
    // view here.
    bool boxNotify(t_symbol *event, t_object *box);
    bool cordNotify(t_symbol *event, t_object *cord);
    // Hides a view, fading it out over ms when it is showing; shows one, fading it in when it
    // was hidden.
    void fadeOut(juce::Component *c, int ms);
    void fadeIn(juce::Component *c, int ms);
    bool withinVisibleArea(juce::Component *c) const;
    // Whether the view's display shows the box or the cord.
    bool boxShownInDisplay(t_object *box) const;
    bool cordShownInDisplay(t_object *cord) const;
    SelectableComponent *findBoxView(t_object *box) const;
    // The box's view, made now when the box is one of the patcher's and has none yet.
    SelectableComponent *ensureBoxView(t_object *box);
    SelectableComponent *findCordView(t_object *cord) const;
    // The same, as the view class that made it (null for another class).
    template <typename T = BoxComponent> T *boxViewFor(t_object *box) const {
        return dynamic_cast<T *>(findBoxView(box));
    }
    template <typename T = PatchlineComponent> T *cordViewFor(t_object *cord) const {
        return dynamic_cast<T *>(findCordView(cord));
    }
    const std::vector<SelectableComponent *> &getBoxViews() const { return boxViews; }
    const std::vector<SelectableComponent *> &getCordViews() const { return cordViews; }

    SelectedComponentSet &getSelectedBoxes() { return selectedBoxes; }
    SelectedComponentSet &getSelectedCords() { return selectedCords; }
    void deselectAll();

    // The box view whose text is being edited, or null.
    SelectableComponent *getEditBox() const { return editBox; }
    // A new edit box (or none): the one before has its layers drawn again, and the view's
    // clients hear its "editbox" as modified.
    void setEditBox(SelectableComponent *boxView);
    // Ends the text editing of the edit box; answers the view of the box it left behind (the
    // commit may have rebuilt the box), or null.
    SelectableComponent *endEditBox();
    // Begins editing the box's text and, with a text, inserts it (not while the debugger holds
    // execution).
    void insertBoxText(t_object *box, const char *text);
    // The box view of this canvas that has the keyboard focus or holds the focused component.
    SelectableComponent *focusedBoxView() const;

    // Listeners hear every gesture, last added first; when the canvas goes they hear
    // patcherComponentDeleted, where the ones it should not outlive delete themselves.
    void addListener(PatcherComponentListener *listener);
    void removeListener(PatcherComponentListener *listener);
    const std::vector<PatcherComponentListener *> &getListeners() const { return listeners; }
    // Calls an operation on every listener, last to first.
    template <typename F> void callListeners(F &&call) {
        for (size_t i = listeners.size(); i-- > 0;)
            if (i < listeners.size()) call(listeners[i]);
    }

    // Whether a box view hands a mouse event to its box's object (1) or the canvas used it for
    // editing (0). As a rule: yes while the view is locked or "unlockedinteraction" is on. A
    // press in the locked display (or with control held) that lands on the box turns
    // "unlockedinteraction" on, so that the object hears the drag and the release, which turns
    // it off again; a box with "ignoreclick" hears no press. Events are relative to the box view
    // (their event component).
    bool boxEventGate() const;
    int boxMouseEnter(SelectableComponent *boxView, const juce::MouseEvent &e);
    int boxMouseMove(SelectableComponent *boxView, const juce::MouseEvent &e);
    int boxMouseDown(SelectableComponent *boxView, const juce::MouseEvent &e, int forcedKind = 0, int forcedIndex = 0,
                     bool editFlag = true);
    int boxMouseDrag(SelectableComponent *boxView, const juce::MouseEvent &e);
    int boxMouseUp(SelectableComponent *boxView, const juce::MouseEvent &e);
    int boxMouseExit(SelectableComponent *boxView, const juce::MouseEvent &e);

    // Canvas (patcher) coordinates and pixels.
    juce::Point<int> patcherToWorld(double x, double y) const;
    void worldToPatcher(juce::Point<int> p, double *x, double *y) const;
    void contentToPatcher(juce::Component *from, juce::Point<int> p, double *x, double *y) const;
    void screenToPatcher(long sx, long sy, double *x, double *y) const;
    void patcherToScreen(double x, double y, long *sx, long *sy) const;
    // A canvas point in this component's own pixels.
    juce::Point<int> canvasToWindowPoint(double x, double y) const;
    // The canvas rectangle the viewport shows now.
    t_rect getVisibleCanvasRect() const;

    // Scrolling: the point becomes the visible top-left; the least scroll shows the rectangle.
    void scrollToPoint(double x, double y, bool animate);
    void scrollToShow(const t_rect &r, bool animate);
    // Sizes the content to the boxes (and, in the patching display, their cords), patcher
    // (0, 0), the view's "minimumviewspan" and the visible area, keeping the visible area where
    // it is; decides whether the cord layer paints through its cache.
    void updateCanvasBounds();
    // The cord layer is cached when the display shows at least one cord.
    bool cordLayerWantsCache() const;
    // The same at the next idle time, once for many requests.
    void setCanvasUpdate();
    // A box or cord view follows a change of its rectangle: at once the first time in a tick,
    // then once more when the tick's changes are over, however many more arrive meanwhile.
    void placeViewOnce(SelectableComponent *v, bool repaintToo);
    // Places the views whose changes waited.
    void placeWaitingViews();
    // While one lives, moving views asks nothing of the display: the toolkit asks the window
    // system whether the window is minimised at each move of a showing component (a round trip
    // each), so the world is hidden meanwhile and repainted whole when shown again. Hiding it
    // makes the toolkit visit every view of the patcher, so placing a few views (as `placing`
    // tells) among many more keeps the world shown and pays its round trips instead.
    class QuietPlacement {
    public:
        explicit QuietPlacement(PatcherComponent &pc, size_t placing = SIZE_MAX);
        ~QuietPlacement();
        QuietPlacement(const QuietPlacement &) = delete;
        QuietPlacement &operator=(const QuietPlacement &) = delete;

    private:
        juce::Component *hidden = nullptr;
        juce::Component::SafePointer<juce::Component> focused;
        std::optional<KeptImagesWhileHidden> keep;  // the box views keep their images
    };

    // Shows, hides and fades box views, cord views and layers for the view's display (locked,
    // unlocked or presentation), keeping the visible area.
    void applyDisplay(bool animate);
    // The background-box layer lets its children take clicks while the view is locked or the
    // patcher's "bglocked" is off.
    void updateBackgroundClicks();
    // On hiding: buffered box images and the cord layer's cache are dropped.
    void releaseImages();
    // The part of the canvas (content pixels) that an image of the whole canvas, or of a
    // patcher rectangle with a positive size, shows: never more than the canvas holds.
    juce::Rectangle<int> imageArea(const t_rect *r) const;
    // An image of that part, its pixels `scale` times as many on each side.
    juce::Image makeImage(const t_rect *r, float scale = 1.0f);
    // The rectangle of the selected boxes as the view shows them, with the cords between them in
    // the patching display; false when no box is selected.
    bool getSelectedBoxesRect(t_rect *out);
    // The least scroll that shows the selected boxes.
    void scrollSelectionIntoView(bool animate);

    // Overlays of the editing layer.
    void showPaletteTarget(double x, double y);
    void hidePaletteTarget();
    PaletteTargetComponent *getPaletteTarget() const { return paletteTarget; }
    BoxScalingComponent *getBoxScaling() const { return boxScaling; }
    void deleteBoxScaling();
    // A tinge over a canvas rectangle (see TingeComponent); answers it.
    TingeComponent *tinge(const t_rect &r, bool scroll, bool animate, bool keep);

    // The colour behind the boxes: "bgcolor" when locked, else "editing_bgcolor".
    juce::Colour getBackgroundColour() const;
    // The box selection mark colour.
    static juce::Colour getSelectionColour();

    // Gesture state (the mouse editing keeps it).
    struct Gesture {
        SelectableComponent *hoverTarget = nullptr;
        int hoverKind = kHoverNothing;
        int hoverIndex = 0;
        SelectableComponent *pressedView = nullptr;
        int pressKind = kHoverNothing;
        int pressIndex = 0;
        int previousPressKind = kHoverNothing;
        juce::ModifierKeys downModifiers;
        int downX = 0, downY = 0;
        int lastX = 0, lastY = 0;
        t_object *draggedCord = nullptr;
        char segmented = 0;
        char fromOutlet = 0;
        char rubberBand = 0;
        juce::Rectangle<int> rubberBandRect;
        SelectableComponent *segmentCord = nullptr;
        int segmentIndex = 0;
        std::vector<SelectableComponent *> tracked;
        char addedByClick = 0;
        char editOnRelease = 0;
        char buttonDown = 0;
        char selectionChangedDuringPress = 0;
        char movingBoxes = 0;
        char moveAnnounced = 0;
        char firstSegmentStep = 0;
        char resizingBoxes = 0;
        char transactionOpen = 0;
        char dragActive = 0;
        char duplicated = 0;
        char ignoreNextRelease = 0;
        char moveFirstStep = 0;
        int resizeHandle = 0;
        // The modifiers of the latest mouse or key event of the gesture.
        juce::ModifierKeys liveModifiers;
        double dragOffsets[4] = {0, 0, 0, 0};
        double lastDuplicate[4] = {0, 0, 0, 0};
    } gesture;

    char canvasUpdateHold = 0;
    char snapshot = 0;
    BoxSizingComponent *sizingOverlay = nullptr;
    juce::Component *inspectorButton = nullptr;

    // ---- Mouse and key slots, focus traversal and the standing listeners (canvas_mouse.cpp,
    // canvas_keys.cpp, canvas_focus.cpp, canvas_listeners.cpp).
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    // Double clicks are recognised in mouseUp.
    void mouseDoubleClick(const juce::MouseEvent &) override {}
    void lookAndFeelChanged() override;
    std::unique_ptr<juce::ComponentTraverser> createFocusTraverser() override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    bool keyPressed(const juce::KeyPress &key) override;
    bool keyStateChanged(bool isKeyDown) override;
    // The key command defined for the key's character (or the character in the other case) in
    // the "patcher" context goes to the view with the point under the mouse; false for none.
    bool runKeyCommand(const juce::KeyPress &key);
    void focusGained(FocusChangeType) override {}
    void focusLost(FocusChangeType) override {}
    void focusOfChildComponentChanged(FocusChangeType) override {}
    // A new hover (kind, view, inlet, outlet or segment number): the listeners hear the old one
    // end and the new one begin; the sizing handle (kind 4) is announced to nobody.
    void setHover(int kind, SelectableComponent *target, int index);
    // The hover over a box view at a world point: its inlet, outlet or body, or a cord passing
    // over it. Over the body the listeners hear boxMouseMoved.
    void hoverOverBox(SelectableComponent *boxView, juce::Point<int> worldPoint);
    // The shown cord view under a world point (selected cords first) and the segment hit, or null.
    SelectableComponent *cordViewAt(juce::Point<int> worldPoint, long *segment);
    // A press on a cord view at a segment: selection, segment removal (control) or a segment move.
    void cordPress(SelectableComponent *cordView, long segment, const juce::MouseEvent &e);
    // Deletes the sizing handle and inspector button that follow the pointer.
    void deleteHoverOverlays();
    // Moves the pressed segment of a cord to a world point (relative to the last one).
    void moveSegmentTo(juce::Point<int> worldPoint);
    // Selects the box views (and with alt the cord views) meeting a world rectangle; with shift
    // the views selected when the rubber band began toggle.
    void selectByRectangle(bool alt, juce::Rectangle<int> worldRect, bool shift);
    // Whether the box view takes part in selections of the current display.
    bool boxSelectable(SelectableComponent *boxView) const;
    // Selects every box that the display shows and lets the user select (no cords).
    void selectAll();
    // A new empty object box at a patcher point, made through the controller (one undoable step),
    // with its text editing begun; with `besideOthers`, moved right until it overlaps no other
    // box. Answers the box, or null.
    t_object *newObjectBoxAt(double x, double y, bool besideOthers = false);
    // The patcher point where a box made by a command lands: the point of the canvas's context
    // menu while it is open, else the mouse when it is over the visible canvas, else a little
    // inside the visible canvas's top-left corner (snapped to the grid when snapping is on).
    // False for the corner: no one pointed there.
    bool newObjectPoint(double *x, double *y) const;
    // Removes the selected boxes and cords through the controller.
    void deleteSelection();
    // Moves the selected boxes by a patcher distance through the controller.
    void nudgeSelection(double dx, double dy);
    // The unlocked editing side of a press, drag and release on a box view (after the gate
    // above): selecting the box, moving the selection, editing the box's text on release.
    int pressOnBox(SelectableComponent *boxView, const juce::MouseEvent &e, int forcedKind, int forcedIndex,
                   bool editFlag);
    int dragOnBox(SelectableComponent *boxView, const juce::MouseEvent &e);
    int releaseOnBox(SelectableComponent *boxView, const juce::MouseEvent &e);
    // A new cord drawn by the mouse from an outlet (or inlet) of a box view: it starts at a world
    // point, its loose end follows the pointer and finds the inlet (outlet) it may join as the
    // hover; completing joins it through the controller (shift goes on with a new segmented cord
    // from the same start); ending frees a cord the patcher did not take.
    bool startCord(SelectableComponent *boxView, int index, bool fromOutlet, bool segmented, juce::Point<int> worldPoint);
    void updateCord(juce::Point<int> worldPoint);
    void addCordPoint(juce::Point<int> worldPoint);
    void removeCordPoint();
    bool completeCord(bool shift);
    void endCord();
    // Moving and resizing boxes, each gesture one undoable transaction (canvas_move_resize.cpp).
    // The label names the move's transaction ("Move", "Scale"); a second begin ends the running
    // move. Steps are patcher distances from the start; shift keeps a move to one axis and a
    // resize to the box's proportions (handles 0 top-left clockwise to 7 left).
    void beginMove(long count, t_atom *boxes, const char *label);
    void beginMoveSelection();
    void moveBy(double dx, double dy);
    void endMove();
    void beginResize(int handle, long count, t_atom *boxes);
    void beginResizeSelection(int handle);
    void resizeBy(double dx, double dy);
    void endResize();
    // Forgets the tracked views, closes the transaction and shows the boxes' new place.
    void finishTracking();
    // Closes the gesture's transaction when one is open.
    void closeTransaction();
    // The rectangle attribute of the view's display.
    t_symbol *rectAttr() const;
    // The clipboard commands of the view (canvas_clipboard.cpp). In the locked display they go to
    // the focused box's object, while a text is edited to its editor, else to the controller.
    void cut();
    void copy(bool compressed);
    void paste(bool atPoint);
    void clear();
    void duplicate();
    // The listeners every canvas starts with: assistance, sizing feedback and signal probe.
    void addStandingListeners();
    // After the hover over a box view moved to a world point: shows or deletes the inspector
    // button and the resize handle of that box for the pointer and the held modifiers.
    void updateHoverOverlays(SelectableComponent *boxView, juce::Point<int> worldPoint, juce::ModifierKeys mods);

    void resized() override;
    void paint(juce::Graphics &g) override;

    // Dropped files go to the view as "dropfiles" (x, y in this component's pixels, count,
    // file names as symbols).
    bool isInterestedInFileDrag(const juce::StringArray &) override { return true; }
    void filesDropped(const juce::StringArray &files, int x, int y) override;
    // Dragged items: the patcher is the target, the view goes with every message; a drop
    // gives the drag its screen position and hands the patcher the point in patcher units.
    t_object *getDropTarget() override { return patcher; }
    t_object *getDropView() override { return view; }
    void itemDropped(const SourceDetails &details) override;
    // The release that ends a press, where it began, with the modifiers it began with.
    void endPressAtDownPosition();
    // The canvas's own menu (the interface's "canvasmenu": paste, select all, new object) at a
    // screen point, for a right click on the empty canvas at the last mouse-down point.
    void showCanvasMenu(juce::Point<int> screenPoint);
    // The menu of a cord right-clicked in an unlocked patcher (view/canvas/cords/cord_menu.cpp).
    void showCordMenu(t_object *cord, juce::Point<int> screenPoint);

private:
    friend class SelectedComponentSet;
    // Remembers the boxes' views and their start rectangles for a move or resize.
    void trackBoxes(long count, t_atom *boxes);
    SelectableComponent *makeBoxView(t_object *box);
    void clearBoxViewFromGesture(SelectableComponent *v);

    t_object *patcher;
    t_object *view;
    t_object *controller = nullptr;
    std::unique_ptr<ZoomState> zoomState;
    PatcherViewport *viewport = nullptr;
    PatcherContentComponent *content = nullptr;
    PatcherWorldComponent *world = nullptr;
    PatcherLayerComponent *layers[kNumLayers] = {};
    std::unordered_map<t_object *, SelectableComponent *> boxTable;
    std::unordered_map<t_object *, SelectableComponent *> cordTable;
    std::vector<SelectableComponent *> boxViews;
    std::vector<SelectableComponent *> cordViews;
    // Each cord view's place in cordViews, as a number that grows with each view added: the
    // cord hit test takes the first of the views found under the pointer in that order.
    std::unordered_map<const SelectableComponent *, uint64_t> cordNumbers;
    uint64_t nextCordNumber = 0;
    std::vector<int> cordScratch;
    std::vector<std::pair<uint64_t, SelectableComponent *>> cordCandidates;
    // Joins the cord view to cordViews and numbers it.
    void listCordView(SelectableComponent *v);
    SelectedComponentSet selectedBoxes{this};
    SelectedComponentSet selectedCords{this};
    SelectableComponent *editBox = nullptr;
    std::vector<PatcherComponentListener *> listeners;
    BoxScalingComponent *boxScaling = nullptr;
    PaletteTargetComponent *paletteTarget = nullptr;
    struct t_qelem *canvasUpdateQelem = nullptr;
    // The round of placement (one per tick in which views moved): a view placed in this round
    // waits with later changes for its end, in this list.
    unsigned long placementRound = 1;
    std::vector<SelectableComponent *> waitingPlacement;
    struct t_qelem *placementQelem = nullptr;
    // Takes a view out of the placement tables (it is going).
    void forgetPlacement(SelectableComponent *v);
    // While the canvas's menu is open: the patcher point it was opened for.
    bool canvasMenuOpen = false;
    double canvasMenuX = 0, canvasMenuY = 0;
};

// Whether a key is down, asked when the key objects may hear a release (tests give their own;
// an empty function restores the toolkit's). The keys awaiting their release, and forgetting them.
void canvas_setkeydownquery(std::function<bool(int)> query);
size_t canvas_heldkeycount();
void canvas_clearheldkeys();

// The canvas of a view object ("patchercomponent"), or null.
PatcherComponent *patchercomponent_of_view(t_object *view);
