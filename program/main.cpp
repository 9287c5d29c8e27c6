#include "program/startup.hpp"
#include "solver/driver.hpp"

int main() {
    pelvor::program::startUp(pelvor::solver::fixedSystem());
}
