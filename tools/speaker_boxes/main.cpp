// Writes the table of speaker-box impulse responses:
//
//     build/release/bin/generate_speaker_boxes > src/zerizizerid/guitarsuite/detail/box_impulse_data.inc
//
// Saved projects sound as they do because of these responses, so do not change them without need.

#include "cabinet.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

namespace speaker_boxes {
namespace {

constexpr unsigned kMicrophones = 3;

struct Model {
    std::array<std::size_t, kMicrophones> lengths;
    Cabinet cabinet;
};

const std::vector<Model> kModels = {
    {{880, 1321, 1320}, {95, 1.3, {450, -4, 0.9}, {{2200, 5, 2}, {3600, 4, 3}}, 5200}},
    {{676, 1117, 1116}, {115, 1.0, {600, -3, 1.2}, {{1700, 4, 2}, {2900, 6, 2.5}, {4300, 3, 4}}, 5800}},
    {{600, 1041, 1040}, {125, 1.5, {350, -5, 1.0}, {{1500, 6, 1.5}, {2600, 3, 3}}, 4400}},
    {{880, 1321, 1320}, {85, 1.1, {700, -8, 0.8}, {{2500, 4, 2}, {3300, 3, 4}, {4400, 5, 3}}, 6200}},
    {{1114, 1555, 1554}, {78, 1.8, {400, -7, 0.7}, {{1900, 3, 3}, {2700, 6, 2}, {3800, 2, 4}}, 4800}},
    {{688, 1129, 1128}, {110, 0.8, {280, -2, 1.4}, {{1600, 3, 1.5}, {3100, 5, 2}}, 4000}},
    {{814, 1255, 1254}, {102, 1.9, {520, -10, 1.0}, {{2000, 5, 3}, {3000, 4, 3}, {4000, 6, 3}}, 5500}},
    {{1294, 1735, 1734},
     {72, 1.4, {320, -3, 1.0}, {{1500, 2, 3}, {2100, 4, 4}, {2800, 3, 4}, {3500, 5, 3}}, 4300}},
    {{852, 1293, 1292}, {90, 0.9, {380, -6, 1.3}, {{1800, 7, 1.5}, {4100, 4, 2}}, 6500}},
    // A tiny practice speaker: the wide dip leaves it next to no bass.
    {{111, 552, 552}, {130, 0.7, {250, -12, 0.5}, {{1600, 7, 2}, {3400, 8, 2.5}}, 5000}},
    {{1094, 1535, 1534}, {82, 2.0, {800, -6, 0.9}, {{2300, 7, 2.5}, {3200, 3, 3}, {4200, 2, 4}}, 4600}},
    {{600, 1041, 1040}, {130, 1.2, {480, -7, 1.5}, {{2400, 3, 1.5}, {3700, 7, 2}}, 6000}},
    {{882, 1323, 1322}, {98, 1.6, {260, -6, 1.2}, {{1550, 5, 3}, {2450, 5, 3}, {3900, 3, 3}}, 5600}},
    {{1513, 1954, 1954},
     {70, 1.7, {560, -9, 0.6}, {{1750, 3, 3}, {2350, 4, 3}, {3150, 5, 3}, {4500, 4, 3}}, 5100}},
    {{882, 1323, 1322}, {106, 1.4, {650, -5, 0.7}, {{2050, 2, 2}, {2850, 8, 3}}, 4150}},
};

/// Returns false if a sample does not fit in 16 bits.
bool PrintSamples(const std::string& identifier, const std::vector<double>& response) {
    constexpr std::size_t kSamplesPerLine = 16;
    std::printf("\nconstexpr std::int16_t %s[] = {", identifier.c_str());
    for (std::size_t i = 0; i < response.size(); ++i) {
        const double sample = std::round(response[i] * 32768);
        if (!(std::abs(sample) < 32767)) return false;
        std::printf("%s%d,", i % kSamplesPerLine == 0 ? "\n    " : " ", static_cast<int>(sample));
    }
    std::printf("\n};\n");
    return true;
}

void PrintEntries(const std::map<std::string, std::string>& identifierByName) {
    std::printf("\nconstexpr ModelEntry kModelEntries[] = {\n");
    for (const auto& [name, identifier] : identifierByName)
        std::printf("    {sizeof %s, %s, \"%s\"},\n", identifier.c_str(), identifier.c_str(), name.c_str());
    std::printf("    {0, nullptr, nullptr},\n};\n");
}

bool PrintTable() {
    std::printf("// Written by tools/speaker_boxes. Do not edit.\n");
    std::map<std::string, std::string> identifierByName;
    for (unsigned index = 0; index < kModels.size(); ++index) {
        const Model& model = kModels[index];
        for (unsigned mic = 0; mic < kMicrophones; ++mic) {
            const std::string stem = "Model" + std::to_string(index);
            const std::string identifier = 'k' + stem + "Mic" + std::to_string(mic);
            const auto response =
                Record(model.cabinet, static_cast<Microphone>(mic), index, model.lengths[mic]);
            if (!PrintSamples(identifier, response)) return false;
            identifierByName[stem + ".dat" + std::to_string(mic)] = identifier;
        }
    }
    PrintEntries(identifierByName);
    return true;
}

}  // namespace
}  // namespace speaker_boxes

int main() {
    if (speaker_boxes::PrintTable()) return 0;
    std::fprintf(stderr, "A response clips.\n");
    return 1;
}
