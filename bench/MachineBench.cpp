#include "engine/machines/GndNone.h"

#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
