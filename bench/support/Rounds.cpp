/*
 * Times actions over repeated rounds and prints the results as lines on standard output. inTurns
 * collects one duration per action and round from whichever clock it is given; the print functions
 * reduce such lists with spreadOf and scale the seconds only while printing. Per-round ratios pair
 * entries by index, so a list must keep the order in which inTurns filled it.
 */
#include "Rounds.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace zw::bench {

// Taken by value because sorting reorders it, while the caller's list has to stay in round order.
Spread spreadOf(std::vector<double> values)
{
    // An empty list gives three zeros from the defaults of Spread; front() and back() need at
    // least one value.
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // For 1, 2, 3, 4 the median is (values[1] + values[2]) / 2 = 2.5; for three values it is
    // values[1].
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {values.front(), median, values.back()};
}

double wallSeconds()
{
    // The steady clock never goes back, but its starting point is arbitrary, so only differences
    // between two readings mean anything.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

std::vector<std::vector<double>> inTurns(int rounds, const std::vector<Timed> &actions,
                                         double (*clock)())
{
    // Indexed by action first and round second: seconds[i][round].
    std::vector<std::vector<double>> seconds(actions.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < actions.size(); ++i) {
            // Calling an empty std::function would throw, so an action without preparation leaves
            // setUp empty.
            if (actions[i].setUp)
                actions[i].setUp();
            const double start = clock();
            actions[i].body();
            seconds[i].push_back(clock() - start);
        }
    }
    return seconds;
}

namespace {

const char *verdict(double ratio, double budget)
{
    // A ratio exactly on the budget passes, and a budget of 0 turns the check off.
    return budget > 0 && ratio > budget ? "  ABOVE BUDGET" : "";
}

} // namespace

double printAgainstFloor(const std::string &name, const std::vector<double> &seconds,
                         const std::vector<double> &floorSeconds, double budget, Unit unit)
{
    const Spread s = spreadOf(seconds);
    const Spread f = spreadOf(floorSeconds);
    std::vector<double> ratios;
    // Each ratio compares the same round of both lists; extra rounds in the longer one are left
    // out.
    for (std::size_t i = 0; i < seconds.size() && i < floorSeconds.size(); ++i)
        ratios.push_back(seconds[i] / floorSeconds[i]);
    const Spread r = spreadOf(ratios);
    // This can differ from the median of the per-round ratios: 2, 4, 9 against 1, 4, 3 gives 4 / 3
    // = 1.33, while the rounds give 2, 1, 3 with median 2.
    const double ratio = s.median / f.median;
    const double u = unit.perSecond;
    std::printf("  %-38s %9.2f /%9.2f /%9.2f %s   floor %9.2f /%9.2f /%9.2f %s   ratio %5.2f "
                "(rounds %.2f-%.2f, n=%zu)",
                name.c_str(), s.min * u, s.median * u, s.max * u, unit.name, f.min * u,
                f.median * u, f.max * u, unit.name, ratio, r.min, r.max, seconds.size());
    if (budget > 0)
        std::printf("  budget <= %.2g%s", budget, verdict(ratio, budget));
    std::printf("\n");
    return ratio;
}

double printAgainstTime(const std::string &name, const std::vector<double> &seconds,
                        double floorSeconds, const char *floorName, double budget)
{
    const Spread s = spreadOf(seconds);
    const double ratio = s.median / floorSeconds;
    std::printf("  %-38s %9.2f /%9.2f /%9.2f ms   = %.2f x %s (max %.2f x, n=%zu)", name.c_str(),
                s.min * 1e3, s.median * 1e3, s.max * 1e3, ratio, floorName, s.max / floorSeconds,
                seconds.size());
    if (budget > 0)
        std::printf("  budget < %.2g%s", budget, verdict(ratio, budget));
    std::printf("\n");
    return ratio;
}

bool printBudget(const std::string &name, const std::vector<double> &seconds,
                 const std::vector<double> &floorSeconds, double limit, Unit unit)
{
    const Spread s = spreadOf(seconds);
    const Spread f = spreadOf(floorSeconds);
    const double ratio = s.median / f.median;
    const bool held = ratio <= limit;
    const double u = unit.perSecond;
    std::printf("  budget %-31s %9.2f /%9.2f /%9.2f %s   floor %9.2f %s   ratio %5.2f <= %.3g  %s "
                "(n=%zu)\n",
                name.c_str(), s.min * u, s.median * u, s.max * u, unit.name, f.median * u,
                unit.name, ratio, limit, held ? "\u2713" : "\u2717", seconds.size());
    return held;
}

bool printTimeBudget(const std::string &name, const std::vector<double> &seconds,
                     double limitSeconds)
{
    const Spread s = spreadOf(seconds);
    // Strictly below the limit, unlike printBudget, where a ratio equal to the limit still holds.
    const bool held = s.median < limitSeconds;
    std::printf("  budget %-31s %9.2f /%9.2f /%9.2f ms   < %.0f ms  %s (n=%zu)\n", name.c_str(),
                s.min * 1e3, s.median * 1e3, s.max * 1e3, limitSeconds * 1e3,
                held ? "\u2713" : "\u2717", seconds.size());
    return held;
}

void printTimes(const std::string &name, const std::vector<double> &seconds, Unit unit)
{
    const Spread s = spreadOf(seconds);
    const double u = unit.perSecond;
    std::printf("  %-38s %9.2f /%9.2f /%9.2f %s (n=%zu)\n", name.c_str(), s.min * u, s.median * u,
                s.max * u, unit.name, seconds.size());
}

} // namespace zw::bench
