// The program: runs the start-up sequence, opens the file named on the command line, and quits.
#include <cstdio>

#include "rux.h"
#include "app/main.h"

int main(int argc, char **argv) {
    main_startup();
    post("Rux Runtime %s", RUXRT_VERSION_TEXT);
    if (argc > 1) post("%s: loading patcher documents is not available yet", argv[1]);
    main_quitcleanup();
    return 0;
}
