// The program's entry, kept in a unit of its own so that test programs,
// which have their own main, never pull it in.
#include "platform/mfc/app.h"

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
