/*
 * Hands the whole run to RunMain and returns its status.
 */
#include "front/dispatch.h"

int main(int argc, char** argv) { return front::RunMain(argc, argv); }
