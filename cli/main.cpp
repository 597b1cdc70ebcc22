// brindlecrest: the amplifier on the command line.

#include "Commands.h"

int main (int argc, char* argv[])
{
    return cli::runCommandLine (argc, argv, "brindlecrest", nullptr);
}
