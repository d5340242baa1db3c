// The element tools' benchmarks run under an offscreen application with the
// music fonts registered (cases are added by the tools_*_bench.cpp files).
#include "bench/windowbench.h"

int main(int argc, char** argv) { return qvbench::RunWindowBenchmarks(argc, argv); }
