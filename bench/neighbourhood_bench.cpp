#include "services/netbrowseprocess.h"
#include "services/netpublication.h"

#include <benchmark/benchmark.h>

namespace {

// The largest pass the helper may hand back: 4096 entries, a computer and three shares at a time, each
// computer's name also a chat user's among `users` computer names (the user list's limit is 5000).
QByteArray LargestPass() {
    QByteArray out = "1WORKGROUP\n";
    for (int i = 0; out.count('\n') < 4096; ++i) {
        out += "2\\\\PC-" + QByteArray::number(i) + '\n';
        for (const char* share : {"docs", "music", "Photos 2024"})
            out += "3\\\\PC-" + QByteArray::number(i) + '\\' + share + '\n';
    }
    return out;
}

QStringList UserComputers(int users) {
    QStringList computers;
    for (int i = 0; i < users; ++i)
        computers << QStringLiteral("pc-%1").arg(i * 3);
    return computers;
}

// Reading the helper's output and building the tree, marks included: what the window's thread does when a
// pass ends.
void BM_PublishLargestPass(benchmark::State& state) {
    const QByteArray output = LargestPass();
    const QStringList computers = UserComputers(int(state.range(0)));
    int marked = 0;
    for (auto _ : state) {
        const QStringList list = NetBrowseProcess::ParseOutput(output);
        const NetPublication published = NetPublication::Publish(list, NetPublication::AnyOf(computers));
        marked = 0;
        for (const NetTreeNode& computer : published.roots.front().children)
            marked += computer.data.imageIndex == TBasicNetTreeData::ChatComputerImage;
        benchmark::DoNotOptimize(marked);
    }
    state.counters["computers"] = double(NetBrowseProcess::ParseOutput(output).count() / 4);
    state.counters["marked"] = marked;
}
BENCHMARK(BM_PublishLargestPass)->Arg(0)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace
