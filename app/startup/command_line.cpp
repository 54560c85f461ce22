/*
 * Turns the program's arguments into one file name and opens that file. At start, main_run joins
 * the arguments, strips the quotes and makes the name absolute before any hand-over.
 * open_command_line_file repeats the last two steps, which leave an absolute name as it is.
 */
#include "command_line.h"

#include <strings.h>
#include <unistd.h>

#include <climits>

#include "rux_path.h"
#include "rux_post.h"
#include "app/loading/loader.h"
#include "platform/plat_file.h"

namespace rux {

std::string application_name(const std::string &program) {
    size_t slash = program.rfind('/');
    std::string name = slash == std::string::npos ? program : program.substr(slash + 1);
    // The bound keeps four characters to compare: "Rux.EXE.old" gives "Rux", and a shorter name
    // skips the loop.
    for (size_t i = 0; i + 4 <= name.size(); ++i)
        if (strncasecmp(name.c_str() + i, ".exe", 4) == 0) return name.substr(0, i);
    return name;
}

std::string command_line_join(int count, char **args) {
    std::string line;
    for (int i = 0; i < count; ++i) {
        if (!args || !args[i]) continue;
        std::string arg(args[i]);
        if (!line.empty()) line += ' ';
        const bool quoted = !arg.empty() && (arg[0] == '"' || arg[0] == '\'');
        // A lone argument holding my song.txt gains quotes here, which command_line_file takes off
        // again.
        line += arg.find(' ') == std::string::npos || quoted ? arg : '"' + arg + '"';
    }
    return line;
}

std::string command_line_file(const std::string &line) {
    // The length test keeps a single quote character from counting as both ends of a pair.
    if (line.size() >= 2 && (line.front() == '"' || line.front() == '\'') && line.back() == line.front())
        return line.substr(1, line.size() - 2);
    return line;
}

std::string absolute_path(const std::string &name) {
    if (name.empty() || name[0] == '/') return name;
    char folder[PATH_MAX];
    if (!::getcwd(folder, sizeof(folder))) return name;
    return std::string(folder) + "/" + name;
}

void open_command_line_file(const std::string &line) {
    const std::string file = absolute_path(command_line_file(line));
    if (file.empty()) return;
    short path = 0;
    char name[MAX_FILENAME_CHARS] = "";
    // Length is tested first, so an overlong name never reaches path_frompathname.
    if (file.size() >= MAX_PATH_CHARS || path_frompathname(file.c_str(), &path, name) != 0 || !name[0]) {
        error("%s: %s", file.c_str(), plat::file_stat(file).folder ? "is a folder" : "no such file");
        return;
    }
    if (!loader_openfile(path, name)) error("%s: not a kind of file that can be opened", file.c_str());
}

}  // namespace rux
