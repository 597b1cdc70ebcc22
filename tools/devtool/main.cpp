// brindlecrest-dev: the developers' generators (the window's pictures and the
// knob outline tables), kept out of the user's tool.

#include "Commands.h"

int main (int argc, char* argv[])
{
    return cli::runCommandLine (argc, argv, "brindlecrest-dev",
                                "Brindlecrest's developer generators: they rewrite committed sources\n"
                                "(tools/artwork/check.sh checks that they reproduce them).");
}
