// The resource calls of an older platform.
#include <gtest/gtest.h>

#include "rux.h"
#include "tools/console.h"

namespace {

// Calls the old resource functions and checks what they answer and what they post to the console.
// The table covers calls that post one line and one that stays quiet; the string-list test checks
// the failure answer and the caller's buffer.
TEST(ResourceStubs, RescopyAndResnamecopyReportThemselvesAsBugs) {
    struct Case {
        const char *what;
        long (*call)();
        const char *text;  // null: nothing posted
    } cases[] = {
        {"rescopy TEXT", [] { return rescopy(0x54455854, 128); }, "rescopy is no longer supported (called with TEXT 128)"},
        {"rescopy negative id", [] { return rescopy(0x50494354, -2); },
         "rescopy is no longer supported (called with PICT -2)"},
        {"rescopy STR#", [] { return rescopy(0x53545223, 5); }, nullptr},
        {"resnamecopy STR#", [] { return resnamecopy(0x53545223, "names"); },
         "resnamecopy is no longer supported (called with STR# names)"},
        {"resnamecopy null name", [] { return resnamecopy(0x54455854, nullptr); },
         "resnamecopy is no longer supported (called with TEXT )"},
    };
    // Clearing the console before each call makes the count of one belong to that case alone. The
    // type code is read as four characters, so 0x54455854 is posted as TEXT.
    for (const Case &c : cases) {
        rux::console_pending_clear();
        EXPECT_EQ(c.call(), 0) << c.what;
        auto posted = rux::console_pending();
        if (!c.text) {
            EXPECT_TRUE(posted.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(posted.size(), 1u) << c.what;
        EXPECT_EQ(posted[0].text, c.text);
        EXPECT_EQ(posted[0].kind, 3) << c.what;
    }
}

TEST(ResourceStubs, StringListsAreNeverFound) {
    // The buffer starts with text, so an empty string afterwards shows that the failed call wrote
    // to it.
    char text[16] = "previous";
    EXPECT_EQ(stringlist_getitem(128, 1, text), -1);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(stringlist_getitem(0, 0, nullptr), -1);
}

}  // namespace
