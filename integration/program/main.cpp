// meadowmain: the game.
#include "integration/CommandLine.h"
#include "integration/ProgramEntry.h"

// What RunProgram returns becomes the process's exit status.
int main(int argc, char** argv)
{
    return integration::RunProgram(integration::JoinCommandLine(argc, argv));
}
