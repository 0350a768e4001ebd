/*
 * Checks the float sound file by a round trip: one case writes a stereo tone, the other writes it
 * again, reads it back and compares header fields and samples. Both cases use the same path in the
 * temporary directory, and the registration object at the end offers the suite to the test
 * framework.
 */
#include <kivcore/file_support.h>
#include <kivcore/unicode.h>
#include <kivunittesting/check.h>
#include <kivunittesting/registry.h>
#include <zerizizerid/utils/au_file.h>
#include <zerizizerid/utils/sine_sweep.h>

#include <memory>
#include <string>
#include <vector>

namespace dsp {
namespace {

constexpr const char* kSuiteName = "zerizizerid.AuFile";
constexpr unsigned kSampleRate = 48000;
constexpr unsigned kChannels = 2;
// In stereo this makes 96000 samples, so planar calls go through 46 full chunks of 2048 and a last
// one of 1792.
constexpr int kFrames = 48000;

std::string TestFilePath() {
    using kivcore::filesupport::Dir;
    using kivcore::filesupport::File;
    return File(Dir::TempDir(), kivcore::utility::AsciiToUTF16("zerizizerid_AuFileTests.au"))
        .FullPathMultiByte();
}

std::vector<float> TestTone() {
    constexpr double kLevelDb = -1.0;
    constexpr double kHz = 440.0;
    std::vector<float> tone(kFrames);
    GenerateSineSweep(tone.data(), kFrames, kLevelDb, kLevelDb, kHz, kHz, kSampleRate);
    return tone;
}

}  // namespace

class AuFile {
public:
    void Write() {
        AuFileWriter writer;
        KIV_CHECK(writer.Initialize(TestFilePath().c_str(), kSampleRate, kChannels));

        const std::vector<float> tone = TestTone();
        const float* channels[kChannels] = {tone.data(), tone.data()};
        KIV_CHECK(writer.WritePlanarBufferToFile(channels, kFrames));
    }

    void Read() {
        // Makes the case independent of the order of the cases. The writer is destroyed when
        // Write() returns, so the file is closed before the reader opens it.
        Write();
        AuFileReader reader;
        KIV_CHECK(reader.Initialize(TestFilePath().c_str()));
        KIV_CHECK(reader.GetNumChannels() == kChannels);
        KIV_CHECK(reader.GetSampleRate() == kSampleRate);

        std::vector<float> left(kFrames);
        std::vector<float> right(kFrames);
        float* channels[kChannels] = {left.data(), right.data()};
        KIV_CHECK(reader.ReadPlanarBufferFromFile(channels, kFrames));

        const std::vector<float> tone = TestTone();
        // Exact comparison is right here, since the samples are stored as their own bytes, without
        // conversion or rounding.
        KIV_CHECK(left == tone);
        KIV_CHECK(right == tone);
    }
};

namespace {

kivunittesting::Test* CreateSuite() {
    auto suite = std::make_unique<kivunittesting::TestSuite>(kSuiteName);
    suite->AddCase("Write", &AuFile::Write);
    suite->AddCase("Read", &AuFile::Read);
    // The function returns a raw pointer, so the suite must be released or it would be destroyed
    // here.
    return suite.release();
}

const kivunittesting::SuiteRegistration kRegistration{kSuiteName, CreateSuite};

}  // namespace
}  // namespace dsp
