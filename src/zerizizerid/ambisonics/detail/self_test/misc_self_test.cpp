/*
 * Checks the conversion between channel index and order and degree in both directions, against one
 * table of expected pairs. Each table row is tried in each ordering, so a failing label gives the
 * ordering's name and the row's number.
 */
#include <zerizizerid/ambisonics/detail/self_test/suites.h>

#include <memory>

namespace dsp::ambi::test {
namespace {

// Indexed by the enumerator, so the names must stand in the order of the values of FM, SID and
// ACN. The same holds for `index` below.
const std::string kOrderingNames[] = {"FM", "SID", "ACN"};

constexpr int kNumPairs = 6;
// Order 2 starts at channel 4, so its degree -1 lies at 4 + 2 in FM, 4 + 3 in SID and 4 + 1 in
// ACN.
constexpr struct {
    int order;
    int degree;
    int index[3];  ///< By ordering.
} kPairs[kNumPairs] = {{0, 0, {0, 0, 0}},  {1, 0, {3, 3, 2}},  {1, 1, {1, 1, 3}},
                       {1, -1, {2, 2, 1}}, {2, -1, {6, 7, 5}}, {3, 0, {9, 15, 12}}};

// The text holds the quantity's name and the expected value, as in "(l) == (2)". The value found
// does not appear in it.
void checkEqual(const std::string& name, int value, int expected, const std::string& label,
                const kivunittesting::LocationInfo& where) {
    check(value == expected, '(' + name + ") == (" + std::to_string(expected) + ')', label, where);
}

// Row 0 in FM gives "IndToDO FM l 0" and "IndToDO FM m 0", while row 1 in FM gives "IndToDO FM 1"
// for both checks.
std::string indToDegreeOrderLabel(ChannelOrdering ordering, const std::string& name, int pair) {
    const bool sharedByBothChecks = ordering == FM && pair == 1;
    return "IndToDO " + kOrderingNames[ordering] + ' ' + (sharedByBothChecks ? "" : name + ' ') +
           std::to_string(pair);
}

}  // namespace

class TestMisc {
public:
    void factorial() {}

    void indToDegreeOrder() {
        for (const ChannelOrdering ordering : kOrderings) {
            for (int k = 0; k < kNumPairs; ++k) {
                int order = 0;
                int degree = 0;
                // The member function of the same name hides the function under test, hence the
                // qualifier.
                ambi::indToDegreeOrder(kPairs[k].index[ordering], ordering, order, degree);
                checkEqual("l", order, kPairs[k].order, indToDegreeOrderLabel(ordering, "l", k), KIV_HERE);
                checkEqual("m", degree, kPairs[k].degree, indToDegreeOrderLabel(ordering, "m", k), KIV_HERE);
            }
        }
    }

    void degreeOrderToInd() {
        for (const ChannelOrdering ordering : kOrderings) {
            for (int k = 0; k < kNumPairs; ++k) {
                int index = 0;
                ambi::degreeOrderToInd(index, ordering, kPairs[k].order, kPairs[k].degree);
                const std::string label = "DOtoInd " + kOrderingNames[ordering] + ' ' + std::to_string(k);
                checkEqual("ind", index, kPairs[k].index[ordering], label, KIV_HERE);
            }
        }
    }
};

kivunittesting::TestSuite* createMiscSuite() {
    auto suite = std::make_unique<kivunittesting::TestSuite>("Misc");
    suite->AddCase("Factorial", &TestMisc::factorial);
    suite->AddCase("IndToDegreeOrder", &TestMisc::indToDegreeOrder);
    suite->AddCase("DegreeOrderToInd", &TestMisc::degreeOrderToInd);
    return suite.release();
}

}  // namespace dsp::ambi::test
