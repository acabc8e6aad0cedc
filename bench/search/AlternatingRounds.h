// Times two sides of a comparison alternately, in rounds, within one process:
// each round runs a batch of calls of one side and then the same number of
// the other (the order swaps from round to round), so load on the machine
// falls on both sides alike. The figure to read is the median of the rounds'
// ratios; the lowest and highest ratio show the spread. Each batch opens
// with one untimed call of its side, so every timed call follows a call of
// the same side: otherwise the other side's batch (its SQLite page cache,
// its heap) would move this side's time with the order of the round.
//
// The results can be written in Google Benchmark's JSON layout, so the tools
// that read benchmark output see both sides as usual.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace imbench {

// One side: the call that is timed, and optional untimed steps around each
// batch of calls (for example holding a background job where it should be
// while the batch runs).
struct Side {
  std::function<void()> call;
  std::function<void()> before;
  std::function<void()> after;
};

struct AlternatingResult {
  std::string name;          // the case
  std::string baseline;      // name of the baseline side
  std::vector<double> ours;  // seconds per call, one entry per round
  std::vector<double> base;
  double medianRatio = 0;
  double lowRatio = 0;
  double highRatio = 0;
};

class AlternatingRounds {
 public:
  // rounds: how many rounds; roundSeconds: at least this long per side and
  // round (the batch size is chosen from a first call of each side).
  AlternatingRounds(int rounds, double roundSeconds)
      : mRounds(rounds), mRoundSeconds(roundSeconds) {}

  // Only cases whose name holds text run from now on (all when empty).
  void setOnly(const std::string& text) { mOnly = text; }

  // Times ours against base, one call of a side against one of the other.
  // The case's line is printed as soon as it is measured. False when the
  // case was left out (setOnly).
  bool run(const std::string& name, const std::string& baseline, const std::function<void()>& ours,
           const std::function<void()>& base) {
    return run(name, baseline, Side{ours, nullptr, nullptr}, Side{base, nullptr, nullptr});
  }

  bool run(const std::string& name, const std::string& baseline, const Side& ours,
           const Side& base) {
    if (!mOnly.empty() && name.find(mOnly) == std::string::npos) return false;
    AlternatingResult r;
    r.name = name;
    r.baseline = baseline;
    int batch = batchSize(ours, base);
    std::vector<double> ratios;
    for (int i = 0; i < mRounds; i++) {
      double a = 0, b = 0;
      if (i % 2 == 0) {
        a = timeBatch(ours, batch, true);
        b = timeBatch(base, batch, true);
      } else {
        b = timeBatch(base, batch, true);
        a = timeBatch(ours, batch, true);
      }
      r.ours.push_back(a);
      r.base.push_back(b);
      ratios.push_back(a / b);
    }
    std::sort(ratios.begin(), ratios.end());
    r.medianRatio = ratios[ratios.size() / 2];
    r.lowRatio = ratios.front();
    r.highRatio = ratios.back();
    mResults.push_back(r);
    printLine(r);
    return true;
  }

  // Writes the results in Google Benchmark's JSON layout, one entry per side
  // and case named "<side>/<case>", with the median time per call of the
  // rounds in microseconds, so the tools that read benchmark output pair the
  // sides as usual; the side "ours" also carries the median ratio of the
  // rounds and its spread. False when the file cannot be written.
  bool writeJson(const std::string& path) const {
    FILE* out = std::fopen(path.c_str(), "w");
    if (out == nullptr) return false;
    std::fprintf(out, "{\n  \"context\": {\"method\": \"alternating rounds\"},\n");
    std::fprintf(out, "  \"benchmarks\": [");
    const char* separator = "\n";
    for (const AlternatingResult& r : mResults) {
      const std::string sides[2] = {"ours", r.baseline};
      const std::vector<double>* times[2] = {&r.ours, &r.base};
      for (int s = 0; s < 2; s++) {
        std::string name = sides[s] + "/" + r.name;
        double us = median(*times[s]) * 1e6;
        std::fprintf(out,
                     "%s    {\"name\": \"%s\", \"run_name\": \"%s\", \"run_type\": "
                     "\"iteration\", \"iterations\": %zu, \"real_time\": %.6f, \"cpu_time\": "
                     "%.6f, \"time_unit\": \"us\"",
                     separator, name.c_str(), name.c_str(), times[s]->size(), us, us);
        if (s == 0) {
          std::fprintf(out, ", \"ratio_median\": %.6f, \"ratio_low\": %.6f, \"ratio_high\": %.6f",
                       r.medianRatio, r.lowRatio, r.highRatio);
        }
        std::fprintf(out, "}");
        separator = ",\n";
      }
    }
    std::fprintf(out, "\n  ]\n}\n");
    return std::fclose(out) == 0;
  }

  // Heading of the lines run() prints.
  static void printHeading() {
    std::printf("%-38s %12s %12s %8s %8s %8s\n", "case (median of alternating rounds)", "ours (us)",
                "base (us)", "ratio", "lowest", "highest");
  }

 private:
  static void printLine(const AlternatingResult& r) {
    std::printf("%-38s %12.1f %12.1f %8.3f %8.3f %8.3f\n", r.name.c_str(), median(r.ours) * 1e6,
                median(r.base) * 1e6, r.medianRatio, r.lowRatio, r.highRatio);
    std::fflush(stdout);
  }

  static double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  }

  // With `settle`, one untimed call goes first.
  static double timeBatch(const Side& side, int batch, bool settle = false) {
    if (side.before) side.before();
    if (settle) side.call();
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < batch; i++) side.call();
    std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    if (side.after) side.after();
    return spent.count() / batch;
  }

  int batchSize(const Side& ours, const Side& base) const {
    double slower = std::max(timeBatch(ours, 1), timeBatch(base, 1));
    int batch = slower > 0 ? static_cast<int>(mRoundSeconds / slower) : 1;
    return std::max(1, batch);
  }

  int mRounds;
  double mRoundSeconds;
  std::string mOnly;
  std::deque<AlternatingResult> mResults;
};

}  // namespace imbench
