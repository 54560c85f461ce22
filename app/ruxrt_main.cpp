// The program: runs the start-up sequence, then opens the file named on the command line.
#include <cstdio>

#include "rux.h"
#include "app/main.h"

int main(int argc, char **argv) {
    main_startup();
    post("Rux Runtime %s", RUXRT_VERSION_TEXT);
    if (argc > 1) post("%s: loading patcher documents is not available yet", argv[1]);
    return 0;
}
