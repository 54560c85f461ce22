// The toolkit's file chooser behind the file dialogs. The toolkit's own chooser is used (not a
// helper program of the desktop), so that dialogs look and behave the same everywhere.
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
    juce::FileChooser chooser(title, start, pattern, false);
    eventtimer_startdeferred();
    bool ok = false;
    switch (request.kind) {
    case ChooserKind::Open: ok = chooser.browseForFileToOpen(); break;
    case ChooserKind::Save: ok = chooser.browseForFileToSave(true); break;
    case ChooserKind::Folder: ok = chooser.browseForDirectory(); break;
    }
    if (!ok) return ChooserResult::Cancelled;
    juce::File result = chooser.getResult();
    if (result.getFullPathName().isEmpty()) return ChooserResult::Cancelled;
    chosen = result.getFullPathName().toStdString();
    return ChooserResult::Chosen;
}

}  // namespace rux
