// The clue entry points in their least form: no clue window is ever current, so a clue only
// changes the highlight state; the last texts are kept for whoever asks.
#pragma once

#include <string>

extern "C" {
// Shows a title and a text (empty texts with highlight -1 clear the window). A negative
// highlight keeps the stored highlight state.
void jclue_show(const char *title, long highlight, const char *text);
// Shows the clue of an element of a class from the clue file.
void jclue_showelement(const char *element, const char *classname);
}

namespace rux {

struct ClueShown {
    std::string title;
    std::string text;
    long highlight = 0;  // as given
    long shows = 0;      // calls of jclue_show
};

struct ClueElement {
    std::string element;
    std::string classname;
    long shows = 0;      // calls of jclue_showelement
};

const ClueShown &jclue_lastshown();
const ClueElement &jclue_lastelement();
// The stored highlight state.
long jclue_highlightstate();

}  // namespace rux
