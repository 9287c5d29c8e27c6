/*
 * Settles the command line before start-up: help, version or a refused argument ends the process
 * there.
 */
#include "program/options.hpp"
#include "program/startup.hpp"
#include "solver/driver.hpp"

int main(int argc, char** argv) {
    pelvor::program::takeCommandLine(argc, argv, PELVOR_VERSION);
    pelvor::program::startUp(pelvor::solver::fixedSystem());
}
