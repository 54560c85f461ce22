// Whether anything below the documentation folder changed, told by the system's change
// notifications, so that a search need not look at every page to know the database is fresh.
#pragma once

#include <string>

namespace docdb {

class FolderWatch {
public:
    FolderWatch() = default;
    FolderWatch(const FolderWatch &) = delete;
    FolderWatch &operator=(const FolderWatch &) = delete;
    ~FolderWatch();
    // Watches every folder below `docs` from now on, forgetting what happened before; false when
    // the notifications cannot be had (then nothing counts as unchanged).
    bool start(const std::string &docs);
    // True while nothing below the folder started with changed since then.
    bool unchanged(const std::string &docs);

private:
    void stop();
    int fd_ = -1;
    bool changed_ = true;
    std::string docs_;
};

}  // namespace docdb
