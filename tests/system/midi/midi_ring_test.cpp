// The MIDI input ring: records that run into the spare bytes, long packets, a full ring, stamps,
// refused packets and ports that go away.
#include "system/midi/midi_test_util.h"

#include <atomic>
#include <thread>

#include "app/startup/main.h"

namespace {

struct Taken {
    t_sysmidi_port *port = nullptr;
    std::vector<unsigned char> bytes;
    double stamp = 0;
};

// Returns false once the ring has nothing to give. The bytes are copied out at once, so a result
// stays usable after the next packet is taken. The port can be null even on success, when it was
// deleted in the meantime.
bool take(Taken *t) {
    unsigned char *data = nullptr;
    long length = 0;
    if (rux::sysmidi_dequeuepacket(&t->port, &data, &t->stamp, &length) != 0) return false;
    t->bytes.assign(data, data + length);
    return true;
}

// The driver's ack is a plain function pointer, so the count is a global that the test resets
// itself.
int g_acks = 0;
void count_ack(t_mididriver *, t_sysmidi_port *) { ++g_acks; }

class MidiRing : public ruxtest::MidiTest {
protected:
    void SetUp() override {
        MidiTest::SetUp();
        ASSERT_NE(ruxtest::midi_loopback(), nullptr);
        x = rux::sysmidi_object();
        port = inport(0);
    }
    // Equal positions mean an empty ring, so this moves it to any spot without leaving unread
    // data.
    void place(int32_t at) { x->readpos = x->writepos = at; }
    // With nostamp at its default of 1 the stamp argument is ignored and the logical time is used.
    // Pass 0 to have the given stamp kept.
    void enq(const std::vector<unsigned char> &b, double stamp = 0, short nostamp = 1) {
        sysmidi_enqbigpacket(port, b.data(), stamp, static_cast<long>(b.size()), nostamp);
    }

    rux::t_sysmidi *x = nullptr;
    t_sysmidi_port *port = nullptr;
};

// The three data bytes alone would fit into the last 5, but the record as a whole does not. It is
// stored in one piece past the nominal end, and the write position goes back to 0 without
// splitting it. The reader has to make the same jump to find the second record.
TEST_F(MidiRing, ARecordNearTheEndIsStoredWholeAndTheNextStartsAtZero) {
    place(rux::kSysmidiRingCapacity - 5);
    enq({0x90, 60, 100}, 42, 0);
    EXPECT_EQ(x->writepos, 0);
    enq({0x80, 60, 0});
    Taken t;
    ASSERT_TRUE(take(&t));
    EXPECT_EQ(t.bytes, (std::vector<unsigned char>{0x90, 60, 100}));
    EXPECT_DOUBLE_EQ(t.stamp, 42);
    EXPECT_EQ(x->readpos, 0);
    ASSERT_TRUE(take(&t));
    EXPECT_EQ(t.bytes, (std::vector<unsigned char>{0x80, 60, 0}));
    EXPECT_FALSE(take(&t));
}

TEST_F(MidiRing, ALongPacketNearTheEndArrivesInOrderInPieces) {
    // The counter is never reset between tests, so only differences from this value say anything.
    long dropped = rux::sysmidi_droppedpackets();  // the count of the whole run
    place(rux::kSysmidiRingCapacity - 100);
    std::vector<unsigned char> sysex(5000);
    // The repeating pattern keeps the inner bytes below 128, as system exclusive data must be, and
    // a lost or swapped piece shows up in the comparison.
    for (size_t i = 0; i < sysex.size(); ++i) sysex[i] = static_cast<unsigned char>(i % 128);
    sysex.front() = 0xF0;
    sysex.back() = 0xF7;
    enq(sysex);
    std::vector<unsigned char> got;
    Taken t;
    int pieces = 0;
    while (take(&t)) {
        EXPECT_EQ(t.port, port);
        // No piece may be larger than the spare area, since a record that starts just before the
        // end has to fit into it. The pieces joined must still equal the packet.
        EXPECT_LE(t.bytes.size(), static_cast<size_t>(rux::kSysmidiRingSpare));
        got.insert(got.end(), t.bytes.begin(), t.bytes.end());
        ++pieces;
    }
    EXPECT_EQ(got, sysex);
    EXPECT_GT(pieces, 1);
    EXPECT_EQ(rux::sysmidi_droppedpackets(), dropped);
}

TEST_F(MidiRing, AFullRingDropsAndCountsWhatDoesNotFit) {
    long before = rux::sysmidi_droppedpackets();
    std::vector<unsigned char> block(250, 1);
    int stored = 0;
    for (int i = 0; i < 1000; ++i) {
        long dropped = rux::sysmidi_droppedpackets();
        enq(block);
        // The call reports nothing back, so an unchanged drop counter is the sign that this block
        // was stored.
        if (rux::sysmidi_droppedpackets() == dropped) ++stored;
    }
    EXPECT_LT(stored, 1000);
    EXPECT_EQ(rux::sysmidi_droppedpackets() - before, 1000 - stored);
    Taken t;
    int taken = 0;
    // Dropped blocks must leave the stored ones untouched, so each is compared in full and their
    // number must match. The posted number is the total of the run, not the drops of this test.
    while (take(&t)) {
        ASSERT_EQ(t.bytes, block) << "packet " << taken;
        ++taken;
    }
    EXPECT_EQ(taken, stored) << "nothing stored was overwritten";
    EXPECT_TRUE(console.contains("sysmidi: " + std::to_string(rux::sysmidi_droppedpackets()) +
                                 " incoming MIDI packets dropped so far: the input ring was full"));
}

// Only the 50 bytes from 50 to 100 are free, so 60 bytes of data cannot fit. The packet must be
// dropped whole with the write position unchanged.
TEST_F(MidiRing, TheWriterNeverPassesTheReader) {
    x->writepos = 50;
    x->readpos = 100;  // the bytes from 100 on, and from 0 to 50, are unread
    long dropped = rux::sysmidi_droppedpackets();
    enq(std::vector<unsigned char>(60, 1));
    EXPECT_EQ(x->writepos, 50);
    EXPECT_EQ(rux::sysmidi_droppedpackets(), dropped + 1);
    // The positions above were set by hand with no real records between them, so the ring is
    // emptied before anything tries to read it.
    place(0);
}

// All four refusals count as drops, just like packets that find the ring full, and none leaves a
// record behind.
TEST_F(MidiRing, PacketsOfUnknownPortsAndBadLengthsAreRefused) {
    long dropped = rux::sysmidi_droppedpackets();
    t_sysmidi_port stranger{};
    unsigned char b[3] = {0x90, 1, 2};
    sysmidi_enqbigpacket(&stranger, b, 0, 3, 1);
    sysmidi_enqbigpacket(outport(0), b, 0, 3, 1);  // an output port takes no input
    sysmidi_enqbigpacket(port, b, 0, -1, 1);
    sysmidi_enqbigpacket(port, nullptr, 0, 3, 1);
    EXPECT_EQ(rux::sysmidi_droppedpackets(), dropped + 4);
    Taken t;
    EXPECT_FALSE(take(&t));
}

TEST_F(MidiRing, StampsAreKeptOrTakenFromTheLogicalTime) {
    // Moves the logical time on first. The first packet passes a stamp of 0 that must be replaced
    // by the current time, which does not move again before the comparison.
    harness->advance(500);
    harness->tick();
    enq({0xF8});
    enq({0xF8}, 123.5, 0);
    Taken t;
    ASSERT_TRUE(take(&t));
    double now = 0;
    clock_getftime(&now);
    EXPECT_DOUBLE_EQ(t.stamp, now);
    ASSERT_TRUE(take(&t));
    EXPECT_DOUBLE_EQ(t.stamp, 123.5);
}

TEST_F(MidiRing, APacketOfAPortDeletedWhileItWaitedHasNoPort) {
    typedmess(static_cast<t_object *>(gensym("#SM")->thing), gensym("createinport"), 2,
              std::vector<t_atom>{ruxtest::sym("temp"), ruxtest::sym("midi_loopback")}.data());
    t_sysmidi_port *temp = inport(2);
    ASSERT_NE(temp, nullptr);
    unsigned char b[3] = {0x90, 1, 2};
    // The packet is queued while the port exists and taken after it is gone. It still comes out as
    // a record, but with a null port instead of a pointer to the deleted one, so a reader has to
    // check for null.
    sysmidi_enqbigpacket(temp, b, 0, 3, 1);
    typedmess(static_cast<t_object *>(gensym("#SM")->thing), gensym("deleteinport"), 1,
              std::vector<t_atom>{ruxtest::sym("temp")}.data());
    EXPECT_EQ(sysmidi_numinports(), 2);
    Taken t;
    ASSERT_TRUE(take(&t));
    EXPECT_EQ(t.port, nullptr);
}

TEST_F(MidiRing, TheDriverHearsEachPacketTakenAndTheDebugSwitchPostsIt) {
    auto *d = reinterpret_cast<t_mididriver *>(port->driver);
    d->ack = count_ack;
    g_acks = 0;
    main_debugswitch = 1;
    enq({0x90, 1, 2});
    Taken t;
    ASSERT_TRUE(take(&t));
    // The switch and the driver's ack both live outside the fixture, so they are put back by hand
    // or they would carry over into later tests.
    main_debugswitch = 0;
    d->ack = nullptr;
    EXPECT_EQ(g_acks, 1);
    EXPECT_TRUE(console.contains("got data 3 bytes port " + std::to_string(reinterpret_cast<long>(port))));
}

TEST_F(MidiRing, PacketsFromADriverThreadArriveInOrder) {
    std::atomic<bool> done{false};
    std::thread writer([this, &done] {
        for (int i = 0; i < 2000; ++i) {
            // The index is split into two values below 128 so that the reader can rebuild it: 300
            // becomes 44 and 2, and 44 + 128 * 2 = 300.
            unsigned char b[3] = {0x90, static_cast<unsigned char>(i % 128), static_cast<unsigned char>(i / 128)};
            sysmidi_enqbigpacket(port, b, 0, 3, 1);
        }
        done.store(true);
    });
    int next = 0;
    Taken t;
    for (;;) {
        // The flag must be read before the ring. If it were read after an empty take, the writer
        // could add its last packets and finish in between, and the loop would end with them
        // unread.
        bool finished = done.load();
        if (take(&t)) {
            EXPECT_EQ(t.bytes[1] + 128 * t.bytes[2], next);
            ++next;
        } else if (finished) {
            break;
        } else {
            std::this_thread::yield();
        }
    }
    writer.join();
    EXPECT_EQ(next, 2000);
}

}  // namespace
