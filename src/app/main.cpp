/*
 * Passes the process arguments on and returns the command's exit status.
 */
#include "app/cli.h"

int main(int argc, char** argv) { return stopline::runCommandLine(argc, argv); }
