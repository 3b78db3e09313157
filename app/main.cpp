/*
 * Runs the application; its exit status becomes that of the process.
 */
#include "app/ParlavoxApplication.h"

int main(int argc, char* argv[]) {
    return ParlavoxApplication::create()->run(argc, argv);
}
