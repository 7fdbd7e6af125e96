// A console reporter that keeps each benchmark's time, so a benchmark program can print how two
// of them compare once the run is over.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) seconds_[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  // The time of the first benchmark whose name starts with `prefix`; 0 when none ran.
  double TimeOf(const char* prefix) const {
    for (const auto& [name, t] : seconds_)
      if (name.rfind(prefix, 0) == 0) return t;
    return 0;
  }
  // Prints `text` and a's time over b's when both ran.
  void PrintRatio(const char* text, const char* a, const char* b) const {
    double ta = TimeOf(a), tb = TimeOf(b);
    if (ta > 0 && tb > 0) printf("%s: %.2f\n", text, ta / tb);
  }

 private:
  std::map<std::string, double> seconds_;
};
