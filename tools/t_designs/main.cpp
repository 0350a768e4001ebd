// Writes the table of spherical t-designs:
//
//     build/release/bin/generate_t_designs > src/zerizizerid/ambisonics/detail/t_design_data.inc
//
// The search is seeded, but another compiler or maths library may lead it to other designs. The binaural
// sound depends on the ones that are checked in, so do not replace them without need.

#include "search.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <utility>

namespace {

/// The number of points and the strength.
using Shape = std::pair<int, int>;

/// Of the designs of one strength, the library uses the one that stands first here.
const Shape kShapes[] = {
    {1, 0},    {10, 3},  {100, 13}, {108, 14}, {11, 3},  {12, 5},  {120, 15}, {13, 3},   {132, 15}, {14, 4},
    {144, 16}, {15, 3},  {156, 17}, {16, 5},   {17, 4},  {18, 5},  {180, 18}, {19, 4},   {2, 1},    {20, 5},
    {204, 19}, {21, 4},  {216, 20}, {22, 5},   {23, 5},  {24, 3},  {24, 7},   {240, 21}, {25, 5},   {26, 6},
    {27, 5},   {28, 6},  {29, 6},   {3, 1},    {30, 7},  {31, 6},  {32, 7},   {33, 6},   {34, 7},   {35, 6},
    {36, 8},   {37, 7},  {38, 7},   {39, 7},   {4, 2},   {40, 8},  {41, 7},   {42, 8},   {43, 7},   {44, 8},
    {45, 8},   {46, 8},  {47, 8},   {48, 9},   {49, 8},  {5, 1},   {50, 9},   {51, 8},   {52, 9},   {53, 8},
    {54, 9},   {55, 9},  {56, 9},   {57, 9},   {58, 9},  {59, 9},  {6, 3},    {60, 10},  {60, 5},   {60, 9},
    {61, 9},   {62, 10}, {63, 9},   {64, 10},  {65, 10}, {66, 10}, {67, 10},  {68, 10},  {69, 10},  {7, 2},
    {70, 11},  {71, 10}, {72, 11},  {73, 10},  {74, 11}, {75, 11}, {76, 11},  {77, 11},  {78, 11},  {79, 11},
    {8, 3},    {80, 11}, {81, 11},  {82, 11},  {83, 11}, {84, 12}, {85, 11},  {86, 12},  {87, 12},  {88, 12},
    {89, 12},  {9, 2},   {90, 12},  {91, 12},  {92, 12}, {93, 12}, {94, 13},  {95, 12},  {96, 13},  {97, 12},
    {98, 13},  {99, 12}};

/// The designs that are given, not searched for.
const std::map<Shape, Points> kGiven = {
    {{1, 0}, {{1, 0, 0}}},
    {{2, 1}, {{1, 0, 0}, {-1, 0, 0}}},
    {{3, 1}, {{1, 0, 0}, {-0.5, 0.866025, 0}, {-0.5, -0.866025, 0}}},
    {{4, 2},
     {{0.57735, 0.57735, 0.57735},
      {0.57735, -0.57735, -0.57735},
      {-0.57735, 0.57735, -0.57735},
      {-0.57735, -0.57735, 0.57735}}},
    {{5, 1}, {{1, 0, 0}, {-1, 0, 0}, {1, 0, 0}, {-0.5, 0.866025, 0}, {-0.5, -0.866025, 0}}},
    {{6, 3}, {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}},
    {{10, 3},
     {{0.57735, 0.816497, 0},
      {0.57735, 0.252311, 0.776534},
      {0.57735, -0.66056, 0.479925},
      {0.57735, -0.66056, -0.479925},
      {0.57735, 0.252311, -0.776534},
      {-0.57735, 0.816497, 0},
      {-0.57735, 0.252311, 0.776534},
      {-0.57735, -0.66056, 0.479925},
      {-0.57735, -0.66056, -0.479925},
      {-0.57735, 0.252311, -0.776534}}},
    {{12, 5},
     {{0.850651, 0, -0.525731},
      {0.525731, -0.850651, 0},
      {0, -0.525731, 0.850651},
      {0.850651, 0, 0.525731},
      {-0.525731, -0.850651, 0},
      {0, 0.525731, -0.850651},
      {-0.850651, 0, -0.525731},
      {-0.525731, 0.850651, 0},
      {0, 0.525731, 0.850651},
      {-0.850651, 0, 0.525731},
      {0.525731, 0.850651, 0},
      {0, -0.525731, -0.850651}}},
    {{26, 6},
     {{-0.615629, 0.10082, 0.78156},
      {0.395127, 0.482741, 0.78156},
      {0.220502, -0.58356, 0.78156},
      {-0.416474, 0.665887, 0.618986},
      {-0.368438, -0.693621, 0.618986},
      {0.784912, 0.027734, 0.618986},
      {-0.975344, 0.217668, 0.036384},
      {0.676178, 0.735839, 0.036384},
      {0.299166, -0.953507, 0.036384},
      {0.750675, -0.566286, 0.340304},
      {0.11508, 0.933247, 0.340304},
      {-0.865755, -0.366961, 0.340304},
      {0, -0.0, 1},
      {-0.0, -0.0, -1},
      {0.865755, -0.366961, -0.340304},
      {-0.11508, 0.933247, -0.340304},
      {-0.750675, -0.566286, -0.340304},
      {-0.299166, -0.953507, -0.036384},
      {-0.676178, 0.735839, -0.036384},
      {0.975344, 0.217668, -0.036384},
      {-0.784912, 0.027734, -0.618986},
      {0.368438, -0.693621, -0.618986},
      {0.416474, 0.665887, -0.618986},
      {-0.220502, -0.58356, -0.78156},
      {-0.395127, 0.482741, -0.78156},
      {0.615629, 0.10082, -0.78156}}},
};

/// The binauralizer renders up to order 10, on a design one stronger than its order.
constexpr int kStrongestLoudspeakerLayout = 11;

void Print(const Points& points) {
    constexpr std::size_t kPointsPerLine = 3;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const bool endsLine = (i + 1) % kPointsPerLine == 0 || i + 1 == points.size();
        std::printf("{%9.6f, %9.6f, %9.6f},%s", points[i].x(), points[i].y(), points[i].z(),
                    endsLine ? "\n" : " ");
    }
}

}  // namespace

int main() {
    std::printf("// Written by tools/t_designs. Do not edit.\n\nconstexpr DesignShape kShapes[] = {\n");
    for (const auto& [size, strength] : kShapes) std::printf("{%d, %d},\n", size, strength);

    std::printf("};\n\nconstexpr double kCoordinates[][3] = {\n");
    std::set<int> strengthsSeen;
    for (const Shape& shape : kShapes) {
        const auto [size, strength] = shape;
        const bool carriesLoudspeakers =
            strengthsSeen.insert(strength).second && strength <= kStrongestLoudspeakerLayout;
        std::printf("// %d points, strength %d\n", size, strength);
        Print(kGiven.contains(shape) ? kGiven.at(shape) : FindDesign(size, strength, carriesLoudspeakers));
        std::fflush(stdout);
    }
    std::printf("};\n");
}
