// The palette benchmarks run under an offscreen application with the music
// fonts registered (the cases are in the palettes_*_bench.cpp files).
#include "bench/windowbench.h"

int main(int argc, char** argv) { return qvbench::RunWindowBenchmarks(argc, argv); }
