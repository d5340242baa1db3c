// The editor program.
#include "editor/shell/entry.h"

int main(int argc, char** argv) { return qv::RunEditor(argc, argv); }
