// Decoding ahead of the loads: start-up registers every picture and sound and then loads
// them one by one, so the decoding (most of start-up's time) runs on worker threads while
// the loads wait only for the file they need.  The long sounds are only checked here: they
// are decoded while they play.
//
// A sound's job has two steps.  The check (what a sound load needs: the file opens as a
// sound the mixer takes, and whether it is a long one that stays compressed) runs at once,
// after the pictures.  An effect's decoding is then held back until the first picture is
// shown: nothing on the way to the menu plays one, so decoding them before would only make
// the player wait.  Once the menu is up the workers decode them; an effect needed before
// that is decoded where it is needed.
//
// Nothing a caller can see changes: each load still happens in its own order and yields
// exactly what decoding (or checking) it there would have yielded (the same decoder on the
// same bytes), a file that does not load still fails at its own load, and nothing is printed.
//
// The state is never destroyed and the workers are detached, so that a program ending while
// a worker still decodes (a load failed early) never finds its state gone; the application
// shell calls FinishPrefetch before it shuts SDL down.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/internal.h"

namespace {

enum class JobState { Held, Pending, Running, Done, Taken };

struct Job {
    const unsigned char* data = nullptr;
    size_t length = 0;
    bool sound = false;
    double cost = 0.0;  // rough decoding time, for longest-first scheduling
    JobState state = JobState::Pending;
    bool checked = false;  // a sound: its check has run (ok and decoded.streamFrames say what it found)
    bool ok = false;
    plat::Picture picture;
    std::optional<std::string> pngError;  // what libpng said of a picture it refused, reported at the load
    plat::OggSound decoded;
};

struct Prefetcher {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::unique_ptr<Job>> jobs;  // longest first; never shrinks
    int workers = 0;                         // running worker threads
    bool cancelled = false;
    // The first picture is shown: effects are decoded once checked.  Written under the lock;
    // read without it only by Flip's check, once a frame.
    std::atomic<bool> soundsReleased{false};
};

Prefetcher& State() {
    static Prefetcher* state = new Prefetcher;  // deliberately never destroyed (see above)
    return *state;
}

bool EndsWith(const std::string& name, const char* ending) {
    const size_t n = std::char_traits<char>::length(ending);
    if (name.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = name[name.size() - n + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != ending[i]) return false;
    }
    return true;
}

// Decoding time grows with the picture's pixel count (read from its header) and with the
// size of a compressed sound (the long ones, only checked, come first among the sounds
// all the same; they cost little); only the order matters.
double EstimateCost(const unsigned char* data, size_t length, bool sound) {
    if (sound) return 125e-9 * static_cast<double>(length);
    if (length >= 24) {
        const auto be32 = [&](size_t at) {
            return (uint32_t(data[at]) << 24) | (uint32_t(data[at + 1]) << 16) | (uint32_t(data[at + 2]) << 8) |
                   uint32_t(data[at + 3]);
        };
        const double pixels = static_cast<double>(be32(16)) * static_cast<double>(be32(20));
        if (pixels > 0 && pixels < 1e9) return 25e-9 * pixels;
    }
    return 45e-9 * static_cast<double>(length);
}

// Runs the job's next step (outside the lock): a picture's decoding, a sound's check, or an
// effect's decoding.
void Step(Job& job) {
    if (!job.sound) job.ok = plat::DecodePng(job.data, job.length, job.picture, &job.pngError);
    else if (!job.checked) job.ok = plat::CheckOgg(job.data, job.length, job.decoded.streamFrames);
    else job.ok = plat::LoadOgg(job.data, job.length, job.decoded);
}

// After a step (under the lock): done, or, for a sound just checked that is an effect, its
// decoding to come, now or once the first picture is shown.
void StepDone(Prefetcher& p, Job& job) {
    if (job.sound && !job.checked) {
        job.checked = true;
        if (job.ok && job.decoded.streamFrames == 0) {
            job.state = p.soundsReleased ? JobState::Pending : JobState::Held;
            return;
        }
    }
    job.state = JobState::Done;
}

// Runs the job's next step here, on the caller's thread; called under the lock (held by hold)
// on a Pending or Held job.
void StepHere(Prefetcher& p, Job& job, std::unique_lock<std::mutex>& hold) {
    job.state = JobState::Running;
    hold.unlock();
    Step(job);
    hold.lock();
    StepDone(p, job);
    p.changed.notify_all();
}

void Work() {
    Prefetcher& p = State();
    std::unique_lock<std::mutex> hold(p.lock);
    for (;;) {
        Job* job = nullptr;
        if (!p.cancelled)
            for (auto& j : p.jobs)
                if (j->state == JobState::Pending) {
                    job = j.get();
                    break;
                }
        if (!job) break;
        StepHere(p, *job, hold);
    }
    --p.workers;
    p.changed.notify_all();
}

// The job that decodes this blob as this kind and has not been handed out, or nullptr.
Job* FindJob(Prefetcher& p, const unsigned char* data, size_t length, bool sound) {
    for (auto& j : p.jobs)
        if (j->data == data && j->length == length && j->sound == sound && j->state != JobState::Taken)
            return j.get();
    return nullptr;
}

// Until reached(job) holds: waits while a worker runs the job's step, and runs each step no
// worker has begun here.  Called under the lock (held by hold).
template <class Reached>
void StepUntil(Prefetcher& p, Job& job, std::unique_lock<std::mutex>& hold, Reached reached) {
    while (!reached(job)) {
        if (job.state == JobState::Running) p.changed.wait(hold);
        else StepHere(p, job, hold);
    }
}

// Waits for the job to be done (running here each step no worker has begun) and hands it out.
Job* Claim(const unsigned char* data, size_t length, bool sound) {
    Prefetcher& p = State();
    std::unique_lock<std::mutex> hold(p.lock);
    Job* job = FindJob(p, data, length, sound);
    if (!job) return nullptr;
    StepUntil(p, *job, hold, [](const Job& j) { return j.state == JobState::Done; });
    job->state = JobState::Taken;
    return job;
}

// Starts workers for the pending jobs, up to the limit.
void StartWorkers(Prefetcher& p) {
    const size_t cores = static_cast<size_t>(plat::DecodeWorkerLimit());
    std::lock_guard<std::mutex> hold(p.lock);
    if (p.cancelled) return;
    size_t pending = 0;
    for (auto& j : p.jobs)
        if (j->state == JobState::Pending) ++pending;
    while (p.workers < static_cast<int>(std::min(cores, pending))) {
        try {
            std::thread(Work).detach();
        } catch (const std::system_error&) {
            break;  // no threads to be had: the loads decode for themselves
        }
        ++p.workers;
    }
}

}  // namespace

void PrefetchEmbeddedFiles() {
    Prefetcher& p = State();
    std::vector<plat::EmbeddedBlob> blobs = plat::ListEmbedded();
    // SDL picks its conversion routines and builds its resampling table on first use; do
    // that here, once, before any worker converts.
    if (std::any_of(blobs.begin(), blobs.end(), [](const plat::EmbeddedBlob& b) { return EndsWith(b.name, ".ogg"); })) {
        SDL_AudioCVT cvt;
        SDL_BuildAudioCVT(&cvt, AUDIO_S16LSB, 1, 48000, AUDIO_S16SYS, 2, 44100);
    }
    {
        std::lock_guard<std::mutex> hold(p.lock);
        if (p.cancelled) return;
        std::vector<std::unique_ptr<Job>> added;
        for (const plat::EmbeddedBlob& b : blobs) {
            const bool sound = EndsWith(b.name, ".ogg");
            if (!sound && !EndsWith(b.name, ".png")) continue;
            if (!b.data || FindJob(p, b.data, b.length, sound)) continue;
            auto job = std::make_unique<Job>();
            job->data = b.data;
            job->length = b.length;
            job->sound = sound;
            job->cost = EstimateCost(b.data, b.length, sound);
            added.push_back(std::move(job));
        }
        if (added.empty()) return;
        // Pending jobs are taken front to back: the pictures, which are loaded before any
        // sound, then the sounds; longest first within each group.
        const auto group = [](const Job& j) { return j.sound ? 1 : 0; };
        std::stable_sort(added.begin(), added.end(), [&](const auto& a, const auto& b) {
            if (group(*a) != group(*b)) return group(*a) < group(*b);
            return a->cost > b->cost;
        });
        for (auto& j : added) p.jobs.push_back(std::move(j));
    }
    StartWorkers(p);
}

// Half the cores the process may use (its affinity mask, not the machine's count), at least
// one; the thread that loads decodes too whenever it finds its file not yet begun.  The
// decoding is bound by memory (inflating, first touches of fresh pages), and more workers
// only made each job slower, the level picture's (the first load waits for it) most of all;
// in the window the main thread makes the window and its OpenGL context meanwhile.  The
// start-up figures in bench/README.md give the measurements behind the half.
int plat::DecodeWorkerLimit() { return std::max(1, UsableCores() / 2); }

bool plat::TakePrefetchedPicture(const unsigned char* data, size_t length, bool& ok, Picture& out) {
    Job* job = Claim(data, length, false);
    if (!job) return false;
    ok = job->ok;
    // Reported where decoding at the load would have reported it.
    if (job->pngError) ReportPngError(*job->pngError);
    out = std::move(job->picture);
    job->picture = plat::Picture{};
    return true;
}

bool plat::TakePrefetchedSound(const unsigned char* data, size_t length, bool& ok, OggSound& out) {
    Job* job = Claim(data, length, true);
    if (!job) return false;
    ok = job->ok;
    out = std::move(job->decoded);
    job->decoded = plat::OggSound{};
    return true;
}

bool plat::TakeSoundCheck(const unsigned char* data, size_t length, bool& ok, int64_t& streamFrames) {
    Prefetcher& p = State();
    std::unique_lock<std::mutex> hold(p.lock);
    Job* job = FindJob(p, data, length, true);
    if (!job) return false;
    StepUntil(p, *job, hold, [](const Job& j) { return j.checked; });
    ok = job->ok;
    streamFrames = job->decoded.streamFrames;
    // A file that failed its check, or a tune, has nothing left for anyone to take.
    if (job->state == JobState::Done) job->state = JobState::Taken;
    return true;
}

void plat::ResetPrefetch() {
    Prefetcher& p = State();
    std::lock_guard<std::mutex> hold(p.lock);
    p.cancelled = false;
    p.soundsReleased = false;
}

void plat::StartHeldDecoding() {
    Prefetcher& p = State();
    if (p.soundsReleased.load(std::memory_order_relaxed)) return;  // every frame after the first
    {
        std::lock_guard<std::mutex> hold(p.lock);
        if (p.soundsReleased) return;
        p.soundsReleased = true;
        for (auto& j : p.jobs)
            if (j->state == JobState::Held) j->state = JobState::Pending;
    }
    StartWorkers(p);
}

int plat::HeldSoundDecodes() {
    Prefetcher& p = State();
    std::lock_guard<std::mutex> hold(p.lock);
    return static_cast<int>(std::count_if(p.jobs.begin(), p.jobs.end(), [](const auto& j) { return j->state == JobState::Held; }));
}

void plat::FinishPrefetch() {
    Prefetcher& p = State();
    std::unique_lock<std::mutex> hold(p.lock);
    p.cancelled = true;
    p.changed.wait(hold, [&] { return p.workers == 0; });
    // What was decoded and never loaded is not needed any more.
    for (auto& j : p.jobs)
        if (j->state == JobState::Done) {
            j->state = JobState::Taken;
            j->picture = plat::Picture{};
            j->decoded = plat::OggSound{};
        }
}
