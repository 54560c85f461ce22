// The children of one canvas layer in their stacking order with their rectangles, kept beside
// the toolkit's own list so that a paint finds the views meeting its clip, and a move of the
// mouse the views under it, without visiting every view of the patcher: a small area is looked
// up in a grid of cells that list the children over them, a large one read from a flat array of
// rectangles.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kernel/containers/cell_lists.h"

class LayerChildrenIndex {
public:
    // The children came, went or were restacked. A child put anywhere among the others or moved
    // to another place among them, or children taken out, are followed at once (the arrays
    // shift, nothing is measured again); anything else makes the index be read again from the
    // component at its next use (the toolkit says nothing about which child changed).
    void childrenChanged(const juce::Component &parent);
    // One child moved, was resized or got a new transform.
    void childBoundsChanged(const juce::Component &parent, juce::Component *child);

    // The children of the parent, in stacking order, whose rectangle in the parent meets the
    // area, and every transformed child (its painted area is the toolkit's to work out).
    // Answers the positions in stacking order through `out` (cleared first).
    void childrenMeeting(const juce::Component &parent, juce::Rectangle<int> area, std::vector<int> &out);

    juce::Component *child(int position) const { return order[static_cast<size_t>(position)]; }
    // How many times the index was read again whole from its component.
    size_t rebuilds() const { return rebuildCount; }
    // How many times the children changed: a walk over found positions stops when this moves.
    size_t changes() const { return changeCount; }
    // How many children's rectangles the look-ups have compared with their areas.
    size_t rectanglesRead() const { return readCount; }

private:
    void rebuild(const juce::Component &parent);
    void store(size_t position, const juce::Component &c);
    bool added(const juce::Component &parent);
    bool removed(const juce::Component &parent);
    bool moved(const juce::Component &parent);
    void renumber(size_t from);
    // The grid: a child is filed, by its number, in every cell its rectangle meets, or among
    // the wide children when that is more than a few cells; an empty rectangle nowhere.
    void file(uint32_t number, juce::Rectangle<int> r);
    void unfile(uint32_t number);
    // The positions of the children meeting the area through the grid, or false when the area
    // spans too many cells for that to be the quicker way.
    bool childrenMeetingInCells(juce::Rectangle<int> area, std::vector<int> &out);

    // In stacking order: the child, its rectangle in the parent (transform included), whether it
    // is transformed, and its number (which stays while it is a child).
    std::vector<juce::Component *> order;
    std::vector<juce::Rectangle<int>> bounds;
    std::vector<char> transformed;
    std::vector<uint32_t> numbers;
    // The position of each number, and the numbers given back.
    std::vector<uint32_t> positionOf;
    std::vector<uint32_t> freeNumbers;
    std::vector<size_t> goneScratch;
    // Number of each child, by its address: one flat table with open addressing (no block per
    // child); a child taken out leaves a marker that the search steps over.
    struct Slot {
        const juce::Component *child;
        uint32_t number;
    };
    std::vector<Slot> slots;
    // By cell: the numbers of the children filed there. By number: the rectangle the child is
    // filed under, and whether it is a wide one.
    rux::CellLists<uint32_t> cells;
    std::vector<uint32_t> wide;
    std::vector<juce::Rectangle<int>> filed;
    std::vector<char> filedWide;
    size_t slotMask = 0;
    size_t slotsUsed = 0;  // children and markers
    size_t slotOf(const juce::Component *c) const;
    size_t transformedCount = 0;
    size_t rebuildCount = 0;
    size_t changeCount = 0;
    size_t readCount = 0;
    bool stale = true;
};
