#include "cli/driver.h"

int main(int argc, char* argv[]) {
    return vozad::vozad_main(argc, argv);
}
