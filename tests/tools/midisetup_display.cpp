// The MIDI setup window on the test display: a MIDI system without ports gets a list that says
// so instead of a blank one.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "rux.h"
#include "common/display_wait.h"
#include "app/startup/main_idletick.h"
#include "graphics/dataview/dataview_component.h"
#include "graphics/dataview/jdataview.h"
#include "system/midi/sysmidi.h"
#include "tools/midisetup/midisetup.h"
#include "view/canvas/boxes/box_component.h"

namespace {

void close_window() {
    t_object *setup = rux::midisetup_get(false);
    if (!setup) return;
    t_object *patcher = reinterpret_cast<rux::t_midisetup *>(setup)->patcher;
    object_free(patcher ? patcher : setup);
}

// The dark pixels of the table below its header.
int dark_pixels(DataViewTable *table) {
    const juce::Image shot = table->createComponentSnapshot(table->getLocalBounds(), false);
    int dark = 0;
    for (int y = table->getHeader().getHeight(); y < shot.getHeight(); ++y)
        for (int x = 0; x < shot.getWidth(); ++x) dark += shot.getPixelAt(x, y).getBrightness() < 0.6f;
    return dark;
}

TEST(MidiSetupDisplay, WithoutPortsTheEmptyListSaysSo) {
    if (!juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()) GTEST_SKIP() << "no display";
    boxcomponent_install(nullptr);  // the program's box views (tests of others put stand-ins in)
    close_window();
    rux::sysmidi_make();
    rux::sysmidi_reset();
    rux::midisetup_show();
    rux::t_deviceviewer *viewer = rux::midisetup_viewer(rux::midisetup_get(false));
    ASSERT_NE(viewer, nullptr);
    ASSERT_EQ(rux::deviceviewer_rowcount(viewer), 0);
    DataViewComponent *list = nullptr;
    // The window shows from a deferred call: the runtime ticks while the toolkit runs.
    ASSERT_TRUE(ruxtest::display_until([&] {
        main_idletick();
        list = rux::jdataview_firstview(rux::dataview_of(viewer->dataview));
        return list && list->getTable() && list->getTable()->isShowing() &&
               list->getTable()->getHeight() > list->getTable()->getHeader().getHeight();
    }));
    EXPECT_EQ(list->getEmptyText(), "No MIDI ports");
    DataViewTable *table = list->getTable();
    // Its words are drawn: the stripes of an empty list alone hold no dark pixel.
    EXPECT_GT(dark_pixels(table), 20);
    close_window();
}

}  // namespace
