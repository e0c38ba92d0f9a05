/*
 * Hands the command line to runApplication and returns its result as the exit code.
 */
#include "app/Application.h"

int main(int argc, char *argv[])
{
    return zw::runApplication(argc, argv);
}
