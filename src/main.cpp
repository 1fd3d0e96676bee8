// Process entry: the composition root runs the program.
#include "app/app.h"

int main(int argc, char** argv) { return APP_Main(argc, argv); }
