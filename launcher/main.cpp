// The program the user starts; everything happens in launcher::launch.
#include "launcher/launch.h"

int main(int argc, char** argv) { return launcher::launch(argc, argv); }
