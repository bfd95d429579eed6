// The benchmarks' common reporter: prints the usual console output and keeps
// each case's time by operation and variant, for a table of ratios at the end.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <set>
#include <string>

// Cases are named "<operation>/<variant>" or "<operation>/<variant>/<arg>";
// the argument joins the operation ("op/arg"). With --benchmark_repetitions
// the median stands for the case; without, its single run.
class CaseTimesReporter : public benchmark::ConsoleReporter {
public:
    using Times = std::map<std::string, std::map<std::string, double>>;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median)
                continue;
            const std::string name = run.run_name.str();
            const std::size_t first = name.find('/');
            if (first == std::string::npos)
                continue;
            const std::size_t second = name.find('/', first + 1);
            std::string operation = name.substr(0, first);
            const std::string variant =
                name.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
            if (second != std::string::npos)
                operation += "/" + name.substr(second + 1);
            if (median || !medians_.count(operation + "/" + variant))
                times_[operation][variant] = run.GetAdjustedRealTime();
            if (median)
                medians_.insert(operation + "/" + variant);
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        printSummary(times_);
    }

protected:
    // Times are in each case's unit.
    virtual void printSummary(const Times& times) = 0;

    // The time of one variant of an operation, 0 when it did not run.
    static double timeOf(const std::map<std::string, double>& by_variant, const char* variant)
    {
        auto it = by_variant.find(variant);
        return it == by_variant.end() ? 0.0 : it->second;
    }

private:
    Times times_;
    std::set<std::string> medians_;
};
