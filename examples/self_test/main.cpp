// A host that loads the library at run time and runs the test suites built into it.
//
//     self_test LIBRARY             runs every suite
//     self_test LIBRARY SUITE...    runs the named suites
//     self_test LIBRARY --list      prints the suites' names

#include "shared_library.h"

#include <kivunittesting/host_interface.h>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

Names RegisteredSuites(const SharedLibrary& library) {
    const auto listSuites = library.Find<decltype(KivListSuites)>("KivListSuites");
    Names names;
    // A lambda without captures converts to the plain function pointer that a C interface takes,
    // so the list travels through the context pointer. Each name is copied into a string during
    // the call.
    listSuites([](void* list, const char* name) { static_cast<Names*>(list)->emplace_back(name); }, &names);
    // Without this check an empty list would run nothing and count as a success.
    if (names.empty()) throw std::runtime_error("the library registered no suite");
    return names;
}

// Called back by the library for the cases of a suite. A null failure means that the case passed.
void PrintResult(void* /*context*/, const char* casePath, const char* failure) {
    std::cout << (failure ? "FAILED  " : "passed  ") << casePath << '\n';
    if (failure) std::cout << "        " << failure << '\n';
}

bool RunSuites(const SharedLibrary& library, const Names& suites) {
    const auto runSuite = library.Find<decltype(KivRunSuite)>("KivRunSuite");
    int failures = 0;
    // The results of the suites are added up as counts of failed cases, and a total of zero
    // decides the exit status.
    for (const auto& suite : suites) failures += runSuite(suite.c_str(), PrintResult, nullptr);
    std::cout << "suites: " << suites.size() << ", failed cases: " << failures << '\n';
    return failures == 0;
}

bool Run(const std::string& libraryPath, const Names& arguments) {
    // Must outlive every call through a function found in it, so it stays in scope until the
    // suites have run.
    const SharedLibrary library{libraryPath};
    // Matches only when --list is the sole argument. Beside other arguments it is taken for a
    // suite's name.
    if (arguments == Names{"--list"}) {
        for (const auto& suite : RegisteredSuites(library)) std::cout << suite << '\n';
        return true;
    }
    return RunSuites(library, arguments.empty() ? RegisteredSuites(library) : arguments);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: self_test LIBRARY [--list | SUITE...]\n";
        return EXIT_FAILURE;
    }
    try {
        return Run(argv[1], Names(argv + 2, argv + argc)) ? EXIT_SUCCESS : EXIT_FAILURE;
    } catch (const std::exception& error) {
        std::cerr << "self_test: " << error.what() << '\n';
        return EXIT_FAILURE;
    }
}
