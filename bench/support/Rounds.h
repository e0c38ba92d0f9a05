#pragma once

// Timing in interleaved rounds for the benchmarks: every round runs each action once, in
// turn, so the load of other processes on a shared machine falls on all of them alike.
// Figures are the minimum, median and maximum over the rounds, never the best run alone;
// a ratio to a floor is the median of the action over the median of the floor, with the
// spread of the per-round ratios beside it.

#include <functional>
#include <string>
#include <vector>

namespace zw::bench {

// The smallest number of rounds any figure rests on.
inline constexpr int MinRounds = 7;

struct Spread
{
    double min = 0;
    double median = 0;
    double max = 0;
};
Spread spreadOf(std::vector<double> values);

// One timed action: setUp runs before the clock starts, body is timed.
struct Timed
{
    std::function<void()> setUp;
    std::function<void()> body;
};

// Seconds on the wall clock, and the processor time of this thread.
double wallSeconds();
double threadCpuSeconds();

// Runs the actions in turn, `rounds` times; the seconds of each action, one per round.
std::vector<std::vector<double>> inTurns(int rounds, const std::vector<Timed> &actions,
                                         double (*clock)() = wallSeconds);

// How times are printed.
struct Unit
{
    double perSecond;
    const char *name;
};
inline constexpr Unit Milliseconds {1e3, "ms"};
inline constexpr Unit Microseconds {1e6, "us"};

// The figures of one action against its floor, times in milliseconds:
//   <name>  min / median / max ms   floor min / median / max ms   ratio <median> (rounds a–b)
// and "ABOVE BUDGET" when the median ratio exceeds the budget (0: no budget). Returns the
// median ratio.
double printAgainstFloor(const std::string &name, const std::vector<double> &seconds,
                         const std::vector<double> &floorSeconds, double budget,
                         Unit unit = Milliseconds);

// One action's figures against a fixed time (a 16 ms frame, say).
double printAgainstTime(const std::string &name, const std::vector<double> &seconds,
                        double floorSeconds, const char *floorName, double budget);

// A budget line: the action's min / median / max, its median against the limit and ✓ or ✗:
//   budget <name>  <min / median / max>  floor <median>  ratio <r> <= <limit>  ✓
// With floorSeconds the limit is a ratio to the floor's median (per-round floors taken in
// turn with the action); without, limitSeconds is a time the median must stay under.
// Returns whether the budget holds.
bool printBudget(const std::string &name, const std::vector<double> &seconds,
                 const std::vector<double> &floorSeconds, double limit, Unit unit = Milliseconds);
bool printTimeBudget(const std::string &name, const std::vector<double> &seconds,
                     double limitSeconds);

// One action's figures alone.
void printTimes(const std::string &name, const std::vector<double> &seconds,
                Unit unit = Milliseconds);

} // namespace zw::bench
