// A file found at start but read at its first use: the folder is kept until a look-up (or a
// later file, which must be read after it) settles the read. Main thread only, as the tables
// such a file fills.
#pragma once

namespace rux {

class DeferredRead {
public:
    void defer(short path) {
        path_ = path;
        pending_ = true;
    }
    void forget() { pending_ = false; }
    bool pending() const { return pending_; }
    // Runs read (path) once when a read waits.
    template <class Read>
    void settle(Read &&read) {
        if (!pending_) return;
        pending_ = false;
        read(path_);
    }

private:
    short path_ = 0;
    bool pending_ = false;
};

}  // namespace rux
