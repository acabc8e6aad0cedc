// Timing of "ours against a baseline" that holds on a loaded machine: both
// sides of a row run in the same process, alternately, in rounds (ours then
// the baseline in even rounds, the other way round in odd ones), and the row
// reports the median over the rounds of the ratio ours / baseline, with the
// quartiles of those ratios as its spread. A load that comes and goes hits
// both sides of a round alike, so it moves the ratio far less than the
// times. The rows of one run() take their rounds in turn (round k of every
// row, then round k + 1), so each row samples the machine over the whole
// run rather than over a few seconds of it.
//
// Each side is one operation (called repeatedly; the number of calls per
// round is chosen from a first timed call, and a first round is run and not
// kept). Each side's batch in a round opens with one untimed call of that
// side, so every timed call follows a call of the same operation: what the
// other side left behind (its heap, its caches) would otherwise move this
// side's time with the order of the round (GLU on a 5000-vertex ring took
// 42 ms after our call and 135 ms after its own, so that row's rounds alternated
// between two ratios three times apart). Rows of calls shorter than kWarmUpNs
// also open every round with an untimed warm-up of both sides in turn: what
// the rows before left behind lasts longer than one call (after decode:large,
// the next 40 calls of decode:sample's first side ran 3.5x to 1.1x their
// steady time, whichever side that was, so that row's rounds alternated
// between 1.37 and 0.92 on a steady 1.16), and the warm-up spends it on both
// sides alike before either is timed. The JSON gives the median ratio of the
// rounds each side opened, so that what is left of the order shows. A side
// reports a failure by returning false with a message; after the rounds the
// row's check compares what both sides produced and returns "" or what
// differs. A failed side or check marks the row as errored: the program
// prints it, writes it with "error_occurred" and exits with status 1, so the
// table cannot drop it.
//
// Output: a console table and, with --benchmark_out=FILE, JSON in the shape
// Google Benchmark writes ({"benchmarks": [{"name": "<side>/<case>",
// "real_time": ..., "time_unit": "ns", ...}]}) plus, on the "ours" entry,
// ratio_median, ratio_p25, ratio_p75, ratio_ours_first, ratio_base_first
// (medians of the rounds that side opened), rounds and clock, and any
// counters; the console notes a row whose two orders differ by more than
// kOrderWarning.
// Options: --benchmark_min_time=S (seconds per side, default 0.6),
// --benchmark_filter=TEXT (rows whose case contains TEXT), --rounds=N
// (default 21); --benchmark_out_format is accepted and ignored.
#pragma once

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace imbench {

// Wall time, or CPU time of the calling thread (what a frame costs the
// render thread, without the rasteriser's worker threads).
enum class Clock { kWall, kThreadCpu };

inline double nowNs(Clock clock) {
  timespec t;
  clock_gettime(clock == Clock::kWall ? CLOCK_MONOTONIC : CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e9 + t.tv_nsec;
}

// One operation of a side; false (with *error set) when it failed.
typedef std::function<bool(std::string* error)> Operation;
// Compares what both sides produced; "" when they agree.
typedef std::function<std::string()> Check;

const int kDefaultRounds = 21;
// Untimed time of each side at the start of a round, for rows whose calls
// are shorter: the disturbance left by the row before lasted about 4 ms.
const double kWarmUpNs = 10e6;
// Rounds opened by ours and by the baseline whose median ratios differ by
// more than this fraction are reported as order-dependent, on the console
// when each order had at least kOrderRounds rounds (fewer are mostly noise;
// bench_table.py judges the rounds of several processes pooled).
const double kOrderWarning = 0.1;
const int kOrderRounds = 5;

struct Row {
  std::string name;      // the case
  std::string baseline;  // side name of the baseline, "" for none
  Operation ours;
  Operation base;  // unset when there is no baseline
  Check check;     // unset: nothing to compare
  Clock clock = Clock::kWall;
  std::map<std::string, double> counters;  // copied into the JSON entries
  std::string note;                        // shown after the row
  // Rounds at the default of kDefaultRounds a row, scaled with --rounds
  // (several processes sharing a row's rounds each take a part); 0: the
  // program's --rounds.
  int rounds = 0;
  // Untimed steps around each batch of ours (holding a background job where
  // it must be while the batch runs, say); unset: none.
  std::function<void()> oursBefore, oursAfter;
  // An untimed step before every call of ours (a floor switch before the
  // first frame that follows it, say); unset: none.
  Operation oursPrepare;
  // At least this long per side and round, whatever --benchmark_min_time
  // gives: a side of a few milliseconds a call needs several calls a round
  // for its ratio to settle.
  double minRoundSeconds = 0;
};

class AlternatingRounds {
 public:
  AlternatingRounds(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
      std::string a = argv[i];
      if (take(a, "--benchmark_out=", &mOut)) continue;
      std::string value;
      if (take(a, "--benchmark_min_time=", &value)) {
        mMinTime = std::atof(value.c_str());
      } else if (take(a, "--benchmark_filter=", &value)) {
        mFilter = value;
      } else if (take(a, "--rounds=", &value)) {
        mRounds = std::max(3, std::atoi(value.c_str()));
      } else if (!take(a, "--benchmark_out_format=", &value)) {
        std::fprintf(stderr, "unknown option %s\n", a.c_str());
        mBadOption = true;
      }
    }
    if (!(mMinTime > 0)) mMinTime = 0.6;
  }

  bool badOption() const { return mBadOption; }
  bool wanted(const std::string& name) const {
    return mFilter.empty() || name.find(mFilter) != std::string::npos;
  }

  // Adds a row; rows run in the order added. A row's counters may be filled
  // by its operations (the map is read after the rounds).
  Row& add(const Row& row) {
    mRows.push_back(row);
    return mRows.back();
  }

  // A row timed elsewhere (stages of one sequence, say): listed as it is.
  void addMeasured(const std::string& name, double ns, int rounds, const std::string& note,
                   const std::map<std::string, double>& counters = {}) {
    Row row;
    row.name = name;
    row.note = note;
    row.counters = counters;
    row.rounds = rounds;
    mMeasured.push_back(row);
    Result r;
    r.row = &mMeasured.back();
    r.oursNs = ns;
    r.rounds = rounds;
    finish(r, "");
  }

  // A row that could not be measured: listed and written as errored.
  void addError(const std::string& name, const std::string& error) {
    Row row;
    row.name = name;
    mMeasured.push_back(row);
    Result r;
    r.row = &mMeasured.back();
    finish(r, error);
  }

  // Runs every wanted row added since the last run and writes the JSON of
  // every row so far; 0 when none errored, else 1. The rows' rounds are
  // interleaved: round k of every row runs before round k + 1 of any, so
  // each row's rounds spread over the whole run and a spell in which the
  // machine favours one side (a busy neighbour on the core, which slows
  // our compute-bound loops more than a baseline waiting on memory) moves
  // every row a little instead of a few rows a lot.
  int run() {
    printHeader();
    std::deque<Pending> pending;
    for (; mNextRow < mRows.size(); ++mNextRow) {
      if (wanted(mRows[mNextRow].name)) pending.push_back(start(mRows[mNextRow]));
    }
    int most = 0;
    for (const Pending& p : pending) most = std::max(most, p.rounds);
    // Round -1 is not kept: a side whose heap is still growing (GLU's first
    // rounds ran 15% slower than the rest) would otherwise pull the low
    // quartile with it.
    for (int round = -1; round < most; ++round) {
      for (Pending& p : pending) {
        if (p.done || round >= p.rounds) continue;
        runRound(p, round);
        if (!p.done && round + 1 == p.rounds) conclude(p);
      }
    }
    for (Pending& p : pending) finish(p.result, p.error);
    writeJson();
    int errors = 0;
    for (const Result& r : mResults) {
      if (!r.error.empty()) {
        std::fprintf(stderr, "ERROR %s: %s\n", r.row->name.c_str(), r.error.c_str());
        ++errors;
      }
    }
    return errors > 0 ? 1 : 0;
  }

 private:
  struct Result {
    const Row* row;
    std::string error;
    double oursNs = 0, baseNs = 0;
    double ratio = 0, p25 = 0, p75 = 0;
    std::vector<double> ratios;           // of every kept round
    double oursFirst = 0, baseFirst = 0;  // median ratio of the rounds each side opened
    int orderRounds = 0;                  // rounds of the order that opened fewer
    int rounds = 0;
  };

  void printHeader() {
    if (mHeaderPrinted) return;
    mHeaderPrinted = true;
    std::printf("%-30s %14s %14s %10s %17s %7s\n", "case", "ours", "baseline", "ratio",
                "spread (p25-p75)", "rounds");
  }

  static bool take(const std::string& arg, const char* prefix, std::string* value) {
    size_t n = std::strlen(prefix);
    if (arg.compare(0, n, prefix) != 0) return false;
    *value = arg.substr(n);
    return true;
  }

  static double quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    double at = q * (v.size() - 1);
    size_t i = static_cast<size_t>(at);
    if (i + 1 >= v.size()) return v.back();
    return v[i] + (v[i + 1] - v[i]) * (at - i);
  }

  static std::string fmt(double ns) {
    char b[32];
    if (ns >= 1e9) {
      std::snprintf(b, sizeof b, "%.3g s", ns / 1e9);
    } else if (ns >= 1e6) {
      std::snprintf(b, sizeof b, "%.3g ms", ns / 1e6);
    } else if (ns >= 1e3) {
      std::snprintf(b, sizeof b, "%.3g us", ns / 1e3);
    } else {
      std::snprintf(b, sizeof b, "%.3g ns", ns);
    }
    return b;
  }

  // Time per call of `calls` calls, or a negative value with *error set.
  // With `settle`, one untimed call goes first.
  static double timeCalls(const Operation& op, int calls, Clock clock, std::string* error,
                          bool settle = false, const Operation& prepare = Operation()) {
    if (settle && !((!prepare || prepare(error)) && op(error))) {
      if (error->empty()) *error = "operation failed";
      return -1;
    }
    double total = 0;
    double start = nowNs(clock);
    for (int i = 0; i < calls; ++i) {
      if (prepare) {
        if (!prepare(error)) {
          if (error->empty()) *error = "preparation failed";
          return -1;
        }
        start = nowNs(clock);
      }
      if (!op(error)) {
        if (error->empty()) *error = "operation failed";
        return -1;
      }
      if (prepare) total += nowNs(clock) - start;
    }
    if (!prepare) total = nowNs(clock) - start;
    return total / calls;
  }

  // timeCalls of ours, inside the row's untimed steps.
  static double timeOurs(const Row& row, int calls, std::string* error, bool settle) {
    if (row.oursBefore) row.oursBefore();
    double t = timeCalls(row.ours, calls, row.clock, error, settle, row.oursPrepare);
    if (row.oursAfter) row.oursAfter();
    return t;
  }

  // A row between its rounds.
  struct Pending {
    Result result;
    Row* row = nullptr;
    bool paired = false;
    int rounds = 0;
    int calls = 0, baseCalls = 0;
    std::vector<double> ours, base, ratios;
    bool warmUp = false;                       // calls short enough to need the round's warm-up
    std::vector<double> oursFirst, baseFirst;  // ratios by the side that opened
    bool done = false;                         // errored, or concluded
    std::string error;
  };

  // A first call of each side: warms caches, finds failures early and sizes
  // the rounds so that each side spends mMinTime in total.
  Pending start(Row& row) {
    Pending p;
    p.row = &row;
    p.result.row = &row;
    p.paired = static_cast<bool>(row.base);
    double first = timeOurs(row, 1, &p.error, false);
    double firstBase = p.paired && first >= 0 ? timeCalls(row.base, 1, row.clock, &p.error) : 0;
    if (first < 0 || firstBase < 0) {
      p.error = "failed: " + p.error;
      p.done = true;
      return p;
    }
    p.rounds = row.rounds > 0
                   ? std::max(3, (row.rounds * mRounds + kDefaultRounds / 2) / kDefaultRounds)
                   : mRounds;
    double perRound = std::max(mMinTime * 1e9 / p.rounds, row.minRoundSeconds * 1e9);
    p.calls = std::max(1, static_cast<int>(perRound / std::max(first, 1.0)));
    p.baseCalls = p.paired ? std::max(1, static_cast<int>(perRound / std::max(firstBase, 1.0))) : 0;
    p.warmUp = p.paired && std::min(first, firstBase) < kWarmUpNs;
    return p;
  }

  // Untimed calls of both sides, one at a time, the side that has run less
  // going next (the round's first side on a tie), until each has run
  // kWarmUpNs; false with *error set when a side failed.
  static bool warmUp(const Row& row, bool oursFirst, std::string* error) {
    double spent[2] = {0, 0};  // ours, baseline
    while (spent[0] < kWarmUpNs || spent[1] < kWarmUpNs) {
      bool ours = spent[0] == spent[1] ? oursFirst : spent[0] < spent[1];
      double t = ours ? timeOurs(row, 1, error, false) : timeCalls(row.base, 1, row.clock, error);
      if (t < 0) return false;
      spent[ours ? 0 : 1] += std::max(t, 1.0);
    }
    return true;
  }

  // Both sides' batches of one round, in the order the round gives, after
  // the round's warm-up.
  void runRound(Pending& p, int round) {
    const Row& row = *p.row;
    double a = 0, b = 0;
    bool oursFirst = round % 2 == 0;
    std::string warmError;
    if (p.warmUp && !warmUp(row, oursFirst, &warmError)) {
      p.error = "failed: " + warmError;
      p.done = true;
      return;
    }
    for (int half = 0; half < 2; ++half) {
      bool isOurs = (half == 0) == oursFirst;
      if (!isOurs && !p.paired) continue;
      std::string error;
      double t = isOurs ? timeOurs(row, p.calls, &error, true)
                        : timeCalls(row.base, p.baseCalls, row.clock, &error, true);
      if (t < 0) {
        p.error = "failed: " + error;
        p.done = true;
        return;
      }
      (isOurs ? a : b) = t;
    }
    if (round < 0) return;
    p.ours.push_back(a);
    if (p.paired) {
      p.base.push_back(b);
      p.ratios.push_back(b > 0 ? a / b : 0);
      (oursFirst ? p.oursFirst : p.baseFirst).push_back(p.ratios.back());
    }
  }

  // The row's figures, and its check right after its last round, while
  // what both sides produced is still theirs.
  void conclude(Pending& p) {
    Result& r = p.result;
    r.rounds = p.rounds;
    r.oursNs = quantile(p.ours, 0.5);
    if (p.paired) {
      r.baseNs = quantile(p.base, 0.5);
      r.ratio = quantile(p.ratios, 0.5);
      r.p25 = quantile(p.ratios, 0.25);
      r.p75 = quantile(p.ratios, 0.75);
      r.ratios = p.ratios;
      r.orderRounds = static_cast<int>(std::min(p.oursFirst.size(), p.baseFirst.size()));
      if (!p.oursFirst.empty()) r.oursFirst = quantile(p.oursFirst, 0.5);
      if (!p.baseFirst.empty()) r.baseFirst = quantile(p.baseFirst, 0.5);
    }
    if (p.row->check) {
      std::string differs = p.row->check();
      if (!differs.empty()) p.error = "results differ: " + differs;
    }
    p.done = true;
  }

  void finish(Result& r, const std::string& error) {
    printHeader();
    r.error = error;
    const Row& row = *r.row;
    if (!error.empty()) {
      std::printf("%-30s ERROR %s\n", row.name.c_str(), error.c_str());
    } else if (row.base) {
      char spread[40];
      std::snprintf(spread, sizeof spread, "%.3f-%.3f", r.p25, r.p75);
      std::printf("%-30s %14s %14s %10.3f %17s %7d  %s\n", row.name.c_str(), fmt(r.oursNs).c_str(),
                  fmt(r.baseNs).c_str(), r.ratio, spread, r.rounds, row.note.c_str());
      if (r.orderRounds >= kOrderRounds && r.oursFirst > 0 && r.baseFirst > 0 &&
          std::fabs(r.oursFirst - r.baseFirst) >
              kOrderWarning * std::min(r.oursFirst, r.baseFirst)) {
        std::printf("%-30s order-dependent: %.3f in rounds ours opened, %.3f in the others\n", "",
                    r.oursFirst, r.baseFirst);
      }
    } else {
      std::printf("%-30s %14s %14s %10s %17s %7d  %s\n", row.name.c_str(), fmt(r.oursNs).c_str(),
                  "", "", "", r.rounds, row.note.c_str());
    }
    std::fflush(stdout);
    mResults.push_back(r);
  }

  static std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
      if (c == '"' || c == '\\') out += '\\';
      if (static_cast<unsigned char>(c) >= 0x20) out += c;
    }
    return out + "\"";
  }

  void writeJson() const {
    if (mOut.empty()) return;
    FILE* f = std::fopen(mOut.c_str(), "w");
    if (f == nullptr) {
      std::fprintf(stderr, "cannot write %s\n", mOut.c_str());
      return;
    }
    std::fprintf(f, "{\n  \"context\": {\"timing\": \"alternating rounds\"},\n  \"benchmarks\": [");
    bool firstEntry = true;
    auto entry = [&](const std::string& name, const std::string& body) {
      std::fprintf(f, "%s\n    {\"name\": %s, \"run_type\": \"iteration\", %s}",
                   firstEntry ? "" : ",", quoted(name).c_str(), body.c_str());
      firstEntry = false;
    };
    for (const Result& r : mResults) {
      const Row& row = *r.row;
      if (!r.error.empty()) {
        entry("ours/" + row.name,
              "\"error_occurred\": true, \"error_message\": " + quoted(r.error));
        continue;
      }
      char body[512];
      std::string counters;
      for (const auto& c : row.counters) {
        char one[160];
        std::snprintf(one, sizeof one, ", %s: %.17g", quoted(c.first).c_str(), c.second);
        counters += one;
      }
      const char* clock = row.clock == Clock::kWall ? "wall" : "thread-cpu";
      std::string ratioList;
      if (row.base) {
        std::snprintf(body, sizeof body,
                      "\"real_time\": %.17g, \"time_unit\": \"ns\", \"ratio_median\": %.6g, "
                      "\"ratio_p25\": %.6g, \"ratio_p75\": %.6g, \"ratio_ours_first\": %.6g, "
                      "\"ratio_base_first\": %.6g, \"rounds\": %d, \"clock\": \"%s\", "
                      "\"baseline\": %s",
                      r.oursNs, r.ratio, r.p25, r.p75, r.oursFirst, r.baseFirst, r.rounds, clock,
                      quoted(row.baseline).c_str());
        // Every round's ratio, so that runs in several processes can be
        // pooled.
        ratioList = ", \"ratios\": [";
        for (size_t i = 0; i < r.ratios.size(); ++i) {
          char one[32];
          std::snprintf(one, sizeof one, "%s%.6g", i ? ", " : "", r.ratios[i]);
          ratioList += one;
        }
        ratioList += "]";
      } else {
        std::snprintf(body, sizeof body,
                      "\"real_time\": %.17g, \"time_unit\": \"ns\", \"rounds\": %d, \"clock\": "
                      "\"%s\"",
                      r.oursNs, r.rounds, clock);
      }
      entry("ours/" + row.name, body + ratioList + counters +
                                    (row.note.empty() ? "" : ", \"note\": " + quoted(row.note)));
      if (row.base) {
        std::snprintf(body, sizeof body, "\"real_time\": %.17g, \"time_unit\": \"ns\"", r.baseNs);
        entry(row.baseline + "/" + row.name, body + counters);
      }
    }
    std::fprintf(f, "\n  ]\n}\n");
    std::fclose(f);
  }

  std::deque<Row> mRows;  // add() hands out references that must stay valid
  std::deque<Row> mMeasured;
  size_t mNextRow = 0;
  bool mHeaderPrinted = false;
  std::vector<Result> mResults;
  std::string mOut;
  std::string mFilter;
  double mMinTime = 0.6;
  int mRounds = kDefaultRounds;
  bool mBadOption = false;
};

}  // namespace imbench
