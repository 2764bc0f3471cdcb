#include "app/startup.h"

int main(int argc, char** argv) { return pemberlox::runProgram(argc, argv); }
