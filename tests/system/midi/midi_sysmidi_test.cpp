// The MIDI system object: starting with and without drivers, numbering ports, finding them by
// name or letter, ports made and deleted on request, port descriptions and the settings files.
#include "system/midi/midi_test_util.h"

#include <cstring>

#include "app/loading/loader.h"
#include "app/startup/main_idletick.h"
#include "common/tick_until.h"
#include "common/unique_name.h"
#include "app/objmaker.h"
#include "rux_preferences.h"
#include "rux_textprefs.h"

namespace {

using ruxtest::num;
using ruxtest::sym;

// Finds the MIDI object through the symbol "#SM", the name the lines of a settings file also start
// with. A test message therefore reaches the object the way a saved setting does.
t_object *sm() { return static_cast<t_object *>(gensym("#SM")->thing); }

// The arguments are taken by value because typedmess is given a plain, writable pointer to them.
// An empty list is passed on as count 0.
void tell(const char *sel, std::vector<t_atom> args) {
    typedmess(sm(), gensym(sel), static_cast<long>(args.size()), args.data());
}

// A driver made by the tests: accepted or not, with ports or not, named as asked.
struct t_fakedriver {
    // Has to stay the first member: the pointer newobject answers is used as the object, as a
    // t_mididriver and as a t_fakedriver in turn.
    t_mididriver d;
    long accept;
};
// Filled by setup() in fake_main and read by fake_new, so fake_main must have run before a fake
// driver is made.
t_classhandle g_fake_class = nullptr;
t_symbol *g_fake_name = nullptr;
// One class serves every fake name, so the name and the answer for the next load travel in these
// two globals. fake_info copies them into the new object.
long g_fake_accept = 1;

// Answers through the fields of the driver, not through its return value. With g_fake_accept at 0
// the load is refused and sysmidi_loaddriver answers null.
void *fake_info(t_fakedriver *x) {
    x->d.accepted = static_cast<char>(g_fake_accept);
    x->d.name = g_fake_name;
    return nullptr;
}
// Gives the driver one port, an input. Its id is drawn from sysmidi_uniqueid() so that it differs
// from the ids already handed out.
void *fake_setup(t_fakedriver *x, t_object *) {
    sysmidi_createport(sysmidi_uniqueid(), 7, gensym("fake in"), &x->d.ob, 1, SYSMIDI_PORT_ENABLED | SYSMIDI_PORT_SAVED);
    return nullptr;
}
// Adds the line "#MD fakesetting 5;" to the text being saved. The format "ssl" reads two symbols
// and a long from the variable arguments, so the number has to be written 5L: a plain int would
// have the wrong size there.
void *fake_saveprefs(t_fakedriver *, t_symbol *md, t_binbuf *b) {
    binbuf_vinsert(b, "ssl", md, gensym("fakesetting"), 5L);
    return nullptr;
}
// What the last "fakesetting" message brought. The tests put it back to 0 before they read a file,
// so that a 5 found afterwards must have come from that read.
long g_fake_setting = 0;
// The other half of fake_saveprefs: the saved line comes back as this message, so the selector in
// fake_main and the symbol written there must stay the same.
void *fake_setting(t_fakedriver *, long v) {
    g_fake_setting = v;
    return nullptr;
}
void *fake_new() {
    auto *x = static_cast<t_fakedriver *>(newobject(&g_fake_class));
    // Clears the driver's fields but copies the object header onto itself. newobject has already
    // filled that header in, and an object without it could not receive messages.
    if (x) x->d = t_mididriver{x->d.ob, nullptr, 0, 0, nullptr, nullptr};
    return x;
}
// The entry point that the loader runs in place of a file's main. The first three methods are
// A_CANT because C code calls them with typed pointers; "fakesetting" takes an A_LONG so that a
// line of text can reach it.
void fake_main(void *) {
    setup(&g_fake_class, reinterpret_cast<t_method>(fake_new), nullptr, sizeof(t_fakedriver), nullptr, 0);
    addmess(reinterpret_cast<t_method>(fake_info), "mididriverinfo", A_CANT, 0);
    addmess(reinterpret_cast<t_method>(fake_setup), "setup", A_CANT, 0);
    addmess(reinterpret_cast<t_method>(fake_saveprefs), "saveprefs", A_CANT, 0);
    addmess(reinterpret_cast<t_method>(fake_setting), "fakesetting", A_LONG, 0);
}

// Loads the fake driver under a name (as a file of that name would be).
t_object *fake_driver(const char *name, long accept = 1) {
    // A name that already has a constructor is not installed again, so a test can ask for the same
    // driver twice in one program. A new name runs fake_main again, which sets g_fake_class anew.
    if (!rux::objmaker_constructor(gensym(name))) rux::loader_runmain(fake_main, nullptr, nullptr, 0, gensym(name));
    // Both globals must be set before sysmidi_loaddriver, because the load asks the driver for its
    // info and fake_info reads them then.
    g_fake_name = gensym(name);
    g_fake_accept = accept;
    return rux::sysmidi_loaddriver(0, name, 0);
}

struct t_receiver {
    t_object ob;
};
std::vector<std::string> g_infolist;
// Turns the answer into strings so that symbols and numbers can be compared as one list. It
// expects symbols and longs only, and clears the list first so that just the latest answer is
// kept.
void *receiver_infolist(t_receiver *, t_symbol *, long ac, t_atom *av) {
    g_infolist.clear();
    for (long i = 0; i < ac; ++i)
        g_infolist.push_back(av[i].a_type == A_SYM ? av[i].a_w.w_sym->name : std::to_string(av[i].a_w.w_long));
    return nullptr;
}

class Sysmidi : public ruxtest::MidiTest {};

TEST_F(Sysmidi, WithoutDriversItSaysSoAndHasNoPorts) {
    // The root of the private tree serves as the driver folder. No driver file was put there, so
    // the start finds nothing to load.
    rux::sysmidi_startdrivers(tree.id(""));
    EXPECT_TRUE(console.contains("No midi driver folder or default driver"));
    EXPECT_EQ(sysmidi_numinports(), 0);
    EXPECT_EQ(sysmidi_numoutports(), 0);
    EXPECT_EQ(sysmidi_indextoname(0, 1), nullptr);
    EXPECT_EQ(sysmidi_idtoport(1, 1), nullptr);
    // Numbering and enabling change nothing while no driver is loaded.
    tell("portabbrev", {sym("innum"), sym("x"), num(3)});
    tell("portenable", {sym("x"), num(0)});
    tell("abbrev", {sym("innum"), num(0), num(3)});
    // -1 means that no packet is waiting. The results are passed as null because nothing is
    // expected to be stored in them.
    EXPECT_EQ(rux::sysmidi_dequeuepacket(nullptr, nullptr, nullptr, nullptr), -1);
}

// Sets known values, tries bad ones through both the index and the name messages, and checks that
// the known values are still there. Cut to 16 bits, 65536 + 3 would pass as letter 3 and 65536 +
// 16 as offset 16, so the range has to be checked on the full number.
TEST_F(Sysmidi, LettersAndOffsetsOutsideTheirMenusAreRefused) {
    ASSERT_NE(ruxtest::midi_loopback(), nullptr);
    tell("abbrev", {sym("innum"), num(0), num(2)});
    tell("offset", {sym("outnum"), num(0), num(48)});
    // Each would wrap or land between channels if cut to 16 bits.
    tell("abbrev", {sym("innum"), num(0), num(65536 + 3)});
    tell("portabbrev", {sym("innum"), sym("loopback 1"), num(27)});
    tell("offset", {sym("outnum"), num(0), num(65536 + 16)});
    tell("portoffset", {sym("outnum"), sym("loopback 1"), num(20)});
    tell("offset", {sym("outnum"), num(0), num(-16)});
    // Still the values set at the top: the two bad letters and three bad offsets changed nothing,
    // nor did they fall back to 0.
    EXPECT_EQ(static_cast<int>(inport(0)->abbrev), 2);
    EXPECT_EQ(static_cast<int>(outport(0)->offset), 48);
    EXPECT_TRUE(console.contains("abbrev 65539: not 0 to 26"));
    EXPECT_TRUE(console.contains("offset 65552: not 0 to 304 in steps of 16"));
    // The upper end of the range is accepted: 304 is 19 steps of 16.
    tell("portoffset", {sym("outnum"), sym("loopback 1"), num(304)});
    EXPECT_EQ(static_cast<int>(outport(0)->offset), 304);
}

// The refusing driver goes first, while nothing else is loaded. That way sysmidi_hasdrivers()
// shows that a refused driver is not kept, and the count of 1 further down comes from the accepted
// driver's setup alone.
TEST_F(Sysmidi, DriversThatRefuseOrLackTheInfoMethodAreSkipped) {
    EXPECT_EQ(fake_driver("refusing_driver", 0), nullptr);
    EXPECT_FALSE(rux::sysmidi_hasdrivers());
    EXPECT_EQ(rux::sysmidi_loaddriver(0, "no_such_driver", 0), nullptr);
    EXPECT_NE(fake_driver("fake_driver"), nullptr);
    EXPECT_EQ(sysmidi_numinports(), 1);
    EXPECT_EQ(sysmidi_indextoname(0, 1), gensym("fake in"));
}

TEST_F(Sysmidi, AutosetupNumbersThePortsAndTheSettingsFileOverridesIt) {
    ASSERT_NE(ruxtest::midi_loopback(), nullptr);
    // Numbers the ports by their place in the list: index 0 gets letter 1 and offset 0, index 1
    // gets letter 2 and offset 16. Inputs and outputs are counted separately.
    tell("autosetup", {});
    EXPECT_EQ(static_cast<int>(inport(0)->abbrev), 1);
    EXPECT_EQ(static_cast<int>(inport(1)->abbrev), 2);
    EXPECT_EQ(static_cast<int>(inport(1)->offset), 16);
    EXPECT_EQ(static_cast<int>(outport(1)->offset), 16);

    // Changes made by port name and by index, so that the saved file has to hold values autosetup
    // would not give.
    tell("portabbrev", {sym("innum"), sym("loopback 2"), num(5)});
    tell("offset", {sym("outnum"), num(0), num(32)});
    // The last argument picks the list, and here 1 means the outputs. That is the reverse of
    // sysmidi_indextoport, where 1 means the inputs. So output "loopback 1" is turned off while
    // the input of that name stays on.
    tell("portenable", {sym("loopback 1"), num(0), num(1)});
    EXPECT_EQ(static_cast<int>(inport(1)->abbrev), 5);
    EXPECT_EQ(static_cast<int>(outport(0)->offset), 32);
    EXPECT_EQ(static_cast<int>(outport(0)->enabled), 0);
    EXPECT_EQ(static_cast<int>(inport(0)->enabled), 1);

    t_object *driver = inport(0)->driver;
    ASSERT_EQ(rux::sysmidi_savesettings(driver, rux::sysmidi_object()), 0);
    // Inputs come before outputs, with three lines for each port. Input "loopback 2" shows both
    // sources: its letter 5 was set by hand, its offset 16 is from autosetup. The last number of a
    // portenable line is 0 for an input and 1 for an output.
    const std::string expected =
        "midi driverselect \"\";\r\n"
        "#SM portabbrev innum \"loopback 1\" 1;\r\n"
        "#SM portoffset innum \"loopback 1\" 0;\r\n"
        "#SM portenable \"loopback 1\" 1 0;\r\n"
        "#SM portabbrev innum \"loopback 2\" 5;\r\n"
        "#SM portoffset innum \"loopback 2\" 16;\r\n"
        "#SM portenable \"loopback 2\" 1 0;\r\n"
        "#SM portabbrev outnum \"loopback 1\" 1;\r\n"
        "#SM portoffset outnum \"loopback 1\" 32;\r\n"
        "#SM portenable \"loopback 1\" 0 1;\r\n"
        "#SM portabbrev outnum \"loopback 2\" 2;\r\n"
        "#SM portoffset outnum \"loopback 2\" 16;\r\n"
        "#SM portenable \"loopback 2\" 1 1;\r\n";
    // The file is named "midi@", then the driver's name, then ".txt". The whole text is compared,
    // so a changed order, quoting or line ending fails here.
    EXPECT_EQ(ruxtest::read_all(settings_file("midi@midi_loopback.txt")), expected);

    // Numbers the ports afresh, which takes input 2 from 5 back to 2. Without this step the read
    // below would have nothing to restore.
    tell("autosetup", {});
    EXPECT_EQ(static_cast<int>(inport(1)->abbrev), 2);
    console.clear();
    rux::sysmidi_readsettings(driver);
    EXPECT_EQ(static_cast<int>(inport(1)->abbrev), 5);
    EXPECT_EQ(static_cast<int>(outport(0)->offset), 32);
    EXPECT_EQ(static_cast<int>(outport(0)->enabled), 0);
    // The console was cleared just before the read, so each line of the file must have been taken
    // without a complaint. The message after << is evaluated only on failure, so lines()[0] is not
    // touched when the list is empty.
    EXPECT_TRUE(console.lines().empty()) << console.lines()[0];
}

// The name "midi_mme" matters: it is the default driver, the one for which the file
// "ruxmidiprefs.txt" is read when its own file is missing.
TEST_F(Sysmidi, ADriverAddsItsOwnLinesAndTheDefaultDriverFallsBackToTheOldFile) {
    t_object *fake = fake_driver("midi_mme");
    ASSERT_NE(fake, nullptr);
    ASSERT_EQ(rux::sysmidi_savesettings(fake, rux::sysmidi_object()), 0);
    std::string text = ruxtest::read_all(settings_file("midi@midi_mme.txt"));
    // Searches for the one line, because the file also holds the general lines and those of the
    // port "fake in".
    EXPECT_NE(text.find("#MD fakesetting 5;\r\n"), std::string::npos) << text;
    g_fake_setting = 0;
    rux::sysmidi_readsettings(fake);
    EXPECT_EQ(g_fake_setting, 5);

    ASSERT_EQ(std::rename(settings_file("midi@midi_mme.txt").c_str(), settings_file("ruxmidiprefs.txt").c_str()), 0);
    g_fake_setting = 0;
    rux::sysmidi_readsettings(fake);
    EXPECT_EQ(g_fake_setting, 5) << "\"ruxmidiprefs.txt\" stands in for the default driver";
}

TEST_F(Sysmidi, PortsAreFoundByNameOrByLetter) {
    ASSERT_NE(ruxtest::midi_loopback(), nullptr);
    // Letter 3 is "c". The name lookup below has to find the same port by that letter.
    tell("abbrev", {sym("innum"), num(0), num(3)});
    rux::SysmidiFound f = rux::sysmidi_findport(1, gensym("c"));
    EXPECT_TRUE(f.found);
    EXPECT_EQ(f.id, inport(0)->id);
    EXPECT_EQ(f.abbrev, 3);
    f = rux::sysmidi_findport(1, gensym("C"));
    // An upper-case letter is not taken as a port letter. The id is filled in all the same, with
    // that of the first port, so a caller has to look at found and not at the id to know whether
    // the name matched.
    EXPECT_FALSE(f.found);
    EXPECT_EQ(f.id, inport(0)->id) << "the first port's id";
    f = rux::sysmidi_findport(1, gensym("loopback 2"));
    EXPECT_TRUE(f.found);
    EXPECT_EQ(f.id, inport(1)->id);
}

// Goes through the refusals first, then makes a port, binds an object to it and deletes it under
// that object.
TEST_F(Sysmidi, PortsAreMadeAndDeletedOnRequest) {
    ASSERT_NE(ruxtest::midi_loopback(), nullptr);
    tell("createinport", {});
    tell("createinport", {num(3)});
    tell("createinport", {sym("loopback 1")});
    // With no driver named, the request goes to the default driver midi_mme. Only the loopback
    // driver is loaded here, so this is refused even though the port name is free.
    tell("createinport", {sym("extra")});
    EXPECT_EQ(console.lines(), (std::vector<std::string>{"sysmidi: createinport: missing arguments",
                                                         "sysmidi: createinport: bad arguments",
                                                         "sysmidi: createinport: port loopback 1 already exists",
                                                         "sysmidi: createinport: no driver midi_mme"}));
    // The driver is found although the case of its name differs. The new port goes to the end of
    // the list, at index 2.
    tell("createinport", {sym("extra"), sym("MIDI_Loopback")});
    ASSERT_EQ(sysmidi_numinports(), 3);
    // The mark of a port made by message. It separates "extra", which can be deleted, from the
    // driver's own "loopback 1", which cannot.
    EXPECT_EQ(static_cast<int>(inport(2)->dynamic), 1);

    // Gives "extra" letter 3 for its index 2, the letter the notein looks for once its port is
    // gone.
    tell("autosetup", {});
    void *note = make("notein", {sym("extra")});
    ASSERT_NE(note, nullptr);
    console.clear();
    tell("deleteinport", {sym("loopback 1")});
    tell("deleteinport", {sym("nothere")});
    EXPECT_EQ(console.lines(), (std::vector<std::string>{"sysmidi: deleteinport: port loopback 1 cannot be deleted",
                                                         "sysmidi: deleteinport: no port nothere"}));
    tell("deleteinport", {sym("extra")});
    EXPECT_EQ(sysmidi_numinports(), 2);
    // The notein took the port with its letter ("c") when it could, else the first port: here
    // no port has abbreviation 3 any more.
    ruxtest::midi_probe_all(note);
    // One note-on message makes the notein send three values, and the probes log one line for
    // each. An object still bound to the deleted port would leave the log empty.
    deliver(inport(0), {0x90, 1, 2});
    EXPECT_EQ(ruxtest::midi_log().size(), 3u) << "rebound to the first port";
}

// The save writes to the private settings folder, which the reset leaves in place. Loading the
// driver again reads that file, and a line in it makes the port again.
TEST_F(Sysmidi, TheSettingsFileRestoresAPortMadeOnRequest) {
    t_object *driver = ruxtest::midi_loopback();
    tell("createoutport", {sym("extra"), sym("midi_loopback")});
    ASSERT_EQ(rux::sysmidi_savesettings(driver, rux::sysmidi_object()), 0);
    rux::sysmidi_reset();
    driver = ruxtest::midi_loopback();
    ASSERT_NE(driver, nullptr);
    // The driver's own two outputs plus the restored one, which comes last at index 2.
    EXPECT_EQ(sysmidi_numoutports(), 3) << "made again while the settings were read";
    EXPECT_EQ(sysmidi_indextoname(2, 0), gensym("extra"));
}

TEST_F(Sysmidi, PortInformationGoesToTheNamedReceiver) {
    ASSERT_NE(ruxtest::midi_loopback(), nullptr);
    tell("autosetup", {});
    // A static, so that the class is made and registered once even if the test runs repeatedly in
    // one program.
    static t_class *c = [] {
        t_class *k = class_new("midi_info_receiver", nullptr, nullptr, sizeof(t_receiver), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(receiver_infolist), "infolist", A_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *r = static_cast<t_object *>(object_alloc(c));
    // The receiver is found through its symbol, so the object is bound by hand and unbound as soon
    // as the answer is in. The symbol must not point at the object after object_free below.
    gensym("midi_info_test")->thing = r;
    tell("outportinfo", {sym("loopback 2"), sym("midi_info_test")});
    gensym("midi_info_test")->thing = nullptr;
    // The name, the driver, the id, then the 2 and 16 that autosetup gives to index 1.
    EXPECT_EQ(g_infolist, (std::vector<std::string>{"loopback 2", "midi_loopback", std::to_string(outport(1)->id), "2",
                                                    "16", "1", "0"}));
    tell("inportinfo", {sym("nothere"), sym("midi_info_test")});
    EXPECT_TRUE(console.contains("sysmidi: inportinfo: no port nothere"));
    object_free(r);
}

TEST_F(Sysmidi, PortsOpenOnceWhenTheFirstMidiObjectIsMadeAndDriverMessagesAreForwarded) {
    ASSERT_NE(ruxtest::midi_loopback(), nullptr);
    t_sysmidi_port *out = outport(0);
    // The port holds its driver as a plain object. The cast works because a t_mididriver begins
    // with its object header.
    auto *d = reinterpret_cast<t_mididriver *>(out->driver);
    // A three-byte message through the loopback, sent before any MIDI object exists. The ports are
    // still closed, so it must not turn up at the input.
    d->send(d, out, 3, 0x90, 1, 2);
    EXPECT_EQ(rux::sysmidi_object()->portsopened, 0);
    EXPECT_EQ(rux::sysmidi_dequeuepacket(nullptr, nullptr, nullptr, nullptr), -1) << "closed ports deliver nothing";
    // Making the first MIDI object is what opens the ports. The same send now arrives, and the
    // dequeue answers 0 for a packet delivered.
    make("midiin", {});
    EXPECT_EQ(rux::sysmidi_object()->portsopened, 1);
    d->send(d, out, 3, 0x90, 1, 2);
    unsigned char *data;
    t_sysmidi_port *p;
    double stamp;
    long n;
    EXPECT_EQ(rux::sysmidi_dequeuepacket(&p, &data, &stamp, &n), 0);

    // The first argument is the message for the driver, so it has to be a symbol. A number is
    // reported and not passed on.
    tell("driver", {num(1)});
    EXPECT_TRUE(console.contains("sysmidi_driver: bad message"));
    tell("driver", {sym("stop")});
    d->send(d, out, 3, 0x90, 1, 2);
    EXPECT_EQ(rux::sysmidi_dequeuepacket(&p, &data, &stamp, &n), -1) << "the driver was told to stop";
}

// The ports of both lists as "in:<name>" and "out:<name>", in list order.
std::vector<std::string> port_names() {
    std::vector<std::string> names;
    // Each list is walked until sysmidi_indextoport answers null, inputs first. With the loopback
    // driver the result is "in:loopback 1", "in:loopback 2", "out:loopback 1", "out:loopback 2".
    for (short input = 1; input >= 0; --input)
        for (long i = 0; t_sysmidi_port *p = rux::sysmidi_indextoport(i, input); ++i)
            names.push_back((input ? "in:" : "out:") + std::string(p->name ? p->name->name : ""));
    return names;
}

// The drivers load in the main loop's first turn after start-up whatever the document needs, so
// that their settings are read and their state is on from the start.
TEST_F(Sysmidi, DriversDeferredAtStartLoadInTheMainLoopsFirstTurn) {
    // Loaded once by hand so that the class is installed. After the reset the file made in
    // "drivers" can stand for the driver by its name.
    ASSERT_NE(ruxtest::midi_loopback(), nullptr);
    rux::sysmidi_reset();
    tree.folder("drivers");
    tree.file("drivers/midi_loopback.vqe");
    const short folder = tree.id("drivers");
    rux::sysmidi_deferdrivers(folder);
    EXPECT_FALSE(rux::sysmidi_hasdrivers());
    EXPECT_TRUE(ruxtest::tick_until([] { return rux::sysmidi_hasdrivers(); }));
    EXPECT_FALSE(rux::sysmidi_driverspending());
    // Two inputs and two outputs. In the second half the same count shows that the idle tick did
    // not load the driver a second time.
    EXPECT_EQ(port_names().size(), 4u);
    // A start given meanwhile is not repeated by the turn.
    rux::sysmidi_reset();
    rux::sysmidi_deferdrivers(folder);
    ASSERT_EQ(rux::sysmidi_startdrivers(folder), 1);
    main_idletick();
    EXPECT_EQ(port_names().size(), 4u);
}

TEST_F(Sysmidi, DriversDeferredAtStartLoadWhenFirstAskedAndAnswerAsIfLoadedAtStart) {
    ASSERT_NE(ruxtest::midi_loopback(), nullptr);  // its entry has run: the folder's file makes it
    rux::sysmidi_reset();
    tree.folder("drivers");
    tree.file("drivers/midi_loopback.vqe");
    const short folder = tree.id("drivers");
    ASSERT_EQ(rux::sysmidi_startdrivers(folder), 1);
    // The reference for what follows: the ports, in order, as an immediate start gives them.
    const std::vector<std::string> eager = port_names();
    ASSERT_EQ(eager.size(), 4u);

    struct Asker {
        const char *what;
        // A plain function pointer, so the lambdas in the table capture nothing. They work on
        // globals and literals only.
        void (*ask)();
    };
    const Asker askers[] = {
        {"the count of input ports", [] { sysmidi_numinports(); }},
        {"the count of output ports", [] { sysmidi_numoutports(); }},
        {"a port by index", [] { sysmidi_indextoname(1, 0); }},
        {"a port by id", [] { sysmidi_idtoport(1, 1); }},
        {"a port by name", [] { rux::sysmidi_findport(1, gensym("loopback 2")); }},
        {"a message to the MIDI object", [] { tell("portabbrev", {sym("innum"), sym("loopback 2"), num(5)}); }},
        {"the port list through its message", [] { object_method(sm(), gensym("getinports")); }},
        {"a MIDI object", [] { freeobject(ruxtest::midi_make("notein")); }},
        {"the ports opened", [] { rux::sysmidi_openports(); }},
        {"the settings written at quit", [] { rux::sysmidi_shutdown(); }},
    };
    // Every round starts from a reset and a new deferral; otherwise the first asker would load the
    // drivers for the rest.
    for (const Asker &a : askers) {
        rux::sysmidi_reset();
        rux::sysmidi_deferdrivers(folder);
        // Neither the scheduler's poll nor a message that needs no driver loads them.
        EXPECT_FALSE(rux::sysmidi_hasdrivers()) << a.what;
        // This message leaves the start pending, while "portabbrev" in the table sets it off:
        // whether a message loads the drivers depends on its selector.
        tell("driverselect", {sym("")});
        EXPECT_TRUE(rux::sysmidi_driverspending()) << a.what;
        EXPECT_EQ(rux::sysmidi_dequeuepacket(nullptr, nullptr, nullptr, nullptr), -1);

        // Whatever is asked, the answer has to come after the load. That holds for the shutdown
        // too: settings written while the drivers were still pending would lack their ports.
        a.ask();
        EXPECT_FALSE(rux::sysmidi_driverspending()) << a.what;
        EXPECT_TRUE(rux::sysmidi_hasdrivers()) << a.what;
        EXPECT_EQ(rux::sysmidi_driverpath(), folder) << a.what;
        EXPECT_EQ(port_names(), eager) << a.what;
    }
    // A start given directly gives up the deferred one: the drivers load once.
    rux::sysmidi_reset();
    rux::sysmidi_deferdrivers(folder);
    ASSERT_EQ(rux::sysmidi_startdrivers(folder), 1);
    EXPECT_FALSE(rux::sysmidi_driverspending());
    EXPECT_EQ(port_names(), eager);
}

TEST_F(Sysmidi, UniqueIdsCountUpAndRevertOnlyPosts) {
    short a = sysmidi_uniqueid();
    // Compared with the id before it and not with a fixed number, as other tests of the program
    // may have drawn ids already.
    EXPECT_EQ(sysmidi_uniqueid(), a + 1);
    tell("revert", {});
    EXPECT_TRUE(console.contains("sysmidi: revert"));
}

// The menu the port popup showed: its items ("-" a separator, "*" marks the check mark, then the
// command id), and the point it was shown at.
std::vector<std::string> g_menu;
// The choice is what fake_popup answers: an item number counted from 1, or 0 for a menu closed
// without a choice.
long g_menu_top = 0, g_menu_left = 0, g_menu_choice = 0;

// Stands in for the popup on screen: it copies the menu to the globals and answers at once, so the
// test needs no display and no user.
long fake_popup(t_hmenu menu, long top, long left) {
    g_menu.clear();
    g_menu_top = top;
    g_menu_left = left;
    // Menu items are numbered from 1, so the count itself is included. An item whose text has
    // length 0 is written down as "-".
    for (long i = 1; i <= sysmenu_itemcount(menu); ++i) {
        char text[1600] = "";
        long check = 0;
        sysmenu_getcheck(menu, i, &check);
        if (sysmenu_gettext(menu, i, text) == 0) std::strcpy(text, "-");
        g_menu.push_back(std::string(check ? "*" : "") + text);
    }
    return g_menu_choice;
}

TEST_F(Sysmidi, ThePortMenuOffersThePortsAndTakesTheChoice) {
    ASSERT_NE(ruxtest::midi_loopback(), nullptr);
    rux::sysmidi_setpopup(fake_popup);
    t_sysmidi_port *port = inport(1);
    // Item 3 is "loopback 1", since the separator takes a number too. The port therefore changes
    // from input 1 to input 0.
    g_menu_choice = 3;
    // The arguments 0 and 1 ask here for the inputs with the item for all devices; 1 and 0 further
    // down ask for the outputs without it.
    EXPECT_EQ(rux::sysmidi_portmenu(0, &port, 1), 1);
    EXPECT_EQ(g_menu, (std::vector<std::string>{"All Devices by Channel", "-", "loopback 1", "*loopback 2"}));
    // Three entries stand above the checked one, so the menu has to start higher than the pointer.
    // In the output menu below the checked entry is the first, and the top is 0.
    EXPECT_EQ(g_menu_top, -24) << "the checked item comes up at the pointer";
    EXPECT_EQ(g_menu_left, -50);
    EXPECT_EQ(port, inport(0));
    g_menu_choice = 1;
    // Answers 1 with a null port: null is a valid choice here, so the result and not the port
    // tells whether something was chosen.
    EXPECT_EQ(rux::sysmidi_portmenu(0, &port, 1), 1);
    EXPECT_EQ(port, nullptr) << "All Devices by Channel";
    g_menu_choice = 0;
    port = inport(0);
    // Choice 0 answers 0 and leaves the port as it was.
    EXPECT_EQ(rux::sysmidi_portmenu(0, &port, 1), 0);
    EXPECT_EQ(port, inport(0));
    port = nullptr;
    g_menu_choice = 2;
    // A null port checks the first output, as this menu has no item for all devices. Without that
    // item and its separator, choice 2 is output 1.
    EXPECT_EQ(rux::sysmidi_portmenu(1, &port, 0), 1);
    EXPECT_EQ(g_menu, (std::vector<std::string>{"*loopback 1", "loopback 2"}));
    EXPECT_EQ(g_menu_top, 0);
    EXPECT_EQ(port, outport(1));
    // The popup function outlives the test, so it is taken out again for the tests that follow.
    rux::sysmidi_setpopup(nullptr);
}

// Runs without fake_popup. No ports and no display both answer 0, and the second case must leave
// the caller's port unchanged.
TEST_F(Sysmidi, ThePortMenuNeedsPortsAndADisplay) {
    t_sysmidi_port *port = nullptr;
    EXPECT_EQ(rux::sysmidi_portmenu(0, &port, 1), 0) << "no ports";
    ASSERT_NE(ruxtest::midi_loopback(), nullptr);
    port = inport(1);
    EXPECT_EQ(rux::sysmidi_portmenu(0, &port, 1), 0) << "nothing chosen without a display";
    EXPECT_EQ(port, inport(1));
    // The setup window opens on the main thread's next tick; there is no window to show yet.
    tell("open", {});
    poll();
    EXPECT_TRUE(console.lines().empty());
}

// The symbol 12 gets quotes because it would read back as a number. The semicolon and the quote
// mark get a backslash, since they would end the message or open a quoted text. The real numbers
// 2.5 and -3 stay bare.
TEST_F(Sysmidi, SettingsTextQuotesWhatWouldReadBackDifferently) {
    t_binbuf *b = binbuf_new();
    t_atom a[5];
    atom_setsym(a, gensym("12"));
    atom_setsym(a + 1, gensym("a;b"));
    atom_setfloat(a + 2, 2.5f);
    atom_setlong(a + 3, -3);
    atom_setsym(a + 4, gensym("x\"y"));
    binbuf_insert(b, nullptr, 5, a);
    short folder = 0;
    // Answers the folder under the private XDG_CONFIG_HOME that SetUp prepared, the same one
    // settings_file() looks in.
    ASSERT_EQ(preferences_path("", 1, &folder), 0);
    ASSERT_EQ(textpreferences_close(b, "quoting.txt", folder), 0);
    EXPECT_EQ(ruxtest::read_all(settings_file("quoting.txt")), "\"12\" a\\;b 2.5 -3 x\\\"y;\r\n");
}

// Failures are remembered by file name until the next idle tick, which these tests do not wait
// for: each run loads names of its own.
TEST(Loader, FailuresAreReportedOnceUntilTheNextTick) {
    ruxtest::ConsoleCapture console;
    ruxtest::TempTree tree;
    const std::string missing = ruxtest::unique_name("missing") + ".vqe", bad = ruxtest::unique_name("bad") + ".vqe";
    // This file exists but cannot be opened as a library, while the other does not exist at all.
    // That gives the two error numbers, 8 and 2.
    tree.file(bad, "not a library");
    EXPECT_EQ(loader_loadexternal(missing.c_str(), tree.id(""), gensym("missing")), -1);
    EXPECT_EQ(loader_loadexternal(bad.c_str(), tree.id(""), gensym("bad")), -1);
    ASSERT_GE(console.lines().size(), 3u);
    // The class name is named, the system's reason follows on a line of its own.
    EXPECT_EQ(console.lines()[0], "Error 2 loading external missing");
    EXPECT_EQ(console.lines()[2], "Error 8 loading external bad");
    console.clear();
    // Fails again, but silently: no idle tick has run since the first report, so the file name is
    // still remembered.
    EXPECT_EQ(loader_loadexternal(bad.c_str(), tree.id(""), gensym("bad")), -1);
    EXPECT_TRUE(console.lines().empty());
}

// Uses a real system library, which can be opened but has no main to run. Where that path does not
// exist the test is skipped.
TEST(Loader, ALibraryWithoutMainIsInvalid) {
    const char *lib = "/lib/x86_64-linux-gnu/libz.so.1";
    if (access(lib, R_OK) != 0) GTEST_SKIP() << "no library to try";
    ruxtest::ConsoleCapture console;
    ruxtest::TempTree tree;
    const std::string file = ruxtest::unique_name("nomain") + ".vqe";
    // Copied into the private tree under a fresh name ending in ".vqe", so that a failure
    // remembered from another test cannot hide the message.
    tree.file(file, ruxtest::read_all(lib));
    EXPECT_EQ(loader_loadexternal(file.c_str(), tree.id(""), gensym("nomain")), -1);
    EXPECT_TRUE(console.contains("invalid external nomain, undefined main"));
}

}  // namespace
