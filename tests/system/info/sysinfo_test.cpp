// System information: dates, key state, the pointer and the obsolete entries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "rux_sysinfo.h"
#include "kernel/kernel_test_util.h"
#include "system/info/sysinfo_date.h"
#include "system/info/sysinfo_keys.h"

namespace {

TEST(Sysinfo, ReadsADateAndTimeFromText) {
    // Each field starts with a value the text does not give, so a field the parser skipped would
    // show. The text has no milliseconds, and the 77 must still become 0.
    t_datetime dt{1, 1, 1, 1, 1, 1, 77};
    sysdateformat_strftimetodatetime("2009-02-28 13:05:09", &dt);
    EXPECT_EQ(dt.year, 2009);
    EXPECT_EQ(dt.month, 2);
    EXPECT_EQ(dt.day, 28);
    EXPECT_EQ(dt.hour, 13);
    EXPECT_EQ(dt.minute, 5);
    EXPECT_EQ(dt.second, 9);
    EXPECT_EQ(dt.millisecond, 0);
}

// Formatting runs in universal time here, so local and universal dates agree.
class DateFormat : public ::testing::Test {
protected:
    // The old value is copied into a string because setenv may invalidate the pointer from getenv.
    // had_ tells an unset TZ from an empty one, and tzset makes the C library read the new value.
    void SetUp() override {
        const char *tz = std::getenv("TZ");
        saved_ = tz ? tz : "";
        had_ = tz != nullptr;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    // Puts the zone back for later tests, removing TZ if it was not set before, and takes out the
    // today function, which would otherwise keep answering from g_today.
    void TearDown() override {
        if (had_)
            setenv("TZ", saved_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        rux::sysinfo_settodayfunction(nullptr);
    }
    // The record is taken by value because formatting rewrites it to local time; the caller's case
    // table stays as written.
    static std::string format(t_datetime dt, long flags) {
        char buf[128];
        sysdateformat_formatdatetime(&dt, flags, 0, buf, sizeof(buf));
        return buf;
    }

private:
    std::string saved_;
    bool had_ = false;
};

// The hook takes no arguments, so the date it answers travels through this global. A test sets it
// before it formats.
t_datetime g_today{};
t_datetime today() { return g_today; }

TEST_F(DateFormat, NamesTodayAndYesterdayAcrossMonthAndYearEnds) {
    rux::sysinfo_settodayfunction(today);
    struct Case {
        t_datetime today;
        t_datetime value;
        const char *day;  // null: the short date
    } cases[] = {
        {{2009, 3, 1}, {2009, 2, 28, 13, 5, 9}, "Yesterday"},
        {{2008, 3, 1}, {2008, 2, 28, 13, 5, 9}, nullptr},  // February 2008 has 29 days
        {{2008, 3, 1}, {2008, 2, 29, 13, 5, 9}, "Yesterday"},
        {{2010, 1, 1}, {2009, 12, 31, 23, 0, 0}, "Yesterday"},
        {{2010, 5, 1}, {2010, 4, 30, 8, 0, 0}, "Yesterday"},
        {{2010, 5, 1}, {2010, 4, 29, 8, 0, 0}, nullptr},
        {{2010, 5, 17}, {2010, 5, 16, 8, 0, 0}, "Yesterday"},
        {{2010, 5, 17}, {2010, 5, 17, 8, 0, 0}, "Today"},
    };
    for (const Case &k : cases) {
        g_today = k.today;
        std::string text = format(k.value, SYSDATEFORMAT_RELATIVE);
        // With a start of 0, rfind can match only at the very beginning, so the day name must open
        // the text. The short date is made of digits, so finding no "day" rules out both Today and
        // Yesterday.
        if (k.day)
            EXPECT_EQ(text.rfind(std::string(k.day) + " ", 0), 0u) << text;
        else
            EXPECT_EQ(text.find("day"), std::string::npos) << text;
    }
}

TEST_F(DateFormat, WithoutTheFlagTheDateIsTheShortFormatAndSecondsAreLeftOut) {
    g_today = {2009, 2, 28};
    rux::sysinfo_settodayfunction(today);
    // The date equals today, yet without the flag it stays in digits. Even if the 1500
    // milliseconds were added to the 9 seconds, the time would be 13:05:10, so the text is 13:05
    // either way.
    EXPECT_EQ(format({2009, 2, 28, 13, 5, 9, 1500}, 0), "02/28/09 13:05");
    EXPECT_EQ(format({2009, 2, 28, 13, 5, 9}, SYSDATEFORMAT_RELATIVE), "Today 13:05");
}

TEST_F(DateFormat, ConvertsTheRecordInPlaceAndRespectsTheBuffer) {
    // POSIX zone strings count westward, so CET-1 lies one hour east of universal time: 23:30 on
    // 28 February becomes 00:30 on 1 March. TearDown puts the old zone back.
    setenv("TZ", "CET-1", 1);
    tzset();
    t_datetime dt{2009, 2, 28, 23, 30, 0, 1000};
    char buf[8];
    std::memset(buf, 'x', sizeof(buf));
    sysdateformat_formatdatetime(&dt, 0, 0, buf, 0);
    EXPECT_EQ(buf[0], 'x');  // a size of 0 leaves the buffer alone
    EXPECT_EQ(dt.day, 1);    // the record now holds local time
    EXPECT_EQ(dt.month, 3);
    EXPECT_EQ(dt.hour, 0);
    EXPECT_EQ(dt.millisecond, 0);
    // A fresh record is needed, as dt already holds local time and would be moved by another hour.
    // Seven characters of the date and the terminator fill the 8 bytes.
    t_datetime again{2009, 2, 28, 23, 30, 0, 0};
    sysdateformat_formatdatetime(&again, 0, 0, buf, sizeof(buf));
    EXPECT_STREQ(buf, "03/01/0");  // cut to the buffer, always terminated
}

// The key source is a plain function as well, so the tests change this state between queries, and
// each query must read it afresh.
rux::SysKeyState g_keys;
rux::SysKeyState keys() { return g_keys; }

TEST(Sysinfo, KeyQueriesReadTheKeyState) {
    rux::sysinfo_setkeysource(keys);
    g_keys = {};
    // Nothing derives any from shift here, so both are set by hand.
    g_keys.shift = g_keys.any = true;
    EXPECT_NE(IsKeyDown(SYSKEYCODE_SHIFT), 0);
    EXPECT_NE(ShiftKeyDown(), 0);
    EXPECT_EQ(IsKeyDown(0x40), 0);
    EXPECT_EQ(CurrentOptionKeysDown(), SYSKEY_SHIFT);
    EXPECT_EQ(AnyKeyDown(), 1);
    g_keys = {};
    g_keys.ctrl = g_keys.alt = g_keys.rightbutton = g_keys.capslock = true;
    EXPECT_EQ(CurrentOptionKeysDown(), SYSKEY_CTRL | SYSKEY_ALT | SYSKEY_RIGHTBUTTON | SYSKEY_CAPSLOCK);
    EXPECT_NE(CmdKeyDown(), 0);           // Ctrl
    EXPECT_NE(CtrlKeyDown(), 0);          // the right mouse button
    EXPECT_NE(OptionKeyDown(), 0);        // Alt
    EXPECT_NE(IsKeyDown(SYSKEYCODE_RIGHTBUTTON), 0);
    EXPECT_NE(IsKeyDown(SYSKEYCODE_CAPSLOCK), 0);
    // The four keys held here do not ask for a stop; adding the period to the same state does.
    EXPECT_FALSE(rux::sysinfo_stopkeydown());
    g_keys.period = true;
    EXPECT_TRUE(rux::sysinfo_stopkeydown());
    // Later tests must not go on reading g_keys.
    rux::sysinfo_setkeysource(nullptr);
}

TEST(Sysinfo, WithoutADisplayNoKeyIsDownAndThePointerStays) {
    rux::sysinfo_setkeysource(nullptr);
    EXPECT_EQ(AnyKeyDown(), 0);
    EXPECT_EQ(CurrentOptionKeysDown(), 0);
    EXPECT_FALSE(rux::sysinfo_stopkeydown());
    // These calls have no result to check; they only have to return, with a null point or
    // rectangle too.
    movecursor((100 << 16) | 50);
    t_syspoint pt{10, 20};
    MoveMouseTo(&pt);
    MoveMouseTo(nullptr);
    t_sysrect r{0, 0, 10, 10};
    MoveToCenter(&r);
    MoveToCenter(nullptr);
}

TEST(Sysinfo, TheCentreOfARectangleFloorsItsHalves) {
    // The expected h is the floor of (left + right) / 2 and v that of (top + bottom) / 2. For -5
    // and 0 this is -3, where plain integer division would give -2. The third case has its edges
    // reversed and still gives 6.
    struct Case {
        int top, left, bottom, right, h, v;
    } cases[] = {{0, 0, 10, 20, 10, 5}, {0, 0, 11, 21, 10, 5}, {10, 10, 3, 3, 6, 6}, {-5, -5, 0, 0, -3, -3}};
    for (const Case &k : cases) {
        int h = 0, v = 0;
        rux::sysinfo_rectcenter(k.top, k.left, k.bottom, k.right, &h, &v);
        EXPECT_EQ(h, k.h);
        EXPECT_EQ(v, k.v);
    }
}

TEST(Sysinfo, NoSystemHereIsAClassifiedOrSupportedKind) {
    // Both start at -1 to show that the call writes 0 to each.
    short kind = -1, unused = -1;
    EXPECT_EQ(sysinfo_get_osversion(&kind, &unused), 0);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(unused, 0);
    EXPECT_EQ(sysinfo_iswinxp(), 0);
    EXPECT_EQ(sysinfo_iswin2k(), 0);
    EXPECT_EQ(sysinfo_is_supported_os(), 0);
    // Starts at 5 because a failing query must still clear the result.
    t_atom_long result = 5;
    EXPECT_NE(sysinfo_query(0x73797376, &result), 0);
    EXPECT_EQ(result, 0);
}

TEST(Sysinfo, ObsoleteEntriesSayTheyAreNoLongerSupported) {
    ruxtest::ConsoleCapture console;
    plug_setloopfun(nullptr);
    CopyFromGWorld();
    drawstr("x");
    wind_setcursor(0);
    wind_setcursor(1);
    wind_setcursor(10);
    wind_setcursor(11);
    // The lines stand in the order of the calls. The four cursor calls leave only two lines, so
    // two of the codes pass without a message.
    EXPECT_EQ(console.lines(),
              (std::vector<std::string>{"plug_setloopfun: no longer supported in rux 5.",
                                        "CopyFromGWorld: no longer supported on windows", "drawstr: no longer supported",
                                        "arrowcursor: not supported", "diaggrowcursor: not supported"}));
}

}  // namespace
