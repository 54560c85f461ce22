// The program's command line: the application's name, the file named on it, and opening that
// file after start-up.
#pragma once

#include <string>

namespace rux {

// The application's name from the program's file name: the part after the last "/", up to
// the first ".exe" (in any case) when it has one.
std::string application_name(const std::string &program);
// The arguments as one line, as the toolkit hands them to the application: joined by blanks,
// an argument holding a blank in double quotes unless it starts with a quote already.
std::string command_line_join(int count, char **args);
// The file a command line names: the line without one pair of surrounding double or single
// quotes; blanks inside are kept.
std::string command_line_file(const std::string &line);
// The name made absolute against the working folder; an empty name stays empty.
std::string absolute_path(const std::string &name);
// Opens the file the command line names (loader_openfile). A file that cannot be found, or that
// is of no kind the program opens, is reported on the console with its full name; an empty
// line does nothing.
void open_command_line_file(const std::string &line);

}  // namespace rux
