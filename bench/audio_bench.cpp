// The tunes are decoded while they play, on the mixer's side: what that costs, and that the
// output keeps up with every core of the machine busy.
//
//   ./build/bench_audio_bench
//
//   BM_MixSecondOfStreamedTune/N   one second of music mixed from tune N (0 the menu tune,
//                                  1..4 the in-game tunes, 5 the jingle) in callbacks of 1024
//                                  frames, decoding included; core_share is the processor time
//                                  per second of music, the share of one core it keeps busy.
//   BM_MixSecondOfDecodedEffect    the same for an effect decoded whole, for comparison.
//   BM_OutputWithEveryCoreBusy     a device's schedule kept in real time (a callback of 1024
//                                  frames every 23.2 ms, each due before the buffer before it
//                                  has played out) for ten seconds of two tunes at once, while
//                                  a busy loop runs on every core; counts the late callbacks
//                                  (underruns) and the worst time from a callback's due start to
//                                  its end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "harness/harness.h"
#include "platform/mixer.h"
#include "platform/platform.h"
#include "startup/embedded.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const kTunes[] = {"snd\\Music1menu-loop.ogg",     "snd\\Music2ingame1-loop.ogg",
                              "snd\\Music2ingame2-loop.ogg",  "snd\\Music2ingame3-loop.ogg",
                              "snd\\Music2ingame4-loop.ogg",  "snd\\LevelComplete.ogg"};

TSound* Load(const std::string& name, int loop) {
    static bool registered = false;
    if (!registered) {
        registered = true;
        for (const EmbeddedFile& f : kEmbeddedFiles) IncbinAdd(f.name, f.data, f.size);
    }
    return LoadSound("Incbin::" + name, loop);
}

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void MixSeconds(std::vector<int16_t>& out, int seconds) {
    constexpr int kBlock = 1024;
    out.resize(kBlock * 2);
    for (int64_t done = 0, total = int64_t(seconds) * plat::kMixRate; done < total; done += kBlock)
        plat::MixAudio(out.data(), static_cast<int>(std::min<int64_t>(kBlock, total - done)));
}

void MixOneSecondPerIteration(benchmark::State& state, TSound* sound) {
    if (!sound) {
        state.SkipWithError("the sound did not load");
        return;
    }
    const Channel ch = PlaySound(sound);
    SetChannelVolume(ch, 0.25f);
    std::vector<int16_t> out;
    const double before = ThreadCpuSeconds();
    for (auto _ : state) {
        MixSeconds(out, 1);
        benchmark::DoNotOptimize(out.data());
    }
    const double spent = ThreadCpuSeconds() - before;
    StopChannel(ch);
    state.counters["core_share"] = state.iterations() ? spent / double(state.iterations()) : 0;
}

void BM_MixSecondOfStreamedTune(benchmark::State& state) {
    harness::Reset();
    TSound* tune = Load(kTunes[state.range(0)], 1);
    if (tune && !plat::SoundStreamed(tune)) state.SkipWithError("the tune is not streamed");
    else MixOneSecondPerIteration(state, tune);
}
BENCHMARK(BM_MixSecondOfStreamedTune)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

void BM_MixSecondOfDecodedEffect(benchmark::State& state) {
    harness::Reset();
    MixOneSecondPerIteration(state, Load("snd\\GameOverSND.ogg", 1));
}
BENCHMARK(BM_MixSecondOfDecodedEffect)->Unit(benchmark::kMillisecond);

void BM_OutputWithEveryCoreBusy(benchmark::State& state) {
    harness::Reset();
    TSound* a = Load(kTunes[1], 1);
    TSound* b = Load(kTunes[0], 1);
    if (!a || !b) {
        state.SkipWithError("the tunes did not load");
        return;
    }
    std::atomic<bool> stop{false};
    std::vector<std::thread> busy;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < cores; ++i)
        busy.emplace_back([&] {
            volatile uint64_t n = 0;
            while (!stop.load(std::memory_order_relaxed)) n = n + 1;
        });
    constexpr int kBlock = 1024;
    const auto period = std::chrono::nanoseconds(int64_t(kBlock) * 1000000000 / plat::kMixRate);
    int64_t late = 0, callbacks = 0;
    double worstMs = 0, totalMixMs = 0;
    std::vector<int16_t> out(kBlock * 2);
    for (auto _ : state) {
        const Channel ca = PlaySound(a), cb = PlaySound(b);
        SetChannelVolume(ca, 0.25f);
        SetChannelVolume(cb, 0.25f);
        const auto start = Clock::now();
        const int64_t count = 10 * plat::kMixRate / kBlock;  // ten seconds
        for (int64_t k = 0; k < count; ++k) {
            const auto due = start + k * period;  // buffer k starts playing; buffer k + 1 is asked for
            std::this_thread::sleep_until(due);
            const auto begin = Clock::now();
            plat::MixAudio(out.data(), kBlock);
            const auto end = Clock::now();
            benchmark::DoNotOptimize(out.data());
            if (end > due + period) ++late;
            worstMs = std::max(worstMs, std::chrono::duration<double, std::milli>(end - due).count());
            totalMixMs += std::chrono::duration<double, std::milli>(end - begin).count();
            ++callbacks;
        }
        StopChannel(ca);
        StopChannel(cb);
    }
    stop = true;
    for (std::thread& t : busy) t.join();
    state.counters["busy_threads"] = cores;
    state.counters["callbacks"] = double(callbacks);
    state.counters["underruns"] = double(late);
    state.counters["worst_ms"] = worstMs;
    state.counters["mix_ms"] = callbacks ? totalMixMs / double(callbacks) : 0;
    state.counters["period_ms"] = std::chrono::duration<double, std::milli>(period).count();
}
BENCHMARK(BM_OutputWithEveryCoreBusy)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
