// The program: everything lives in the runtime library, whose entry runs the application.
#include "rux_main.h"

int main(int argc, char **argv) { return main_run(argc, argv); }
