// A box whose text is megabytes long, in a document's window on the test display: the window
// opens within a few bytes of memory for each byte of the file, the box draws where the window
// shows it what a layout of its whole text draws there, laying out only those lines, a double
// click into it edits nothing and says why, and a quit asked while the window is made stops the
// laying out of its text.
#include <gtest/gtest.h>

#include <signal.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

#include "rux.h"
#include "rux_jbox.h"
#include "rux_jfont.h"
#include "rux_jtextlayout.h"
#include "rux_loader.h"
#include "rux_path.h"
#include "common/display_wait.h"
#include "common/heap_peak.h"
#include "kernel/kernel_test_util.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "graphics/text/jtextlayout_longmeasure.h"
#include "patcher/document/jpatcher.h"
#include "patcher/objectbox/textfield.h"
#include "platform/plat_file.h"
#include "platform/threads/plat_signalpipe.h"
#include "view/canvas/boxes/box_component.h"
#include "view/canvas/boxes/textfield_component.h"
#include "view/canvas/patcher_canvas_parts.h"
#include "view/canvas/patcher_component.h"
#include "view/canvas/patcherview/patcherview.h"
#include "view/windows/jwind.h"
#include "view/windows/rux_toplevel_window.h"

namespace {

using rux::t_jpatcher;

void settle(int ms = 80) { ruxtest::display_settle(ms); }

// The older text of one box "print" followed by `letters` letters "a": the box one unit wide, as
// the file that took gigabytes to show had it.
std::string older_text_long_line(size_t letters) {
    return "#N vpatcher 10 10 600 400;\n#P newex 1 1 1 196617 print " + std::string(letters, 'a') +
           ";\n#P newex 300 10 60 196617 loadbang;\n#P pop;\n";
}

// An object box of that text (words, or one word) at that place and width.
std::string box_json(const std::string &id, const std::string &text, double x, double y, double width) {
    return "{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"" + id + "\",\"text\":\"" + text +
           "\",\"patching_rect\":[" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(width) +
           ",20]}}";
}

// A document of those boxes, opening unlocked when asked.
std::string json_doc(const std::string &boxes, bool unlocked = false) {
    return std::string("{\"patcher\":{\"fileversion\":1,\"rect\":[60,60,500,360],") + (unlocked ? "\"locked\":0," : "") +
           "\"boxes\":[" + boxes + "],\"lines\":[]}}";
}

// A document of one object box of that text.
std::string json_long_box(const std::string &text, double x, double y, double width) {
    return json_doc(box_json("long", text, x, y, width));
}

// "print" and words, `bytes` long.
std::string print_words(size_t bytes) {
    const std::string words = " some words of a text that is long, averyverylongwordofitsown, and more";
    std::string text = "print";
    while (text.size() < bytes) text += words;
    return text.substr(0, bytes);
}

// A document written into a private folder, loaded; its window opened with open().
class Document {
public:
    Document(const std::string &leaf, const std::string &text) : dir(plat::private_temp_folder("longtext")) {
        if (dir.empty()) return;
        file = dir + "/" + leaf;
        std::ofstream(file) << text;
    }
    ~Document() {
        if (p && rux_object_isalive(p)) freeobject(reinterpret_cast<t_object *>(p));
        settle();
        if (!dir.empty()) plat::folder_remove_all(dir);
    }
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    long long bytes() const { return static_cast<long long>(std::ifstream(file, std::ios::ate).tellg()); }

    bool load() {
        short path = 0;
        char name[MAX_FILENAME_CHARS] = "";
        if (file.empty() || path_frompathname(file.c_str(), &path, name) != 0) return false;
        p = static_cast<t_jpatcher *>(fileload(name, path));
        return p != nullptr;
    }
    // Opens the document's window and lets it show everything.
    bool open() {
        if (!p) return false;
        if (!p->views || !linklist_getsize(p->views)) rux::jpatcher_vis(p, true);
        if (!p->views || !linklist_getsize(p->views)) return false;
        view = static_cast<t_object *>(linklist_getindex(p->views, 0));
        auto *container = rux::jwind_cast(rux::patcherview_getholder(view));
        window = container ? container->window : nullptr;
        canvas = patchercomponent_of_view(view);
        if (!window || !canvas) return false;
        ruxtest::display_until([&] { return window->getPeer() && window->isShowing(); });
        show();
        return window->getPeer() != nullptr;
    }
    // Has the window paint everything it shows now.
    void show() {
        window->repaint();
        if (auto *peer = window->getPeer()) peer->performAnyPendingRepaintsNow();
        settle();
    }
    // The box of the long text and its view in the window.
    t_jbox *longBox() const {
        for (long i = 0; p && i < linklist_getsize(p->boxes); ++i) {
            auto *b = static_cast<t_jbox *>(linklist_getindex(p->boxes, i));
            const char *t = b->textfield ? static_cast<const char *>(object_method(b->textfield, gensym("getptr")))
                                         : nullptr;
            if (t && std::strlen(t) > rux::graphics::kLongTextBytes) return b;
        }
        return nullptr;
    }
    TextfieldComponent *field() const {
        t_jbox *b = longBox();
        auto *v = b && canvas ? canvas->boxViewFor<BoxComponent>(&b->header) : nullptr;
        return v ? v->getTextfieldComponent() : nullptr;
    }
    // The part of the box's text that the window shows, in the text field's pixels.
    juce::Rectangle<int> seenPart() const {
        TextfieldComponent *f = field();
        PatcherViewport *vp = canvas->getViewport();
        if (!f || !vp) return {};
        const juce::Rectangle<int> shown =
            vp->getScreenBounds().withSize(vp->getViewWidth(), vp->getViewHeight()).getIntersection(f->getScreenBounds());
        return shown - f->getScreenPosition();
    }
    // What the text field paints of that part, and the most memory the painting took.
    juce::Image paintSeen(long long *peak = nullptr) const {
        const juce::Rectangle<int> part = seenPart();
        juce::Image image(juce::Image::ARGB, std::max(1, part.getWidth()), std::max(1, part.getHeight()), true);
        juce::Graphics g(image);
        g.setOrigin(-part.getPosition());
        ruxtest::HeapPeak most;
        field()->paintEntireComponent(g, true);
        if (peak) *peak = most.end();
        return image;
    }

    std::string dir, file;
    t_jpatcher *p = nullptr;
    t_object *view = nullptr;
    RuxTopLevelWindow *window = nullptr;
    PatcherComponent *canvas = nullptr;
};

// The pixels of two pictures of one size that differ by more than `tolerance` (of 255) in
// any channel.
long differing(const juce::Image &a, const juce::Image &b, int tolerance) {
    if (a.getBounds() != b.getBounds()) return -1;
    long n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x) {
            const juce::PixelARGB p = a.getPixelAt(x, y).getPixelARGB(), q = b.getPixelAt(x, y).getPixelARGB();
            if (std::abs(p.getAlpha() - q.getAlpha()) > tolerance || std::abs(p.getRed() - q.getRed()) > tolerance ||
                std::abs(p.getGreen() - q.getGreen()) > tolerance || std::abs(p.getBlue() - q.getBlue()) > tolerance)
                ++n;
        }
    return n;
}

// The pixels of a picture that hold some ink.
long inked(const juce::Image &a) {
    long n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y).getAlpha() > 0) ++n;
    return n;
}

// What a layout of the box's whole text draws of the part, through the toolkit's layout, as the
// text field drew it before it laid out only what is seen.
juce::Image wholeLayout(t_jbox *box, TextfieldComponent *field, const juce::Rectangle<int> &part) {
    auto *tf = reinterpret_cast<rux::t_textfield *>(box->textfield);
    juce::Image image(juce::Image::ARGB, std::max(1, part.getWidth()), std::max(1, part.getHeight()), true);
    juce::Graphics g(image);
    g.setOrigin(-part.getPosition());
    t_jgraphics *jg = jgraphics_create_for_graphics(g, juce::AffineTransform(), field->getWidth(), field->getHeight());
    t_jfont *font = jbox_createfont(&box->header);
    t_jtextlayout *layout = jtextlayout_create();
    const double *m = tf->textmargins;
    const t_rect r = box->patching_rect;
    jtextlayout_set(layout, tf->text, font, 0, 0, r.width - m[0] - m[2], r.height - m[1] - m[3],
                    JGRAPHICS_TEXT_JUSTIFICATION_LEFT, static_cast<t_jgraphics_textlayout_flags>(0));
    jtextlayout_settextcolor(layout, &tf->textcolor);
    jtextlayout_draw(layout, jg);
    jtextlayout_destroy(layout);
    jfont_destroy(font);
    jgraphics_free(jg);
    return image;
}

class LongTextBoxInWindow : public ::testing::Test {
protected:
    void SetUp() override { boxcomponent_install(nullptr); }  // the program's box views
};

// A line of megabytes took some 900 bytes of memory a byte of it to show in a window: the box,
// one line of text tall for every letter, was kept as one picture of its whole height, and its
// text was laid out whole for every paint. Now the window with the box opens within a few bytes a
// byte of the file, for the older text of that line as for a document of long text in words.
TEST_F(LongTextBoxInWindow, OpensWithinAFewBytesOfMemoryForEachByteOfTheFile) {
    const size_t bytes = size_t(2) << 20;
    struct Case {
        const char *leaf;
        std::string text;
    };
    const Case cases[] = {
        {"line.pat", older_text_long_line(bytes)},
        {"words.ruxpat", json_long_box(print_words(bytes), 10, 10, 250)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.leaf);
        {  // what a first load and window set up for good
            Document warm(c.leaf, c.leaf[0] == 'l' ? older_text_long_line(10) : json_long_box("print warm", 10, 10, 60));
            ASSERT_TRUE(warm.load());
            ASSERT_TRUE(warm.open());
        }
        Document doc(c.leaf, c.text);
        ruxtest::HeapPeak peak;
        ASSERT_TRUE(doc.load());
        ASSERT_TRUE(doc.open());
        const long long most = peak.end();
        EXPECT_LT(most, 8 * doc.bytes()) << "bytes of memory at the peak: " << most;
        ASSERT_NE(doc.field(), nullptr);
        EXPECT_GT(inked(doc.paintSeen()), 0) << "the box shows its text";
    }
}

// Just over the length from which a text is laid out only where it is seen, the box draws there
// what a layout of the whole text draws, deep in its text as at its top. The box of one
// letter a line draws it pixel for pixel. Words in a wider box draw the same glyphs in the same
// places but for a few thousandths of a pixel: the layout of the whole text places a glyph by
// the single-precision sum of the advances of the whole text before it, one of the line alone
// by those of the line, and the two round differently. Painting takes a few bytes a byte of the
// text; the layout of the whole text took some forty.
TEST_F(LongTextBoxInWindow, DrawsWhereItIsSeenWhatALayoutOfTheWholeTextDraws) {
    const size_t bytes = rux::graphics::kLongTextBytes + 4000;
    struct Case {
        const char *name;
        std::string text;
        double width;
        double deep;    // how far into the box the window looks
        int tolerance;  // of a pixel's levels
    };
    const Case cases[] = {
        {"a letter a line, at the top", "print " + std::string(bytes, 'a'), 1, 0, 0},
        {"a letter a line, deep in it", "print " + std::string(bytes, 'a'), 1, 25000, 0},
        {"words, at the top", print_words(bytes), 250, 0, 32},
        {"words, deep in them", print_words(bytes), 250, 12000, 32},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Document doc("text.ruxpat", json_long_box(c.text, 10, 10, c.width));
        ASSERT_TRUE(doc.load());
        ASSERT_TRUE(doc.open());
        t_jbox *box = doc.longBox();
        ASSERT_NE(box, nullptr);
        ASSERT_GT(box->patching_rect.height, c.deep + 1000) << "the box reaches that deep";
        doc.canvas->scrollToPoint(0, c.deep, false);
        doc.show();
        const juce::Rectangle<int> part = doc.seenPart();
        ASSERT_GT(part.getHeight(), 100);
        ASSERT_GE(part.getY(), c.deep - 20) << "the window shows the text that deep";
        long long peak = 0;
        const juce::Image seen = doc.paintSeen(&peak);
        const juce::Image whole = wholeLayout(box, doc.field(), part);
        EXPECT_GT(inked(whole), 100) << "the part holds text";
        EXPECT_EQ(differing(seen, whole, c.tolerance), 0);
        EXPECT_LT(peak, 4 * static_cast<long long>(bytes)) << "bytes of memory at the peak: " << peak;
    }
}

// A box taller than its picture may be kept (over 16384 pixels high, or over 16 MiB of pixels)
// is drawn where the window shows it, its frame down its left side as at its top: one within
// the pixels but over the height was neither kept nor drawn, so its frame and fill were missing.
TEST_F(LongTextBoxInWindow, ATallBoxDrawsItsFrameWhereItIsSeen) {
    struct Case {
        const char *name;
        std::string text;
        double width;
    };
    const Case cases[] = {
        {"over the height of a picture, within its pixels", print_words(40000), 100},
        {"over the pixels of a picture", "print " + std::string(rux::graphics::kLongTextBytes + 4000, 'a'), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Document doc("tall.ruxpat", json_long_box(c.text, 10, 10, c.width));
        ASSERT_TRUE(doc.load());
        ASSERT_TRUE(doc.open());
        ASSERT_EQ(linklist_getsize(doc.p->boxes), 1);
        auto *box = static_cast<t_jbox *>(linklist_getindex(doc.p->boxes, 0));
        ASSERT_GT(box->patching_rect.height, 17500) << "the box is taller than a picture may be";
        doc.canvas->scrollToPoint(0, 17000, false);
        doc.show();
        auto *v = doc.canvas->boxViewFor<BoxComponent>(&box->header);
        ASSERT_NE(v, nullptr);
        PatcherViewport *vp = doc.canvas->getViewport();
        const juce::Rectangle<int> part =
            vp->getScreenBounds().withSize(vp->getViewWidth(), vp->getViewHeight()).getIntersection(v->getScreenBounds()) -
            v->getScreenPosition();
        ASSERT_GT(part.getHeight(), 100);
        ASSERT_GT(part.getY(), 16384) << "the window shows the box that deep";
        juce::Image image(juce::Image::ARGB, std::max(1, part.getWidth()), part.getHeight(), true);
        {
            juce::Graphics g(image);
            g.setOrigin(-part.getPosition());
            v->paintEntireComponent(g, true);
        }
        // The rows with ink in the box's first columns, where its frame stands.
        int framed = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < std::min(image.getWidth(), 6); ++x)
                if (image.getPixelAt(x, y).getAlpha() > 0) {
                    ++framed;
                    break;
                }
        EXPECT_EQ(framed, image.getHeight());
    }
}

// The toolkit's editor lays out and keeps all of the text it is given: a box one letter wide of a
// line of a megabyte, a line a letter, kept it busy for many minutes, the quit unanswered. A
// double click into a box of a long text begins no editing and says why on the console; a box of
// a short text beside it is edited as ever.
TEST_F(LongTextBoxInWindow, ADoubleClickIntoItEditsNothingAndSaysWhy) {
    const std::string text = print_words(rux::graphics::kLongTextBytes + 4000);
    Document doc("edit.ruxpat",
                 json_doc(box_json("long", text, 10, 10, 250) + "," + box_json("short", "print short", 300, 10, 80), true));
    ASSERT_TRUE(doc.load());
    ASSERT_TRUE(doc.open());
    ASSERT_EQ(object_attr_getlong(doc.view, gensym("locked")), 0);
    auto boxView = [&](const char *start) -> BoxComponent * {
        for (long i = 0; i < linklist_getsize(doc.p->boxes); ++i) {
            auto *b = static_cast<t_jbox *>(linklist_getindex(doc.p->boxes, i));
            const char *t = static_cast<const char *>(object_method(b->textfield, gensym("getptr")));
            if (t && std::strncmp(t, start, std::strlen(start)) == 0) return doc.canvas->boxViewFor<BoxComponent>(&b->header);
        }
        return nullptr;
    };
    BoxComponent *longView = boxView("print some"), *shortView = boxView("print short");
    ASSERT_NE(longView, nullptr);
    ASSERT_NE(shortView, nullptr);
    // Later than any click of an earlier test, so that the first click here starts a new count.
    juce::int64 time = juce::Time::currentTimeMillis() + 5000;
    auto doubleClick = [&](double x, double y) {
        const auto at = doc.window->getLocalPoint(doc.canvas->getWorld(), doc.canvas->patcherToWorld(x, y)).toFloat();
        for (int click = 0; click < 2; ++click)
            for (juce::ModifierKeys mods : {juce::ModifierKeys(), juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
                                            juce::ModifierKeys()}) {
                time += 5;
                doc.window->getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                                        juce::MouseInputSource::defaultPressure, 0.0f, time);
            }
        settle();
    };
    ruxtest::ConsoleCapture console;
    doubleClick(100, 100);
    EXPECT_FALSE(longView->isEditing());
    EXPECT_TRUE(console.contains("its text of " + std::to_string(text.size()) +
                                 " bytes is too long to be edited in its box"));
    doubleClick(320, 15);
    EXPECT_TRUE(shortView->isEditing());
    shortView->endEditing();
    settle();
}

// A quit request (a signal) arrives while the window of a document is being made, whose window
// looks deep into the long text of a box: the laying out of that text stops, and the box shows
// none of it; once the request has been handed on, the box shows its text there. The signal
// handler is the process's for good.
TEST(LongTextBoxQuitIsolated, AQuitAskedWhileTheWindowIsMadeStopsTheLayingOutOfTheText) {
    boxcomponent_install(nullptr);
    const int pipe = plat::signalpipe_install();
    ASSERT_GE(pipe, 0);
    // The box begins far above the top of the window, which shows its text thousands of lines in.
    Document doc("deep.ruxpat", json_long_box(print_words(size_t(1) << 20), 10, -20000, 250));
    ASSERT_TRUE(doc.load());
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(plat::signalpipe_pending());
    ASSERT_TRUE(doc.open());
    ASSERT_NE(doc.field(), nullptr);
    ASSERT_GT(doc.seenPart().getHeight(), 100) << "the window shows the box";
    EXPECT_TRUE(plat::signalpipe_pending());
    EXPECT_EQ(inked(doc.paintSeen()), 0) << "nothing of the text is laid out while the program quits";
    while (plat::signalpipe_next(pipe) != 0) {
    }
    EXPECT_GT(inked(doc.paintSeen()), 100);
}

}  // namespace
