/*
 * Hands the command line to runZorvane() and returns its exit code.
 */
#include "shell/application.h"

int main(int argc, char **argv)
{
    return zv::runZorvane(argc, argv);
}
