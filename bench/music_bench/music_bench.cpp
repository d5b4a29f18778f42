// The music mode's speed on generated audio: fingerprint throughput per core for
// MP3 and FLAC, a fingerprint scan of 200 tracks of three minutes, and how soon
// a stop request ends that scan.
//
// Usage: norvalis_music_bench [TRACKS] [SECONDS]   (defaults 200 and 180)
// The tracks are generated once under $NORVALIS_BENCH_DIR (/var/tmp/norvalis-bench)
// and reused.
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/audio_test_support.h"
#include "engine/scan_engine.h"
#include "scanners/audio/audio_analysis.h"
#include "scanners/register_scan_modes.h"
#include "scanners/scanner_music.h"

namespace fs = std::filesystem;
using nrv::testing::TSignal;

namespace {

// `clock_gettime` fills seconds and nanoseconds, which are summed into seconds. With
// CLOCK_THREAD_CPUTIME_ID, only the calling thread's CPU time is counted.
double CpuSeconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// User plus system time of all the process's threads. A scan that works on several threads can
// therefore show more CPU seconds than wall seconds.
double ProcessCpu() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
}

// Seconds on the steady clock. Only differences between two calls mean anything.
double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A song of `seconds`: seeded random notes of a scale, two to four at a time,
// with a beat of noise bursts; stereo, 44.1 kHz.
TSignal Song(unsigned seed, double seconds) {
  constexpr int kRate = 44100;
  TSignal s{kRate, 2, {}};
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> len(0.25, 1.0);
  std::uniform_int_distribution<int> note(-24, 24), voices(2, 4);
  std::normal_distribution<float> noise(0.0f, 0.08f);
  // `total` counts frames. The samples are stored interleaved, two per frame, so `samples.size() /
  // 2` is the number of frames written so far.
  const auto total = static_cast<size_t>(seconds * kRate);
  s.samples.reserve(total * 2);
  // The beat period lies between 0.3 and 0.7 s and is drawn once per song.
  const double beat = 0.3 + 0.4 * std::uniform_real_distribution<double>(0, 1)(rng);
  while (s.samples.size() / 2 < total) {
    // Each chord lasts 0.25 to 1 s, that is `n` frames, with two to four voices.
    const auto n = static_cast<size_t>(len(rng) * kRate);
    const int v = voices(rng);
    // Oscillators by rotation: cheap and exact enough for test sound.
    double re[4], im[4], cr[4], ci[4];
    for (int k = 0; k < v; ++k) {
      // The frequency is 440 × 2^(note / 12). With notes from -24 to 24, that spans 110 Hz to 1760
      // Hz.
      const double f = 440.0 * std::pow(2.0, note(rng) / 12.0);
      re[k] = 1;
      im[k] = 0;
      // (cr, ci) is a rotation by 2πf / rate. Multiplying (re, im) by it once per frame advances
      // the phase by one sample's worth, and `im` then traces the sine.
      cr[k] = std::cos(2 * std::numbers::pi * f / kRate);
      ci[k] = std::sin(2 * std::numbers::pi * f / kRate);
    }
    for (size_t i = 0; i < n && s.samples.size() / 2 < total; ++i) {
      double x = 0;
      for (int k = 0; k < v; ++k) {
        const double r = re[k] * cr[k] - im[k] * ci[k];
        im[k] = re[k] * ci[k] + im[k] * cr[k];
        re[k] = r;
        x += im[k];
      }
      const double t = static_cast<double>(s.samples.size() / 2) / kRate;
      const bool hit = std::fmod(t, beat) < 0.05;
      // The gain rises linearly over a chord's first 400 frames and falls over its last 400; at i
      // = 100 it is 0.25. A new chord restarts at 0, so the jump between chords is faded out.
      const double edge = std::min({1.0, i / 400.0, (n - i) / 400.0});
      // The voices' sum is divided by their count and halved, so the tone stays within ±0.5. Noise
      // is added only in the first 0.05 s of each beat.
      const auto y = static_cast<float>(0.5 * edge * x / v + (hit ? noise(rng) : 0.0f));
      // Both channels get the same value.
      s.samples.push_back(y);
      s.samples.push_back(y);
    }
  }
  return s;
}

struct TCorpus {
  std::string dir;
  // Planted groups: names of files that must end in one group.
  std::vector<std::set<std::string>> groups;
};

// Tracks: every 10th is also present as a 128 kbit/s MP3 of the same song, every
// 20th also as an exact copy; the rest are FLAC files of distinct songs.
TCorpus MakeCorpus(int tracks, double seconds) {
  const char* base = std::getenv("NORVALIS_BENCH_DIR");
  TCorpus c;
  c.dir = std::string(base ? base : "/var/tmp/norvalis-bench") + "/music-" +
          std::to_string(tracks) + "x" + std::to_string(static_cast<int>(seconds));
  // The "done" marker is written only after every file has been made. When it exists, nothing is
  // encoded, and the loop only rebuilds the names and groups, which come out the same for the same
  // TRACKS and SECONDS.
  const bool have = fs::exists(c.dir + "/done");
  if (!have) fs::create_directories(c.dir);
  int files = 0;
  const double t0 = Now();
  // `files` counts files, not songs, and the loop ends once it reaches `tracks`, so the last song
  // may lack its MP3 or copy. With tracks = 3, song 0 alone gives its FLAC, its MP3 and its copy.
  for (int i = 0; files < tracks; ++i) {
    const std::string stem = c.dir + "/song" + std::to_string(i);
    // In the order they are made: the copy needs the FLAC file.
    std::vector<std::string> group{stem + ".flac"};
    ++files;
    if (i % 10 == 0 && files < tracks) {
      group.push_back(stem + ".mp3");
      ++files;
    }
    if (i % 20 == 0 && files < tracks) {
      group.push_back(stem + " copy.flac");
      ++files;
    }
    if (!have) {
      // The seed depends only on the song's index, so song `i` is the same wherever it is used.
      const TSignal song = Song(1000u + static_cast<unsigned>(i), seconds);
      for (const auto& name : group) {
        const bool mp3 = name.ends_with(".mp3"), copy = name.ends_with(" copy.flac");
        std::string error;
        if (copy) {
          fs::copy_file(stem + ".flac", name);
        } else {
          error =
              nrv::testing::EncodeAudio(name, song, mp3 ? "libmp3lame" : "flac", mp3 ? 128000 : 0);
        }
        // Any encoding failure ends the program with status 1, before the "done" marker is
        // written.
        if (!error.empty()) {
          std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
          std::exit(1);
        }
      }
    }
    // Only songs with two or more files are planted groups; the comparison below expects no other
    // groups.
    if (group.size() > 1) c.groups.emplace_back(group.begin(), group.end());
  }
  if (!have) {
    // The marker holds the number of files made.
    std::ofstream(c.dir + "/done") << files;
    std::printf("generated %d files in %.0f s\n", files, Now() - t0);
  }
  return c;
}

void Throughput(const std::string& tmp) {
  const double seconds = 60;
  const TSignal song = Song(7, seconds);
  const std::pair<const char*, const char*> formats[] = {{"mp3", "libmp3lame"}, {"flac", "flac"}};
  for (const auto& [ext, codec] : formats) {
    const std::string path = tmp + "/throughput." + ext;
    nrv::testing::EncodeAudio(path, song, codec, std::string(ext) == "mp3" ? 128000 : 0);
    double best = 1e9;
    // The best of three CPU times is kept, and the rate is audio seconds over CPU seconds: 60 s
    // analysed in 0.5 s is shown as 120x.
    for (int round = 0; round < 3; ++round) {
      const double c0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
      auto a = nrv::audio::AnalyzeAudio(path, true, {});
      const double cpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - c0;
      // A missing fingerprint is only reported; its time still counts.
      if (a.fingerprint.Empty()) std::printf("no fingerprint for %s\n", path.c_str());
      best = std::min(best, cpu);
    }
    std::printf("fingerprint %-4s: %.0f s of audio in %.3f s CPU = %.0fx real time per core\n", ext,
                seconds, best, seconds / best);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int tracks = argc > 1 ? std::atoi(argv[1]) : 200;
  const double seconds = argc > 2 ? std::atof(argv[2]) : 180;
  const std::string tmp = fs::temp_directory_path() / "norvalis-music-bench";
  fs::create_directories(tmp);
  Throughput(tmp);
  // The throughput files are removed before the corpus is made.
  fs::remove_all(tmp);

  const TCorpus corpus = MakeCorpus(tracks, seconds);
  nrv::TScanEngine engine;
  nrv::RegisterScanModes(engine);
  engine.SetScanMode(3);
  nrv::TScanConfig config;
  config.IncludePaths = {corpus.dir};
  config.IncludeMasks = nrv::kMusicIncludeMasks;
  config.CacheFileInfo = false;
  config.MusicScanSettings.FUseFingerprint = true;
  config.MusicScanSettings.FSimilarityThreshold = 80;
  // The same configuration is scanned twice; each round starts with InitializeScan.
  for (int round = 0; round < 2; ++round) {
    const double w0 = Now(), c0 = ProcessCpu();
    engine.InitializeScan(config);
    engine.StartScan();
    engine.WaitForScan();
    const double wall = Now() - w0, cpu = ProcessCpu() - c0;
    // The groups are gathered as a set of sets of full names, so neither the order of the groups
    // nor the order of the files matters. `==` then needs exactly the planted groups, with none
    // missing and none extra.
    std::set<std::set<std::string>> found;
    for (const auto& g : engine.GetGroups()) {
      std::set<std::string> names;
      for (const auto& f : g->Files()) names.insert(f->GetFullName());
      found.insert(names);
    }
    const std::set<std::set<std::string>> planted(corpus.groups.begin(), corpus.groups.end());
    const auto p = engine.GetProgress();
    // Skipped files are left out of the count, and the minutes of audio are files × seconds / 60:
    // 200 files of 180 s make 600 minutes.
    const int scanned = p.TotalFiles - p.SkippedFiles;
    std::printf(
        "scan of %d files of %.0f s (%.0f min of audio): %.2f s wall, %.2f s CPU, %zu groups "
        "(%s)\n",
        scanned, seconds, scanned * seconds / 60, wall, cpu, found.size(),
        found == planted ? "as planted" : "NOT as planted");
  }

  // A stop request during the decoding.
  double worst = 0;
  // The scan is stopped after 300, 1,000 and 2,500 ms. Each time measured runs from StopScan until
  // WaitForScan returns, and the longest of the three is reported.
  for (int delay_ms : {300, 1000, 2500}) {
    engine.InitializeScan(config);
    engine.StartScan();
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    const double t0 = Now();
    engine.StopScan();
    engine.WaitForScan();
    worst = std::max(worst, Now() - t0);
  }
  std::printf("stop during the scan: ended within %.3f s at most (3 stops)\n", worst);
  return 0;
}
