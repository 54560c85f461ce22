// Text typed into a new box and not yet ended by a click is what the window shows: saving, saving
// under another name, closing with a save and quitting with a save all write it into the file.
// The keys go through the display server to a copy of the sample patcher's window.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#undef KeyPress

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "common/display_wait.h"
#include "common/fake_input.h"
#include "editing/editing_fixture.h"
#include "view/canvas/boxes/textfield_component.h"

namespace {

using namespace editingtest;

// The texts of the boxes of a saved document, sorted.
std::vector<std::string> saved_box_texts(const std::string &file) {
    rapidjson::Document doc;
    doc.Parse(read_file(file).c_str());
    std::vector<std::string> out;
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("patcher")) return out;
    const auto &p = doc["patcher"];
    if (!p.HasMember("boxes") || !p["boxes"].IsArray()) return out;
    for (const auto &entry : p["boxes"].GetArray()) {
        const auto &b = entry["box"];
        out.push_back(b.HasMember("text") && b["text"].IsString() ? b["text"].GetString() : "(none)");
    }
    std::sort(out.begin(), out.end());
    return out;
}

const std::vector<std::string> kSaved = {"+ 3", "int 5", "loadbang", "print", "print y"};

unsigned long native(const Document &d) { return reinterpret_cast<uintptr_t>(d.window->getWindowHandle()); }

// The key with Ctrl held (and Shift too when asked), sent to the document's window.
bool ctrl_key(const Document &d, KeySym sym, bool shift = false) {
    return shift ? ruxtest::fake_key(native(d), sym, {XK_Control_L, XK_Shift_L})
                 : ruxtest::fake_key(native(d), sym, {XK_Control_L});
}

bool title_edited(const Document &d) { return d.window->getName().endsWithChar('*'); }

std::string edited_text(const Document &d) {
    auto *b = dynamic_cast<BoxComponent *>(d.canvas->getEditBox());
    return b && b->isEditing() ? b->getTextfieldComponent()->getEditor()->getText().toStdString() : "";
}

struct Case {
    const char *what;
    KeySym sym;    // with Ctrl
    bool shift;
    bool saveas;   // the chooser is answered with a second file, which the document takes
    bool closes;   // the document asks to save and is saved as it closes
};

TEST(TypedBoxText, EndsItsEditingBeforeTheWindowSavesClosesOrQuits) {
    load_interface();
    boxcomponent_install(nullptr);  // the program's box views (tests of others put stand-ins in)
    if (!ruxtest::FakeInput::get().usable()) GTEST_SKIP() << "no test extension";
    const Case cases[] = {
        {"Ctrl+S", XK_s, false, false, false},
        {"Ctrl+Shift+S", XK_s, true, true, false},
        {"Ctrl+W, Save", XK_w, false, false, true},
        {"Ctrl+Q, Save", XK_q, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QuitUndone undone;
        Folder folder;
        const std::string file = folder.write("hello.ruxpat", read_file(RUX_EXAMPLES_DIR "/hello.ruxpat"));
        const std::string copy = folder.path + "/copy.ruxpat";
        Choosers choosers(c.saveas ? copy : "");
        Alerts alerts(1);  // a question to save is answered "Save"
        Document d(file);
        ASSERT_TRUE(d.ready());

        // Unlocked, a new box under the pointer, its text typed: the box is still being edited.
        ASSERT_TRUE(ctrl_key(d, XK_e));
        ASSERT_TRUE(ruxtest::display_until([&] { return d.attr("locked") == 0; }));
        juce::Desktop::setMousePosition(d.canvas->getWorld()->localPointToGlobal(d.canvas->patcherToWorld(200, 60)));
        ASSERT_TRUE(ctrl_key(d, XK_1));
        ASSERT_TRUE(ruxtest::display_until([&] { return d.boxes() == 5 && d.canvas->getEditBox(); }));
        ASSERT_TRUE(ruxtest::fake_type(native(d), "print y"));
        ASSERT_TRUE(ruxtest::display_until([&] { return edited_text(d) == "print y"; })) << edited_text(d);
        EXPECT_TRUE(title_edited(d));

        ASSERT_TRUE(ctrl_key(d, c.sym, c.shift));
        if (c.closes) {
            ASSERT_TRUE(ruxtest::display_until([&] { return !d.alive(); }));
            const auto asked = rux::alert_history();
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].message, "Save changes to \"hello.ruxpat\" before closing?");
            EXPECT_EQ(saved_box_texts(file), kSaved);
            continue;
        }
        ASSERT_TRUE(ruxtest::display_until([&] { return !d.dirty(); }));
        const std::string saved = c.saveas ? copy : file;
        EXPECT_EQ(saved_box_texts(saved), kSaved);
        // The window shows what the file holds: the typed text is the box, no longer edited.
        EXPECT_EQ(d.canvas->getEditBox(), nullptr);
        EXPECT_FALSE(title_edited(d)) << d.window->getName();
        // Nothing is left unsaved: the window closes without a question, the file as it was.
        ASSERT_TRUE(ctrl_key(d, XK_w));
        ASSERT_TRUE(ruxtest::display_until([&] { return !d.alive(); }));
        EXPECT_TRUE(rux::alert_history().empty());
        EXPECT_EQ(saved_box_texts(saved), kSaved);
    }
}

}  // namespace
