// The quit task of the windowing layer: the console's settings are saved only when there is a
// console, and the tooltip window goes.
#include <gtest/gtest.h>

#include "rux.h"
#include "tools/console/jruxwindow.h"
#include "view/ui_startup.h"

namespace {

// True only when the file can be read into a dictionary. The dictionary belongs to the caller and
// is freed here; the width is copied out first, and only if asked for.
bool settings_saved(t_atom_long *width = nullptr) {
    t_dictionary *d = nullptr;
    if (preferences_readdictionary("ruxwindow.ruxpref", &d) != RUX_ERR_NONE || !d) return false;
    if (width) dictionary_getlong(d, gensym("message"), width);
    object_free(d);
    return true;
}

// The result of the deletion is ignored, so a file that is already absent is fine.
void forget_settings() {
    short folder = 0;
    ASSERT_EQ(preferences_path("", 1, &folder), 0);
    path_deletefile("ruxwindow.ruxpref", folder);
}

TEST(UiQuit, WithoutAConsoleNothingIsSaved) {
    forget_settings();
    // Drops a console that an earlier test may have left, since quitting would save its settings.
    rux::jruxwindow_release();
    rux::ui_startup();
    rux::ui_quit();
    EXPECT_FALSE(settings_saved());
    EXPECT_EQ(rux::ui_tooltipwindow(), nullptr);
}

TEST(UiQuit, TheConsolesSettingsAreSavedAndTheConsoleForgotten) {
    t_dictionary *widths = dictionary_new();
    dictionary_appendlong(widths, gensym("message"), 240);
    ASSERT_EQ(preferences_writedictionary(widths, "ruxwindow.ruxpref"), RUX_ERR_NONE);
    object_free(widths);
    jruxwindow_show();  // reads the settings
    // With the file gone, the 240 read back after quitting can only come from the console, which
    // took it in when it was shown.
    forget_settings();
    ASSERT_FALSE(settings_saved());
    rux::ui_startup();
    rux::ui_quit();
    t_atom_long width = 0;
    EXPECT_TRUE(settings_saved(&width));
    EXPECT_EQ(width, 240);
    EXPECT_EQ(rux::jruxwindow_get(), nullptr);
    forget_settings();
}

}  // namespace
