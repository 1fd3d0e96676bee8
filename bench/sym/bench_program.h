// The generated program of 200,000 symbols of the symbol benchmarks, built once (again when asked).
#pragma once

void BENCH_SymbolProgramReady(bool rebuild);
