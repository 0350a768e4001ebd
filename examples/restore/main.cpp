// Removes the clicks from a sound file in two passes: one to find them, one to repair them.
//
//   restore [input [output]]
//
// The output defaults to restored.wav. Without an input it first writes a scratched chord to scratched.wav.

#include <sound_file.h>
#include <zerizizerid/declick/find_clicks.h>
#include <zerizizerid/declick/replace_clicks.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>

namespace {

using dsp::noclick::NOCLICK;
using dsp::utils::Range;
using examples::Block;
using examples::SoundReader;
using examples::SoundWriter;

constexpr int kBlockFrames = 512;

/// Three seconds of a swelling chord over faint hiss, with a click every quarter of a second.
std::string WriteScratchedChord(const std::string& path) {
    constexpr int kSampleRate = 44100;
    // 11025 frames. The clicks fall on frames 5512, 16537 and so on, twelve in the three seconds.
    constexpr int kClickSpacing = kSampleRate / 4;
    // Seeded with its default, so each run writes the same hiss.
    std::minstd_rand random;
    Block sound(1, 3 * kSampleRate);
    for (int i = 0; i < sound.Frames(); ++i) {
        double sample = 0.002 * (static_cast<double>(random()) / std::minstd_rand::max() - 0.5);
        for (const double hz : {220.0, 277.2, 329.6})
            sample += 0.1 * std::sin(2 * std::numbers::pi * hz * i / kSampleRate);
        // Half a sine period fades the chord and the hiss in and out. The click is added after
        // this, so it keeps its height of 0.5 even where the chord is quiet.
        sample *= std::sin(std::numbers::pi * i / sound.Frames());
        sound.Channels()[0][i] =
            static_cast<float>(i % kClickSpacing == kClickSpacing / 2 ? sample + 0.5 : sample);
    }
    SoundWriter file(path, 1, kSampleRate);
    file.Write(sound, 0, sound.Frames());
    file.Close();
    return path;
}

// Takes a reader of its own, because it reads through to the end. Restore's other reader stays at
// the first frame, ready for Repair.
NOCLICK Find(SoundReader input) {
    NOCLICK record;
    // The defaults are filled in first, so that the file's own rate and channel count replace them
    // before the arrays are allocated.
    SetDefaultParameter(&record);
    record.sampleRate = static_cast<float>(input.SampleRate());
    record.numChannels = input.Channels();
    AllocateArrays(&record);

    dsp::noclick::FindClicks finder(&record);
    finder.SetSelection(0, input.Frames());
    finder.Start(nullptr);
    Block block(input.Channels(), finder.GetDesiredBlockSize());
    // The finder decides when it has enough, not the end of the file. Read pads with silence, so
    // blocks past the end are still valid.
    while (!finder.IsCompleted()) {
        input.Read(block);
        finder.Analyze(block.Channels(), input.Channels(), block.Frames());
    }
    finder.Done();
    // Returned as a copy, since the finder goes out of scope here.
    return *finder.GetParam();
}

/// An editor would let its user choose. This takes every click, and joins the finds that overlap.
std::vector<Range> Choose(const std::vector<Range>& found) {
    std::vector<Range> chosen;
    for (const Range& click : found) {
        // Compares with the last chosen range only, so the finds must be sorted by start. A find
        // that begins exactly where the last one ends is joined too.
        if (chosen.empty() || click.start > chosen.back().start + chosen.back().length)
            chosen.push_back(click);
        Range& last = chosen.back();
        // With 10 frames from 100 and 20 frames from 105, the length becomes max(10, 5 + 20) = 25,
        // so the range covers both. For a range just added, this changes nothing.
        last.length =
            std::max(last.length, static_cast<std::uint32_t>(click.start - last.start) + click.length);
    }
    return chosen;
}

// Works on the ranges in toRepair. Restore replaces its record with the returned copy, and reads
// the handled flags from that.
NOCLICK Repair(const NOCLICK& record, SoundReader& input, SoundWriter& output) {
    dsp::noclick::ReplaceClicks replacer(&record);
    replacer.SetSelection(0, input.Frames());
    replacer.Start();
    examples::StreamCompensated(
        input, output, kBlockFrames, replacer.GetLatency(),
        [&](float** io, int frames) { replacer.Process(io, io, input.Channels(), frames); });
    replacer.Done();
    return *replacer.GetParam();
}

void Restore(const std::string& inputPath, const std::string& outputPath) {
    SoundReader input(inputPath);
    SoundWriter output(outputPath, input);

    NOCLICK record = Find(SoundReader(inputPath));
    // Works channel by channel and writes into existing elements, so toRepair must already be at
    // least as long as found.
    std::ranges::transform(record.found, record.toRepair.begin(), Choose);
    record = Repair(record, input, output);

    for (int c = 0; c < record.numChannels; ++c) {
        // These are the joined ranges, so two overlapping finds count as one click in the report.
        const std::vector<Range>& clicks = record.toRepair[c];
        std::printf("Channel %d: repaired %td of %zu clicks\n", c + 1,
                    std::ranges::count_if(clicks, &Range::handled), clicks.size());
    }
    std::printf("Wrote %s\n", std::filesystem::absolute(outputPath).string().c_str());
}

}  // namespace

int main(int argc, char** argv) {
    return examples::RunAndReport("restore", [&] {
        if (argc > 3) throw std::runtime_error("usage: restore [input [output]]");
        Restore(argc > 1 ? argv[1] : WriteScratchedChord("scratched.wav"),
                argc > 2 ? argv[2] : "restored.wav");
    });
}
