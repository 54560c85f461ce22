// The editor's record, its two components and what its files share.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <string>

#include "rux_object.h"
#include "rux_symbol.h"
#include "graphics/findbar/find_component.h"
#include "tools/jed/jed_editor.h"

namespace rux {

struct t_jed;

// The editor below a find bar that shows only while it is in use.
class JedFrameComponent : public juce::Component {
public:
    explicit JedFrameComponent(t_jed *jed);
    ~JedFrameComponent() override;
    void resized() override;
    JedTextEditor &editor() { return *text; }
    FindComponent &findbar() { return *find; }

private:
    std::unique_ptr<JedTextEditor> text;
    std::unique_ptr<FindComponent> find;
};

struct t_jed {
    t_object ob;
    t_object *owner;
    t_object *wind;
    JedFrameComponent *frame;
    JedTextEditor *editor;
    t_symbol *filename;
    t_symbol *title;
    int32_t path;
    double rect[4];
    char dirty;
    char visible;
    char scratch;
    t_symbol *fontname;
    double fontsize;
    char fontface;
};

// The editor when the object is one that is alive, else null.
t_jed *jed_cast(t_object *x);

// The owner's function of that name when the owner is still alive and has one, else null.
t_method jed_ownerhook(t_jed *x, const char *name);

// Text in (jed_text.cpp): "settext", "inserttext", "paste" and saving.
void jed_addtextmethods(t_class *c);
// Replaces the text (no change notification, dirty unchanged); null encoding: UTF-8 when the
// text is valid UTF-8, else Mac Roman. 0, or -1 without text or when it cannot be converted.
long jed_settext(t_jed *x, const char *text, long length, t_symbol *encoding);
// The editor's text as UTF-8 in a new handle (the caller frees it), or null.
char **jed_texthandle(t_jed *x, long *length);
// Inserts the clipboard's text at the cursor (a compressed patcher as its JSON text).
void jed_pastetext(t_jed *x);

// The fonts (jed_class.cpp): applies the editor's font fields and makes them the defaults.
void jed_applyfont(t_jed *x);

// Find (jed_find.cpp): the find bar's messages and commands.
void jed_addfindmethods(t_class *c);
void jed_showfindbar(t_jed *x);
bool jed_findnext(t_jed *x);
bool jed_findprev(t_jed *x);

// Commands (jed_commands.cpp).
void jed_addcommands(t_class *c);

}  // namespace rux
