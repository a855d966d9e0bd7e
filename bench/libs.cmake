# Libraries of each benchmark beyond data: set(BENCH_LIBS_<name> lib ...)
set(BENCH_LIBS_print print)
set(BENCH_LIBS_valuation valuation shell)
set(BENCH_LIBS_store)
