// Times the line counter (exact, over the whole file), the default estimating count and a
// full read through the block text reader on one file. Output: one "name value" per line.
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "engine/UBlockTextReader.h"
#include "engine/UTxtFileLineCounter.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  // The steady clock never jumps when the system time is set, so the difference is a true elapsed
  // time, in fractional seconds.
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE [--read]\n", argv[0]);
    return 2;
  }
  std::string file = argv[1];
  struct stat st;
  // The size read here is the numerator of both megabytes-per-second figures; a path that cannot
  // be examined ends the run before anything is timed.
  if (::stat(file.c_str(), &st) != 0) {
    std::perror(file.c_str());
    return 1;
  }
  try {
    // Starts far above any real duration, so the first run always replaces it.
    double best = 1e30;
    int64_t count = 0;
    // Three full passes, each with a new counter, and the shortest time wins: a first pass slowed
    // by reading from disk does not set the figure.
    for (int run = 0; run < 3; ++run) {
      auto t0 = std::chrono::steady_clock::now();
      TTxtFileLineCounter counter(file);
      // Zero turns estimating off, which the exact figures below depend on.
      counter.EstimateLimit = 0;
      count = counter.CountLines().Count;
      best = std::min(best, Seconds(t0));
    }
    // Megabytes here are millions of bytes: 500,000,000 bytes in 0.25 s prints 2000.
    std::printf("exact_count %lld\nexact_seconds %.4f\nexact_mb_per_s %.0f\n", static_cast<long long>(count), best,
                st.st_size / best / 1e6);

    // By now the passes above have read the file, so this time is normally that of a cached file.
    auto t0 = std::chrono::steady_clock::now();
    TCountLineResult estimate = CountFileLines(file);
    std::printf("default_count %lld\ndefault_estimated %d\ndefault_seconds %.4f\n",
                static_cast<long long>(estimate.Count), estimate.Estimated ? 1 : 0, Seconds(t0));

    if (argc > 2 && std::string(argv[2]) == "--read") {
      t0 = std::chrono::steady_clock::now();
      TBlockTextReader reader(1024 * 1024, 1024 * 1024);
      reader.SetFileName(file);
      reader.SetEncoding("Auto Detect");
      size_t bytes = 0;
      while (reader.HasMoreLines()) {
        reader.NextLine();
        // Adding the line end to the text makes the total cover terminators too; the rate below
        // still uses the size on disk.
        bytes += reader.CurrentLine().size() + reader.CurrentLineEnd().size();
      }
      double s = Seconds(t0);
      struct rusage ru;
      // The peak is that of the whole process, counting passes included. Linux gives it in KiB,
      // hence the division by 1024.
      getrusage(RUSAGE_SELF, &ru);
      std::printf("read_lines %lld\nread_bytes %zu\nread_seconds %.4f\nread_mb_per_s %.0f\npeak_rss_mb %.1f\n",
                  static_cast<long long>(reader.LineNumber()), bytes, s, st.st_size / s / 1e6, ru.ru_maxrss / 1024.0);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
