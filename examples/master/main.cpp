// Makes a sound file louder with the maximizer, and prints its loudness and true peak before and after.
//
//   master [input [output]]
//
// The output defaults to mastered.wav. Without an input it first writes a short tune to unmastered.wav.

#include <sound_file.h>
#include <zerizizerid/dynamics/maximizer.h>
#include <zerizizerid/loudness/itu1770.h>
#include <zerizizerid/loudness/true_peak.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <numbers>

namespace {

using examples::Block;
using examples::SoundReader;
using examples::SoundWriter;

// The meters and the maximizer are set up for this block size, and StreamCompensated hands them
// blocks of exactly this many frames.
constexpr int kBlockFrames = 512;
constexpr float kThresholdDb = -9;
constexpr float kMarginDb = -1;
constexpr float kReleaseMs = 120;

/// Four seconds of plucked notes that wander between the speakers.
std::string WriteTune(const std::string& path) {
    constexpr int kSampleRate = 44100;
    // Offsets from 220 Hz: 12 gives 440 Hz, and -4 gives about 174.6 Hz. Sixteen notes of a
    // quarter second make up the four seconds.
    constexpr int kSemitones[] = {0, 7, 12, 15, -4, 3, 8, 12, -2, 5, 10, 14, 0, 7, 3, 0};
    SoundWriter file(path, 2, kSampleRate);
    // One block serves for all notes. The inner loop overwrites every sample of both channels, so
    // nothing of the last note remains.
    Block note(2, kSampleRate / 4);
    for (std::size_t n = 0; n < std::size(kSemitones); ++n) {
        const double radiansPerSecond = 2 * std::numbers::pi * 220 * std::exp2(kSemitones[n] / 12.0);
        const double accent = n % 4 == 0 ? 0.8 : 0.35;
        for (int i = 0; i < note.Frames(); ++i) {
            const double seconds = static_cast<double>(i) / kSampleRate;
            // Falls to exp(-5), about 0.007, by the end of the quarter second, so a note is almost
            // silent where the next one cuts it off.
            const double decay = std::exp(-20 * seconds);
            const double phase = radiansPerSecond * seconds;
            // Phase modulation at twice the note's frequency. Its depth fades with the note, which
            // starts bright and ends close to a plain sine.
            const double sample = accent * decay * std::sin(phase + 2 * decay * std::sin(2 * phase));
            // Even notes are louder on the left and odd ones on the right; the other side gets 60
            // percent.
            note.Channels()[n % 2][i] = static_cast<float>(sample);
            note.Channels()[1 - n % 2][i] = static_cast<float>(0.6 * sample);
        }
        file.Write(note, 0, note.Frames());
    }
    // The tune must be complete on disk before Master opens it for reading.
    file.Close();
    return path;
}

/// Six channels are taken to be 5.1 in the usual order of sound files; all others weigh the same.
std::vector<dsp::Itu1770::ChannelLabel> LabelsFor(int channels) {
    using enum dsp::Itu1770::ChannelLabel;
    if (channels == 6) return {kLeft, kRight, kCenter, kLowFrequencyEffects, kLeftSurround, kRightSurround};
    return std::vector(static_cast<std::size_t>(channels), kOther);
}

// Loudness of a whole stream and the true peak of each of its channels. Master keeps one for the
// input and one for the output.
class Meters {
public:
    explicit Meters(const SoundReader& input) : truePeaks_(static_cast<std::size_t>(input.Channels())) {
        loudness_.Init(kBlockFrames, input.SampleRate(), LabelsFor(input.Channels()));
        for (dsp::TruePeak& meter : truePeaks_) meter.Init(kBlockFrames, input.SampleRate());
    }

    void Process(float** channels, int frames) {
        // C++ does not turn float** into const float** by itself. The cast only adds const.
        loudness_.Process(const_cast<const float**>(channels), frames);
        for (std::size_t c = 0; c < truePeaks_.size(); ++c) truePeaks_[c].Process(channels[c], frames);
    }

    void Print(const char* label, const std::string& path) const {
        // Start value for the maximum over the channels, and the figure printed if no channel's
        // peak is higher.
        float highestDb = -300;
        for (const dsp::TruePeak& meter : truePeaks_) {
            float peakDb = 0;
            long long position = 0;
            meter.GetPeakValue(peakDb, position);
            highestDb = std::max(highestDb, peakDb);
        }
        std::printf("%-7s %6.1f LUFS  %6.1f dBTP  %s\n", label, loudness_.GetLKFS(), highestDb,
                    std::filesystem::absolute(path).string().c_str());
    }

private:
    dsp::Itu1770 loudness_;
    std::vector<dsp::TruePeak> truePeaks_;
};

void Master(const std::string& inputPath, const std::string& outputPath) {
    SoundReader input(inputPath);
    // This constructor throws if the output is the input file, so the input is never truncated
    // while it is being read.
    SoundWriter output(outputPath, input);

    dsp::MaximizerDSP maximizer(kBlockFrames, static_cast<float>(input.SampleRate()), input.Channels());
    maximizer.SetMode(dsp::MaximizerDSP::kBrickwall);
    maximizer.SetThreshold(kThresholdDb);
    maximizer.SetMargin(kMarginDb);
    maximizer.SetRelease(kReleaseMs);

    Meters before(input);
    Meters after(input);
    const auto latency = static_cast<int>(maximizer.GetSystemDelay());
    // The maximizer overwrites the block, so the first meter has to run before it. Both meters see
    // whole blocks, including the silence after the input's end and the delayed start that
    // StreamCompensated keeps out of the file.
    examples::StreamCompensated(input, output, kBlockFrames, latency, [&](float** channels, int frames) {
        before.Process(channels, frames);
        maximizer.Process(static_cast<unsigned>(frames), channels);
        after.Process(channels, frames);
    });
    before.Print("Before", inputPath);
    after.Print("After", outputPath);
}

}  // namespace

int main(int argc, char** argv) {
    return examples::RunAndReport("master", [&] {
        if (argc > 3) throw std::runtime_error("usage: master [input [output]]");
        // The tune is written only when there is no input argument, and only after the argument
        // count has been accepted.
        Master(argc > 1 ? argv[1] : WriteTune("unmastered.wav"), argc > 2 ? argv[2] : "mastered.wav");
    });
}
