/*
 * Enters the program by handing the whole run to startUp.
 */
#include "runtime/startup.hpp"

int main() {
    pelvor::runtime::startUp();
}
