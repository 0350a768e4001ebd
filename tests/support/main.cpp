// The entry point of every test program: its own tests, and the contract tests of its catalogue.

#include <support/contract.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace dsp::test {
namespace {

class ContractFixture : public testing::Test {
public:
    ContractFixture(const Processor& processor, const ContractTest& test)
        : processor_(processor), test_(test) {}

private:
    void TestBody() override {
        // A Breach that holds a value is the failure, and its text becomes the message.
        if (const Breach breach = test_.run(processor_)) ADD_FAILURE() << processor_.name << ": " << *breach;
    }

    // Held by reference, so the processor and the test must both outlive the run.
    const Processor& processor_;
    const ContractTest& test_;
};

// "a-b c/d" becomes "Contract/a_b_c/d". Names that differ only in replaced characters share a
// suite. The unsigned char keeps isalnum defined for bytes above 127.
std::string SuiteName(std::string name) {
    std::ranges::replace_if(
        name, [](unsigned char c) { return c != '/' && std::isalnum(c) == 0; }, '_');
    return "Contract/" + name;
}

void RegisterContractTests(const Processor& processor) {
    for (const ContractTest& test : ContractTests()) {
        // A test that is waived or doesn't apply is not registered at all, so it isn't listed as
        // skipped.
        if (!Owes(processor, test)) continue;
        testing::RegisterTest(SuiteName(processor.name).c_str(), test.name, nullptr, nullptr, __FILE__,
                              __LINE__, [&] { return new ContractFixture(processor, test); });
    }
}

}  // namespace
}  // namespace dsp::test

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Registration has to come before RUN_ALL_TESTS, which runs only what is registered by then.
    for (const auto& processor : dsp::test::Catalogue()) dsp::test::RegisterContractTests(processor);
    return RUN_ALL_TESTS();
}
