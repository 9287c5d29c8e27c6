#include "program/startup.hpp"

int main() {
    pelvor::runtime::startUp();
}
