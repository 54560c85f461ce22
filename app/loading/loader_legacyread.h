// One evaluation of the older patcher text, from a file or pasted into a patcher. Its messages
// make the patchers: the document is the first patcher made that nothing holds, once its "pop"
// has ended it. Every other patcher made that nothing holds is freed, and so is a document the
// text did not finish (no closing "pop"), nested too deeply or gave a count larger than it can
// hold, with the error told, and one stopped by a quit. The loader's
// symbols ("#P", "#B", "#PO", "#BP", "patcher") are as they were before, and a comment that
// "comlet" left waiting is dropped.
#pragma once

namespace rux {

class LegacyRead {
public:
    // `capacity`: the atoms of the text, which bound the counts it may give (-1: not known).
    explicit LegacyRead(long capacity = -1);
    ~LegacyRead();
    LegacyRead(const LegacyRead &) = delete;
    LegacyRead &operator=(const LegacyRead &) = delete;

    // The document, or null. `name` is the file (null for pasted text, which tells only a
    // nesting too deep); `wanted` when the text was to make a document (a settings file, a table
    // and pasted text make none; pasted text leaves no patcher open); `tell_missing` when a text
    // that made no patcher at all is to be told.
    void *finish(const char *name, bool wanted, bool tell_missing);

private:
    void *patcher_;
    void *box_;
    void *prepared_;
    void *bpatchers_;
    void *named_;
    bool done_ = false;
};

}  // namespace rux
