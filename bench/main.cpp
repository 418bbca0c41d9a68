// The benchmark runner. Benchmarks whose name holds "2GiB" move gigabytes of data and take their time, so a
// run without --benchmark_filter leaves them out; name them in a filter to run them.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    bool filtered = false;
    for (int i = 1; i < argc; ++i)
        filtered = filtered || std::strncmp(argv[i], "--benchmark_filter", 18) == 0;
    std::string skipLarge = "--benchmark_filter=-2GiB";
    if (!filtered)
        args.push_back(skipLarge.data());
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
