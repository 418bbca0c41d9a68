#include "app/clock.h"
#include "services/avatarpicture.h"
#include "services/avatars.h"
#include "settings/settings.h"
#include "support/avatarfixtures.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// The checks and decode a received picture goes through before anything is written.
void BM_DecodeReceivedAvatar(benchmark::State& state) {
    const QByteArray jpeg = AvatarFixtures::Jpeg(int(state.range(0)), int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(AvatarPicture::DecodeJpeg(jpeg));
    state.SetBytesProcessed(int64_t(state.iterations()) * jpeg.size());
}
BENCHMARK(BM_DecodeReceivedAvatar)->Arg(150)->Arg(1024)->Unit(benchmark::kMicrosecond);

// A hostile header claiming 60000 x 60000 pixels: refused from the header.
void BM_RefuseHugeHeader(benchmark::State& state) {
    const QByteArray jpeg = AvatarFixtures::JpegClaiming(60000, 60000);
    for (auto _ : state)
        benchmark::DoNotOptimize(AvatarPicture::DecodeJpeg(jpeg));
}
BENCHMARK(BM_RefuseHugeHeader)->Unit(benchmark::kMicrosecond);

// "COMD/INFO#" of a 150 x 150 picture from a peer: checked, decoded and stored atomically.
void BM_ReceiveAvatar(benchmark::State& state) {
    QTemporaryDir folder;
    ManualClock clock;
    Settings settings(clock);
    LocalIdentity local{"me", "PC", "me"};
    Avatars avatars(settings, local, folder.path(), {});
    const QByteArray jpeg = AvatarFixtures::Jpeg(150, 150);
    for (auto _ : state)
        benchmark::DoNotOptimize(avatars.Receive("ana", "PC7", jpeg));
}
BENCHMARK(BM_ReceiveAvatar)->Unit(benchmark::kMicrosecond);

} // namespace
