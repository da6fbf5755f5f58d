// match_sim --seed S --rounds N [--log FILE] [--simple] [--coach-vs-first]
// Plays N rounds of one match headless and prints a JSON summary line.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>
#include <string>

#include "match_runner.h"
#include "record_json.h"

namespace {
int usage() {
    std::cerr << "usage: match_sim --seed S --rounds N [--log FILE] [--simple] [--coach-vs-first]\n";
    return 2;
}

// A whole decimal number within [0, max]; anything else (text, a sign, a
// trailing letter, an overflow) is rejected rather than read as 0 or cut short.
bool parse_count(const char* text, unsigned long long max, unsigned long long& out) {
    // strtoull would skip leading spaces and take a sign, turning "-1" into a huge number, so the
    // first character must be a digit. Null arrives when the option was the last argument.
    if (!text || *text < '0' || *text > '9') return false;
    // strtoull sets errno on overflow but does not clear it, so an old error would reject a good
    // number.
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || v > max) return false;
    out = v;
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    MatchOptions options;
    std::string log_path;
    bool simple = false, coach_vs_first = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Advances i so that the loop does not read the value as an option.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--seed") {
            unsigned long long v = 0;
            if (!parse_count(value(), std::numeric_limits<std::uint64_t>::max(), v)) return usage();
            options.seed = v;
        } else if (arg == "--rounds") {
            unsigned long long v = 0;
            // The int limit is what makes the cast below keep the number intact.
            if (!parse_count(value(), std::numeric_limits<int>::max(), v)) return usage();
            options.rounds = int(v);
        } else if (arg == "--log") {
            const char* v = value();
            if (!v) return usage();
            log_path = v;
        } else if (arg == "--simple") {
            simple = true;
        } else if (arg == "--coach-vs-first") {
            coach_vs_first = true;
        } else {
            return usage();
        }
    }
    if (simple) options.policies.fill(SeatPolicy::Simple);
    // Comes after --simple, so it wins when both are given.
    if (coach_vs_first)
        options.policies = {SeatPolicy::Computer, SeatPolicy::FirstDiscard, SeatPolicy::FirstDiscard,
                            SeatPolicy::FirstDiscard};

    std::ofstream log;
    if (!log_path.empty()) {
        log.open(log_path);
        if (!log) {
            std::cerr << "match_sim: cannot write " << log_path << '\n';
            return 1;
        }
        // Only borrowed: log must outlive the run_match call.
        options.log = &log;
    }
    options.errors = &std::cerr;

    const MatchSummary s = run_match(options);
    record_json::Object wins;
    for (const auto& [pattern, n] : s.wins) wins.num(pattern, n);
    record_json::Object out;
    out.num("rounds", s.rounds).raw("wins", wins.done()).num("draws", s.draws).num("invariantFailures",
                                                                                s.invariant_failures);
    if (coach_vs_first) {
        // With --rounds 0 the divisor becomes 1 and the rates come out as 0.
        const double rounds = s.rounds > 0 ? s.rounds : 1;
        // The others' rate is an average per seat. Over 100 rounds, 40 wins for seat 0 and 45 for
        // the rest give 0.40 against 45 / 300 = 0.15.
        out.real("seat0WinRate", s.seat_wins[0] / rounds)
            .real("othersWinRate", (s.seat_wins[1] + s.seat_wins[2] + s.seat_wins[3]) / (3.0 * rounds));
    }
    std::cout << out.done() << std::endl;
    // A run with a failed round exits with 1, as an unwritable log does; bad arguments give 2.
    return s.invariant_failures == 0 ? 0 : 1;
}
