// The toolkit's file chooser behind the file dialogs. The toolkit's own chooser is used (not a
// helper program of the desktop), so that dialogs look and behave the same everywhere; it is
// put together here from its browser and dialog box, so that its parts can be reached.
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <utility>

#include "app/eventwindow.h"
#include "platform/plat_text.h"
#include "dialog.h"

namespace {

bool can_show() {
    // Without a display name the toolkit would still try the default display.
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display) return false;
    auto *mm = juce::MessageManager::getInstanceWithoutCreating();
    if (!mm || !mm->isThisTheMessageThread()) return false;
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

const char *default_title(rux::ChooserKind kind) {
    switch (kind) {
    case rux::ChooserKind::Save: return "Save As";
    case rux::ChooserKind::Folder: return "Choose a Folder";
    default: return "Open";
    }
}

// The dialog box. Its name field is for typing: the focus the window gets goes on to the field
// (the toolkit keeps it on the window, and the typing went nowhere), and Escape in the field
// cancels, as the dialog's Cancel does. In an open dialog, Return after the whole path of a file
// opens that file: the toolkit's field only moves the browser to its folder.
class ChooserBox : public juce::FileChooserDialogBox {
public:
    ChooserBox(const juce::String &title, juce::FileBrowserComponent &browser, bool save)
        : juce::FileChooserDialogBox(title, {}, browser, save,
                                     browser.findColour(juce::AlertWindow::backgroundColourId), nullptr) {
        for (juce::Component *child : browser.getChildren())
            if (auto *field = dynamic_cast<juce::TextEditor *>(child)) {
                nameField = field;
                field->onEscapeKey = [this] { exitModalState(0); };
                if (!save) {
                    field->onReturnKey = [this, &browser, toolkits = field->onReturnKey] {
                        const juce::String typed = nameField->getText();
                        if (toolkits) toolkits();
                        if (!typed.containsChar(juce::File::getSeparatorChar())) return;
                        const juce::File named = browser.getSelectedFile(0);
                        // As a double click on it in the list: the dialog's OK.
                        if (named.existsAsFile() && browser.currentFileIsValid()) browser.fileDoubleClicked(named);
                    };
                }
            }
    }
    void focusGained(FocusChangeType) override {
        if (nameField && nameField->isShowing()) nameField->grabKeyboardFocus();
    }

private:
    juce::TextEditor *nameField = nullptr;
};

rux::ChooserAnswerer &answerer() {
    static rux::ChooserAnswerer a;
    return a;
}

}  // namespace

namespace rux {

void dialog_setchooseranswerer(ChooserAnswerer a) { answerer() = std::move(a); }

ChooserResult dialog_runchooser(const ChooserRequest &request, std::string &chosen) {
    chosen.clear();
    if (answerer()) return answerer()(request, chosen);
    if (!can_show()) return ChooserResult::Failed;
    juce::String title = plat::juce_text(request.title.empty() ? default_title(request.kind)
                                                                      : request.title.c_str());
    juce::File start;
    if (!request.folder.empty()) start = juce::File(plat::juce_text(request.folder.c_str()));
    if (!request.proposed.empty()) {
        juce::String leaf = plat::juce_text(request.proposed.c_str());
        start = start.getFullPathName().isEmpty() ? juce::File::getCurrentWorkingDirectory().getChildFile(leaf)
                                                  : start.getChildFile(leaf);
    }
    juce::String pattern = plat::juce_text(request.pattern.empty() ? "*.*" : request.pattern.c_str());
    // The toolkit's chooser takes its patterns separated by semicolons, as the filter text has them.
    const ChooserKind kind = request.kind;
    const int flags = kind == ChooserKind::Save
                          ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                                juce::FileBrowserComponent::warnAboutOverwriting
                          : juce::FileBrowserComponent::openMode |
                                (kind == ChooserKind::Folder ? juce::FileBrowserComponent::canSelectDirectories
                                                             : juce::FileBrowserComponent::canSelectFiles);
    juce::WildcardFileFilter filter(kind == ChooserKind::Folder ? juce::String() : pattern,
                                    kind == ChooserKind::Folder ? "*" : juce::String(), {});
    juce::FileBrowserComponent browser(flags, start, &filter, nullptr);
    ChooserBox box(title, browser, kind == ChooserKind::Save);
    eventtimer_startdeferred();
    const bool ok = box.show();
    if (!ok) return ChooserResult::Cancelled;
    if (browser.getNumSelectedFiles() < 1) return ChooserResult::Cancelled;
    juce::File result = browser.getSelectedFile(0);
    if (result.getFullPathName().isEmpty()) return ChooserResult::Cancelled;
    chosen = result.getFullPathName().toStdString();
    return ChooserResult::Chosen;
}

}  // namespace rux
