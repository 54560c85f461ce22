// seq: MIDI files and text sequences, read and written; bad files; the byte dump.
#include "seq_test_util.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "app/ouchstring.h"
#include "common/toolkit_environment.h"
#include "common/writer_targets.h"
#include "tools/jed/jed.h"

namespace objtest {
namespace {

using rux::SeqEvent;

std::vector<uint8_t> smf(uint16_t format, int16_t division, std::vector<uint8_t> track) {
    std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, static_cast<uint8_t>(format), 0, 1,
                                static_cast<uint8_t>(static_cast<uint16_t>(division) >> 8),
                                static_cast<uint8_t>(division & 0xFF), 'M', 'T', 'r', 'k'};
    uint32_t n = static_cast<uint32_t>(track.size());
    out.insert(out.end(), {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8),
                           static_cast<uint8_t>(n)});
    out.insert(out.end(), track.begin(), track.end());
    return out;
}

// The real events with their times since the start.
using Timeline = std::vector<std::pair<double, SeqEvent>>;
Timeline timeline(const Events &events) {
    Timeline out;
    double t = 0;
    for (const SeqEvent &e : events) {
        t += e.delta;
        if (e.status != 254) out.push_back({t, SeqEvent{0, e.status, e.data1, e.data2, e.data3}});
    }
    return out;
}

class SeqFiles : public SeqTest {
protected:
    void SetUp() override {
        SeqTest::SetUp();
        rux::ouchstring_clearhistory();
    }
    // Records the two notes of the examples at once: a note-on and, 500 ms later, its note-off.
    t_object *two_notes() {
        t_object *x = make("seq");
        send(x, 0, "record");
        bytes(x, {144, 60, 100});
        harness.run(1, 500);
        bytes(x, {144, 60, 0});
        send(x, 0, "stop");
        return x;
    }
    // The two notes, then after a pause a sysex and a program change.
    t_object *mixed(double pause) {
        t_object *x = two_notes();
        send(x, 0, "append");
        harness.run(1, pause);
        bytes(x, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 192, 7});
        send(x, 0, "stop");
        return x;
    }
    void read(t_object *x, const std::string &name) { send(x, 0, "read", {sym(file(name).c_str())}); }
    void write(t_object *x, const std::string &name) { send(x, 0, "write", {sym(file(name).c_str())}); }
    bool alerted(const std::string &text) const {
        for (const std::string &a : rux::ouchstring_history())
            if (a == text) return true;
        return false;
    }
};

TEST_F(SeqFiles, WritesASingleTrackFile) {
    t_object *x = two_notes();
    write(x, "two.mid");
    EXPECT_TRUE(posted("writing: " + file("two.mid")));
    std::vector<uint8_t> expect = smf(0, 96, {0x00, 0x90, 0x3C, 0x64, 0x60, 0x90, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00});
    EXPECT_EQ(get_file("two.mid"), expect);
    EXPECT_EQ(expect.size(), 34u);
}

TEST_F(SeqFiles, WhatIsWrittenReadsBack) {
    t_object *x = mixed(100000);
    Events before = events(x);
    write(x, "back.mid");
    t_object *y = make("seq");
    read(y, "back.mid");
    EXPECT_TRUE(posted("reading: back.mid"));
    // Meta events (the end of track) come back as fillers: the real events and their times
    // are what must survive.
    Timeline a = timeline(before), b = timeline(events(y));
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].second, b[i].second) << i;
        EXPECT_NEAR(a[i].first, b[i].first, 1) << i;
    }
}

TEST_F(SeqFiles, AnOutsideReaderListsTheSameEvents) {
    t_object *x = two_notes();
    write(x, "csv.mid");
    std::string cmd = "midicsv '" + file("csv.mid") + "' '" + file("csv.txt") + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "midicsv is installed by scripts/install-deps";
    std::vector<uint8_t> csv = get_file("csv.txt");
    std::string text(csv.begin(), csv.end());
    EXPECT_NE(text.find("0, 0, Header, 0, 1, 96"), std::string::npos) << text;
    EXPECT_NE(text.find("1, 0, Note_on_c, 0, 60, 100"), std::string::npos) << text;
    EXPECT_NE(text.find("1, 96, Note_on_c, 0, 60, 0"), std::string::npos) << text;
    EXPECT_NE(text.find("1, 96, End_track"), std::string::npos) << text;
}

TEST_F(SeqFiles, TempoAndTimeCodeSetTheTicksPerSecond) {
    struct Case {
        const char *what;
        int16_t division;
        std::vector<uint8_t> track;
        uint16_t second;
    } cases[] = {
        {"120 bpm default", 96, {0, 0x90, 60, 1, 0x60, 0x80, 60, 0}, 500},
        {"tempo 1,000,000 us", 96, {0, 0xFF, 0x51, 3, 0x0F, 0x42, 0x40, 0, 0x90, 60, 1, 0x60, 0x80, 60, 0}, 1000},
        {"tempo 0 ignored", 96, {0, 0xFF, 0x51, 3, 0, 0, 0, 0, 0x90, 60, 1, 0x60, 0x80, 60, 0}, 500},
        {"too slow a tempo ignored", 1, {0, 0xFF, 0x51, 3, 0xFF, 0xFF, 0xFF, 0, 0x90, 60, 1, 1, 0x80, 60, 0}, 500},
        {"25 frames of 40 ticks", static_cast<int16_t>(0xE728), {0, 0x90, 60, 1, 0x87, 0x68, 0x80, 60, 0}, 1000},
        {"running status", 96, {0, 0x90, 60, 1, 0x60, 60, 0}, 500},
    };
    for (const Case &c : cases) {
        t_object *x = make("seq");
        put_file("t.mid", smf(0, c.division, c.track));
        read(x, "t.mid");
        Events e = events(x);
        ASSERT_GE(e.size(), 2u) << c.what;
        EXPECT_EQ(e.back().delta, c.second) << c.what;
        EXPECT_EQ(e.back().data1, 60) << c.what;
    }
}

TEST_F(SeqFiles, BadHeadersKeepTheSequence) {
    struct Case {
        const char *what;
        std::vector<uint8_t> data;
        const char *alert;  // null: posted
        const char *post;
    } cases[] = {
        {"format 1", smf(1, 96, {0, 0x90, 1, 1}), "%s: sorry, I take single-track files only", nullptr},
        {"division 0", smf(0, 0, {0, 0x90, 1, 1}), "%s: bad midi file", nullptr},
        {"0 ticks per frame", smf(0, static_cast<int16_t>(0xE700), {0, 0x90, 1, 1}), "%s: bad midi file", nullptr},
        {"short header", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0}, "%s: bad midi file", nullptr},
        {"header length", {'M', 'T', 'h', 'd', 0, 0, 0, 7, 0, 0, 0, 1, 0, 96, 0, 'M', 'T', 'r', 'k', 0, 0, 0, 0},
         "%s: bad midi file", nullptr},
        {"not MThd", {'R', 'I', 'F', 'F', 0, 0}, nullptr, "%s: bad midi file"},
    };
    for (const Case &c : cases) {
        t_object *x = two_notes();
        Events before = events(x);
        rux::ouchstring_clearhistory();
        console.clear();
        put_file("bad.mid", c.data);
        // Read by its type, as a file found with the type 'Midi' is.
        Located at = locate("bad.mid");
        rux::seq_readfile(seq(x), at.name, at.path, FOURCC('M', 'i', 'd', 'i'));
        char text[512];
        std::snprintf(text, sizeof text, c.alert ? c.alert : c.post, "bad.mid");
        if (c.alert) EXPECT_TRUE(alerted(text)) << c.what;
        else EXPECT_TRUE(posted(text)) << c.what;
        EXPECT_EQ(events(x), before) << c.what;
    }
}

TEST_F(SeqFiles, TruncatedTracksKeepWhatWasRead) {
    struct Case {
        const char *what;
        std::vector<uint8_t> track;
        size_t kept;
    } cases[] = {
        {"ends in a message", {0, 0x90, 60, 1, 0x60, 0x80, 60}, 1},
        {"quantity of five bytes", {0, 0x90, 60, 1, 0x81, 0x81, 0x81, 0x81, 0x01, 0x80, 60, 0}, 1},
        {"data without status", {0, 60, 1}, 0},
        {"status inside sysex", {0, 0xF0, 3, 1, 0x90, 0xF7, 0, 0x90, 1, 1}, 1},
        {"meta longer than the file", {0, 0x90, 60, 1, 0, 0xFF, 1, 0x7F, 1}, 1},
        {"sysex longer than the file", {0, 0xF0, 0x7F, 1, 2}, 1},
    };
    for (const Case &c : cases) {
        std::vector<SeqEvent> out;
        bool truncated = false;
        std::vector<uint8_t> data = smf(0, 96, c.track);
        // The track's length is wrong in the file (bigger than it): the end of the file ends it.
        data[21] = 0xFF;
        EXPECT_EQ(rux::seq_parsesmf(data.data(), data.size(), true, out, &truncated), rux::kSmfOk) << c.what;
        EXPECT_TRUE(truncated) << c.what;
        EXPECT_EQ(out.size(), c.kept) << c.what;
        for (const SeqEvent &e : out)
            if (e.status == 0xF0) EXPECT_TRUE(e.data1 == 0xF7 || e.data2 == 0xF7 || e.data3 == 0xF7) << c.what;
    }
}

TEST_F(SeqFiles, TrackDataWithoutHeaderIsReadAtNinetySixTicks) {
    std::vector<uint8_t> data = {0, 0x90, 60, 1, 0x60, 0x80, 60, 0};
    std::vector<SeqEvent> out;
    bool truncated = false;
    ASSERT_EQ(rux::seq_parsesmf(data.data(), data.size(), false, out, &truncated), rux::kSmfOk);
    EXPECT_EQ(out, (Events{{0, 0x90, 60, 1, 0}, {500, 0x80, 60, 0, 0}}));
    EXPECT_FALSE(truncated);
}

TEST_F(SeqFiles, LongDeltasBecomeFillers) {
    // The longest delta, 0x0FFFFFFF ticks at 192 a second, is about 16 days.
    std::vector<uint8_t> data = {0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 1};
    std::vector<SeqEvent> out;
    bool truncated = false;
    ASSERT_EQ(rux::seq_parsesmf(data.data(), data.size(), false, out, &truncated), rux::kSmfOk);
    uint64_t total = 0;
    for (const SeqEvent &e : out) total += e.delta;
    EXPECT_NEAR(static_cast<double>(total), 0x0FFFFFFF * 1000.0 / 192, 1);
    EXPECT_EQ(out.back().status, 0x90);
    for (size_t i = 0; i + 1 < out.size(); ++i) EXPECT_EQ(out[i], (SeqEvent{65535, 254, 0, 0, 0}));
}

// Files that would make more events than a sequence holds (long gaps at a slow tempo become
// millions of fillers) or that are too large to read are refused with their name; the sequence
// stays as it was.
TEST_F(SeqFiles, FilesAskingForTooMuchAreRefusedByName) {
    // 8 KB: a tempo of 3 beats a minute, then note-ons 0x0FFFFFFF ticks apart (about 780 days).
    std::vector<uint8_t> slow = {0, 0xFF, 0x51, 3, 0xFF, 0xFF, 0xFF};
    while (slow.size() < 8192) slow.insert(slow.end(), {0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 1});
    // Text lines going back and forth between 0 and 2,000,000,000 ms.
    std::string gaps;
    for (int i = 0; i < 400; ++i) gaps += (i % 2 ? "2000000000" : "0") + std::string(" 144 60 100;\n");
    struct Case {
        const char *what;
        const char *name;
        t_fourcc type;
        const char *error;
    } cases[] = {
        {"slow tempo, long gaps", "slow.mid", FOURCC('M', 'i', 'd', 'i'), "slow.mid: more than 4194304 events, not read"},
        {"text with long gaps", "gaps.txt", FOURCC('T', 'E', 'X', 'T'), "gaps.txt: more than 4194304 events, not read"},
        {"a file of 65 MB", "huge.mid", FOURCC('M', 'i', 'd', 'i'), "huge.mid: larger than 64 MB, not read"},
    };
    put_file("slow.mid", smf(0, 96, slow));
    put_text("gaps.txt", gaps);
    // Sparse: it takes no room on the disk.
    put_file("huge.mid", smf(0, 96, {0, 0x90, 60, 1}));
    ASSERT_EQ(truncate(file("huge.mid").c_str(), 65 << 20), 0);
    for (const Case &c : cases) {
        t_object *x = two_notes();
        const Events before = events(x);
        console.clear();
        Located at = locate(c.name);
        EXPECT_FALSE(rux::seq_readfile(seq(x), at.name, at.path, c.type)) << c.what;
        EXPECT_TRUE(posted(c.error)) << c.what;
        EXPECT_EQ(events(x), before) << c.what;
    }
}

TEST_F(SeqFiles, SystemMessagesKeepOnlyTheirTimeInATrack) {
    // A track cannot hold real-time or system-common messages as events (they would read back
    // as meta events): their time goes to the next event.
    std::vector<uint8_t> bytes = rux::seq_writesmf({{0, 0xF8, 0, 0, 0}, {250, 0xF2, 1, 2, 0}, {250, 0x90, 60, 1, 0}});
    std::vector<SeqEvent> out;
    bool truncated = false;
    ASSERT_EQ(rux::seq_parsesmf(bytes.data(), bytes.size(), true, out, &truncated), rux::kSmfOk);
    EXPECT_FALSE(truncated);
    ASSERT_GE(out.size(), 1u);
    EXPECT_EQ(out[0], (SeqEvent{500, 0x90, 60, 1, 0}));
}

// Inside a system-exclusive message only its closing 0xF7 may carry the high bit: a packet whose
// last byte is another status byte breaks the message off there, as one with such a byte inside
// it does; otherwise the written file, packed in other sizes, would read back broken.
TEST_F(SeqFiles, ASystemExclusivePacketEndingInAStatusByteBreaksOff) {
    std::vector<uint8_t> data = {0, 0xF0, 3, 0x7E, 0x7F, 0x09, 0, 0xF7, 2, 0x01, 0x9A, 0, 0x90, 60, 1};
    std::vector<SeqEvent> out;
    bool truncated = false;
    ASSERT_EQ(rux::seq_parsesmf(data.data(), data.size(), false, out, &truncated), rux::kSmfOk);
    EXPECT_TRUE(truncated);
    for (const SeqEvent &e : out) EXPECT_NE(e.status, 0x9A);
    std::vector<uint8_t> written = rux::seq_writesmf(out);
    std::vector<SeqEvent> again;
    truncated = false;
    ASSERT_EQ(rux::seq_parsesmf(written.data(), written.size(), true, again, &truncated), rux::kSmfOk);
    EXPECT_FALSE(truncated) << "what the writer makes is whole";
}

TEST_F(SeqFiles, TextSequencesRoundTrip) {
    t_object *x = mixed(70000);
    Events before = events(x);
    Located at = locate("");
    ASSERT_TRUE(rux::seq_writefile(seq(x), "seq.txt", at.path, FOURCC('T', 'E', 'X', 'T')));
    std::vector<uint8_t> raw = get_file("seq.txt");
    std::string text(raw.begin(), raw.end());
    EXPECT_EQ(text.substr(0, 30), "0 144 60 100;\r\n500 144 60 0;\r\n") << text;
    t_object *y = make("seq");
    read(y, "seq.txt");
    EXPECT_TRUE(posted("reading seq.txt"));
    EXPECT_EQ(events(y), before);
}

TEST_F(SeqFiles, ALineOutOfShapeEndsTheReading) {
    const char *bad[] = {"0 144 60 100;\n10 144 60;\n20 144 61 100;\n", "0 144 60 100;\n10 144 foo 0;\n",
                         "0 144 60 100;\n10 144 60 300;\n", "0 144 60 100;\n10 60 60;\n", "0 144 60 100;\n10 144 60 0"};
    for (const char *text : bad) {
        rux::ouchstring_clearhistory();
        put_text("bad.txt", text);
        t_object *x = make("seq");
        read(x, "bad.txt");
        EXPECT_TRUE(alerted("bad MIDI file (truncated)")) << text;
        EXPECT_EQ(events(x), (Events{{0, 144, 60, 100, 0}})) << text;
    }
}

TEST_F(SeqFiles, TextTimesGoingBackCountAsNoDelay) {
    put_text("back.txt", "100 144 60 100;\n50 144 61 100;\n70000 144 62 100;\n");
    t_object *x = make("seq");
    read(x, "back.txt");
    EXPECT_EQ(events(x), (Events{{100, 144, 60, 100, 0}, {0, 144, 61, 100, 0}, {65535, 254, 0, 0, 0},
                                 {4415, 144, 62, 100, 0}}));
}

TEST_F(SeqFiles, AWriteThatFailsLeavesNoFile) {
    t_object *x = two_notes();
    write(x, "missing/folder/x.mid");
    EXPECT_TRUE(posted(file("missing/folder/x.mid") + ": can't create"));
    // The old file stays when the new one cannot be written over it.
    write(x, "keep.mid");
    std::vector<uint8_t> old = get_file("keep.mid");
    std::filesystem::permissions(file(""), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    send(x, 0, "record");
    write(x, "keep.mid");
    std::filesystem::permissions(file(""), std::filesystem::perms::owner_all);
    if (::geteuid() != 0) EXPECT_TRUE(posted(file("keep.mid") + ": can't create"));
    if (::geteuid() != 0) EXPECT_EQ(get_file("keep.mid"), old);
}

// A write replaces a file as every writer does: a plain file (its permissions, owner and group
// kept, its name as long as a name may be) and the file a link names are written; a pipe, a
// device, a folder or a loop of links is refused and named. A write that says it cannot create
// or write failed.
TEST_F(SeqFiles, AWriteReplacesOnlyAPlainFile) {
    t_object *x = two_notes();
    ruxtest::check_writer_targets("write", "t.mid", [&](const std::string &target, auto &posted) {
        console.clear();
        send(x, 0, "write", {sym(target.c_str())});
        posted = lines();
        for (const std::string &line : posted)
            if (line.find(": can't ") != std::string::npos) return false;
        return true;
    });
}

TEST_F(SeqFiles, ReadingWhilePlayingStopsAndSwaps) {
    t_object *x = make("seq");
    rux::seq_replace(seq(x), Events(100, SeqEvent{10, 144, 1, 1, 0}));
    probe(x, 0, "midi");
    send(x, 0, "start");
    harness.run(5, 10);
    put_file("new.mid", smf(0, 96, {0, 0x90, 60, 1}));
    read(x, "new.mid");
    heard().clear();
    harness.run(20, 10);
    EXPECT_TRUE(heard().empty());
    EXPECT_EQ(events(x).size(), 1u);
}

TEST_F(SeqFiles, WithoutANameTheDialogsDecideAndHeadlessTheyFail) {
    t_object *x = two_notes();
    Events before = events(x);
    send(x, 0, "read");
    send(x, 0, "write");
    send(x, 0, "read", {sym(file("not_there.mid").c_str())});
    EXPECT_EQ(events(x), before);
    for (const std::string &line : lines()) {
        EXPECT_EQ(line.find("reading"), std::string::npos) << line;
        EXPECT_EQ(line.find("writing"), std::string::npos) << line;
    }
}

// A name of something there that is no file to read says what it is, naming it, instead of
// opening the file dialog; the sequence stays as it was.
TEST_F(SeqFiles, AFolderAPipeOrADeviceIsRefusedByNameWithTheReason) {
    struct Case {
        const char *name;
        const char *why;
    };
    std::vector<Case> cases = {{"folder.mid", "it is a folder"}, {"pipe.mid", "it is not a regular file"}};
    std::filesystem::create_directory(file("folder.mid"));
    ASSERT_EQ(mkfifo(file("pipe.mid").c_str(), 0600), 0);
    // A device node of our own (the null device's numbers) only where we may make one.
    if (geteuid() == 0 && mknod(file("device.mid").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0)
        cases.push_back({"device.mid", "it is not a regular file"});
    for (const Case &c : cases) {
        t_object *x = two_notes();
        const Events before = events(x);
        console.clear();
        read(x, c.name);
        bool told = false;
        for (const std::string &line : lines()) {
            told = told || (line.find(file(c.name)) != std::string::npos && line.find(c.why) != std::string::npos);
            EXPECT_EQ(line.find("Error in file open dialog!"), std::string::npos) << c.name;
        }
        EXPECT_TRUE(told) << c.name << ": " << ::testing::PrintToString(lines());
        EXPECT_EQ(events(x), before) << c.name;
    }
}

struct ReadLater {
    t_object *x;
    std::string name;
};

void read_from_clock(void *arg) {
    auto *r = static_cast<ReadLater *>(arg);
    send(r->x, 0, "read", {sym(r->name.c_str())});
}

TEST_F(SeqFiles, AReadFromAClockIsDoneOnTheMainThread) {
    put_file("later.mid", smf(0, 96, {0, 0x90, 60, 1, 0x60, 0x80, 60, 0}));
    t_object *x = make("seq");
    ReadLater r{x, file("later.mid")};
    t_clock *c = clock_new(&r, read_from_clock);
    clock_fdelay(c, 1);
    harness.run(3, 1);
    EXPECT_EQ(events(x).size(), 2u);
    freeobject(reinterpret_cast<t_object *>(c));
}

TEST_F(SeqFiles, AReadPendingWhenTheObjectIsFreedIsDropped) {
    put_file("later.mid", smf(0, 96, {0, 0x90, 60, 1}));
    t_object *x = make("seq");
    ReadLater r{x, file("later.mid")};
    t_clock *c = clock_new(&r, read_from_clock);
    clock_fdelay(c, 1);
    harness.move(2);
    harness.run(1, 0);  // the clock fires and queues the read, unless it ran at once
    freeobject(x);
    harness.run(3, 1);
    freeobject(reinterpret_cast<t_object *>(c));
    SUCCEED();
}

TEST_F(SeqFiles, ANameGivenAtCreationIsRead) {
    put_file("made.mid", smf(0, 96, {0, 0x90, 60, 1, 0x60, 0x80, 60, 0}));
    t_object *x = make("seq", {sym(file("made.mid").c_str())});
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(events(x).size(), 2u);
    t_object *y = make("seq", {sym(file("nothere.mid").c_str())});
    ASSERT_NE(y, nullptr);
    EXPECT_TRUE(events(y).empty());
}

TEST_F(SeqFiles, DumpShowsTheBytesInAnEditor) {
    put_file("d.mid", smf(0, 96, {0, 0x90, 60, 1}));
    t_object *x = make("seq");
    // Headless, the dump's open dialog fails and nothing happens.
    send(x, 0, "dump");
    Located at = locate("d.mid");
    t_object *ed = rux::seq_dumpfile(seq(x), at.name, at.path);
    ASSERT_NE(ed, nullptr);
    EXPECT_EQ(rux::jed_text(ed), "77 84 104 100 0 0 0 6 \n0 0 0 1 0 96 77 84 \n114 107 0 0 0 4 0 144 \n60 1 ");
    freeobject(ed);
    EXPECT_EQ(rux::seq_dumpfile(seq(x), "none.mid", at.path), nullptr);
    EXPECT_TRUE(posted("none.mid: can't open"));
}

TEST_F(SeqFiles, AnEditorKeepsInsertedText) {
    t_object *ed = jed_new(nullptr, 1);
    ASSERT_NE(ed, nullptr);
    object_method(ed, gensym("inserttext"), "77 84 ", gensym("utf-8"));
    object_method(ed, gensym("inserttext"), "104\n", gensym("utf-8"));
    EXPECT_EQ(rux::jed_text(ed), "77 84 104\n");
    EXPECT_EQ(rux::jed_text(nullptr), "");
    freeobject(ed);
}

}  // namespace
}  // namespace objtest
