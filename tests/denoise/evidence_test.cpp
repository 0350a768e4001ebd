/*
 * Compares the kernels ShareEvidence and RatesBelowLimit, bit for bit, with plain loops that spell
 * out the same arithmetic. ShareInOrder is the reference for the first: it walks the bands upwards
 * and lets each one change its neighbours, so the order of its statements is part of the expected
 * result. The inputs mix random values with zeros of both signs, infinities, NaN and subnormals,
 * over the lengths that ForEachLength supplies.
 */
#include <platform/kernel_checks.h>
#include <zerizizerid/denoise/detail/kernels/evidence.h>

#include <cmath>
#include <limits>
#include <utility>

namespace dsp::test {
namespace {

using namespace denoise::detail;
using namespace kivaccelerate::test;

constexpr EvidenceRule kRule{.ownShare = 0.7,
                             .neighbourShare = 0.15,
                             .ownCount = 0.8,
                             .neighbourCount = 0.1,
                             .due = 20,
                             .afterDue = 19,
                             .contraryDecay = 0.5,
                             .contraryAfterDue = 0.5,
                             .contraryLimit = 4};

struct Evidence {
    std::vector<double> evidence, contrary, settleTimes;
    std::vector<std::size_t> due;
};

// The bands one after another, each value carried from band to band.
Evidence ShareInOrder(const std::vector<double>& rates, bool restart, double time, Evidence state) {
    const EvidenceRule& rule = kRule;
    // The value of a band sits at index band + 1, with a spare element at each end, so the first
    // and last bands can write to both neighbours without a bounds test. Both arrays need two
    // elements more than there are rates, while settleTimes is indexed by the band itself.
    double* evidence = state.evidence.data();
    double* contrary = state.contrary.data();
    for (std::size_t band = 0; band < rates.size(); ++band) {
        const double rate = rates[band];
        // Clearing happens as the walk reaches a band, so it also wipes what the band below has
        // just passed up; only the share from the band above survives a restart. The spare
        // elements at index 0 and count + 1 are not cleared.
        if (restart) evidence[band + 1] = contrary[band + 1] = 0;
        // A NaN rate fails this test and so counts as contrary, together with zeros and negative
        // rates.
        if (rate > 0) {
            const double raised = evidence[band + 1] + rule.ownShare * rate;
            // With evidence of 15 and a rate of 10, raised is 22, so the band is due and its
            // evidence falls back to 19, while each neighbour gains 1.5. Exactly 20 is not yet
            // due.
            const bool due = raised > rule.due;
            evidence[band] += rule.neighbourShare * rate;
            evidence[band + 1] = due ? rule.afterDue : raised;
            evidence[band + 2] += rule.neighbourShare * rate;
            double& own = contrary[band + 1];
            // Contrary evidence of 3 decays to 2.5, and to 1.25 if the band is due as well. At 1
            // or below nothing is subtracted, so the decay cannot turn a count negative.
            own = (own - (own > 1 ? rule.contraryDecay : 0)) * (due ? rule.contraryAfterDue : 1);
            if (due) state.due.push_back(band);
        } else {
            contrary[band] += rule.neighbourCount;
            contrary[band + 1] += rule.ownCount;
            contrary[band + 2] += rule.neighbourCount;
            // Written as a negation so that NaN takes the branch too, as does a count equal to the
            // limit. From 3.3 the count reaches 4.1, is halved to 2.05, and the time is noted.
            if (!(contrary[band + 1] < rule.contraryLimit)) {
                evidence[band + 1] /= 2;
                contrary[band + 1] /= 2;
                state.settleTimes[band] = time;
            }
        }
    }
    return state;
}

// The values go through Same because `==` would reject a NaN that was expected and would accept 0
// in place of -0.0.
void ExpectSame(const std::vector<double>& got, const std::vector<double>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) ASSERT_TRUE(Same(got[i], want[i])) << i << ": " << want[i];
}

// Rates of both signs and none, and evidence of every size, near the thresholds and past them.
TEST(Evidence, HasTheBitsOfTheBandsInOrder) {
    ForEachLength([](std::size_t count) {
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        std::vector<double> rates = RandomValues<double>(count, 3, 8);
        const double rateEdges[] = {0, -0.0, nan, inf, -inf, 1e-300, 4.9e-324};
        for (std::size_t i = 0; i < count; ++i)
            if (i % 5 == 1) rates[i] = rateEdges[i / 5 % std::size(rateEdges)];
        Evidence start{RandomValues<double>(count + 2, 4, 25),
                       RandomValues<double>(count + 2, 5, 5),
                       RandomValues<double>(count, 6, 1e4),
                       {}};
        const double edges[] = {0, -0.0, nan, inf, -inf, 1, 4, 19.5, 3.3, -1e-320, 4.9e-324};
        for (std::size_t i = 0; i < count + 2; ++i) {
            if (i % 3 == 0) start.evidence[i] = edges[i / 3 % std::size(edges)];
            if (i % 4 == 1) start.contrary[i] = edges[i / 4 % std::size(edges)];
        }
        for (const bool restart : {false, true}) {
            SCOPED_TRACE(restart);
            Evidence state = start;
            // Two passes, the second over what the first left.
            for (const double time : {1280.0, 1408.0}) {
                const Evidence want = ShareInOrder(rates, restart, time, state);
                Fenced<double> evidence(state.evidence), contrary(state.contrary), times(state.settleTimes);
                Fenced<std::size_t> due(count);
                const std::size_t dueCount =
                    ShareEvidence(count, rates.data(), kRule, restart, time, evidence.data(), contrary.data(),
                                  times.data(), due.data());
                ExpectSame(evidence.Values(), want.evidence);
                ExpectSame(contrary.Values(), want.contrary);
                ExpectSame(times.Values(), want.settleTimes);
                const std::vector<std::size_t> list = due.Values();
                // Just the first dueCount entries of the list are compared; the rest of the buffer
                // is not part of the result.
                ASSERT_EQ(std::vector(list.begin(), list.begin() + dueCount), want.due);
                // The second pass starts from the reference, so a difference in the first pass
                // does not carry over into it. The due list is emptied because ShareInOrder
                // appends to the one it is given.
                state = want;
                state.due.clear();
            }
        }
    });
}

// Values below, at and above the limit, negative, and not numbers, for limits of both signs.
TEST(Evidence, RatesHaveTheBitsOfTheScalarFormula) {
    ForEachLength([](std::size_t count) {
        std::vector<float> values(count);
        const std::vector<double> random = RandomValues<double>(count, 7, 0.3);
        // 0.12f is slightly less than the double 0.12, so against that limit it still goes through
        // the formula, and gives about 0.12 because the weights 0.8 and 0.2 add up to 1.
        const float edges[] = {0,
                               -0.0f,
                               0.12f,
                               -0.05f,
                               std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity(),
                               1e-40f};
        for (std::size_t i = 0; i < count; ++i)
            values[i] = i % 4 == 3 ? edges[i / 4 % std::size(edges)] : static_cast<float>(random[i] + 0.1);
        for (const double limit : {0.12, -0.04, 0.0}) {
            std::vector<double> want(count);
            for (std::size_t i = 0; i < count; ++i) {
                // For a limit of 0.12 and a value of 0.03 the ratio is 0.25, the divisor 0.8 *
                // 0.25 * 0.5 + 0.2 = 0.3 and the rate 0.4. A value whose sign is opposite to the
                // limit's makes the root NaN, which is kept if the value is below the limit and
                // replaced by 0 if not.
                const double ratio = values[i] / limit;
                want[i] = limit > values[i] ? limit / (0.8 * ratio * std::sqrt(ratio) + 0.2) : 0;
            }
            Fenced<double> got(count);
            RatesBelowLimit(count, values.data(), limit, 0.8, 0.2, got.data());
            ExpectSame(got.Values(), want);
        }
    });
}

}  // namespace
}  // namespace dsp::test
