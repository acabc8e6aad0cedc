// Console output as Google Benchmark prints it, plus a closing table of
// "ours / baseline" per case: benchmarks registered as "<side>/<case>" are
// paired by case, so both sides of a comparison run in the same process.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace imbench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type == Run::RT_Iteration) mTimes[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
  }

  // Prints one row per case that ran on both sides.
  void printRatios(const std::vector<std::string>& cases, const std::string& ours,
                   const std::string& baseline, const char* unit) const {
    std::printf("\n%-28s %14s %14s %12s\n", "case", (ours + " (" + unit + ")").c_str(),
                (baseline + " (" + unit + ")").c_str(), "ratio");
    for (const std::string& c : cases) {
      auto a = mTimes.find(ours + "/" + c);
      auto b = mTimes.find(baseline + "/" + c);
      if (a == mTimes.end() || b == mTimes.end()) continue;
      std::printf("%-28s %14.1f %14.1f %12.3f\n", c.c_str(), a->second, b->second,
                  a->second / b->second);
    }
  }

 private:
  std::map<std::string, double> mTimes;
};

}  // namespace imbench
