// The page export benchmarks run under an offscreen application with the
// music fonts registered (cases are added by the export_*_bench.cpp files).
#include "bench/windowbench.h"

int main(int argc, char** argv) { return qvbench::RunWindowBenchmarks(argc, argv); }
