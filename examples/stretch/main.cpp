// Changes the duration and the pitch of a sound file with the dezido engine.
//
//   stretch input output factor [semitones [music|voice]]
//
// The output is exactly `factor` times as long as the input. Music, the default, goes through the vocoder; a
// voice is spliced in the time domain and keeps its formants.

#include <sound_file.h>
#include <zerizizerid/stretch/dezido/dezido_engine.h>

#include <cstdio>
#include <cstdlib>

namespace {

using dsp::stretch::dezido::DezidoEngine;
using dsp::stretch::dezido::ProcessingInfo;
using examples::Block;
using examples::SoundReader;
using examples::SoundWriter;

constexpr unsigned kBlockFrames = 4096;
constexpr int kVocoderMode = 2;
constexpr float kSegmentMs = 20;

struct Settings {
    double factor;
    double semitones;
    bool voice;
};

/// One stream, from its first block to its last frame.
class Stretcher {
public:
    Stretcher(const SoundReader& input, const Settings& settings) : out_(input.Channels(), kBlockFrames) {
        DezidoEngine* engine = nullptr;
        DezidoEngine::Create(&engine);
        engine_.reset(engine);
        if (engine)
            engine->CreateProcessingInfo(&stream_, input.Channels(), input.SampleRate(), kVocoderMode,
                                         !settings.voice, false, kSegmentMs, kBlockFrames);
        if (!stream_) throw std::runtime_error("cannot create a stream for " + input.Path());
        engine->SetStretchFactor(stream_, settings.factor);
        engine->SetPitchShift(stream_, settings.semitones);
        engine->SetFormantPreserve(stream_, settings.voice);
    }

    ~Stretcher() { engine_->DestroyProcessingInfo(stream_); }

    /// Writes all that the block gives, and returns its length. Once it has been told where the stream ends,
    /// the engine does not ask for more input but flushes itself.
    long long Process(Block& in, unsigned frames, bool isLast, SoundWriter& output) {
        long long written = 0;
        bool hadInput = true;
        for (unsigned start = 0, consumed = 0; hadInput && !engine_->IsFinished(stream_); start += consumed) {
            const unsigned left = frames - start;
            unsigned produced = 0;
            hadInput = engine_->ProcessBuffered(stream_, in.Channels(), left, &consumed, start,
                                                out_.Channels(), kBlockFrames, &produced, 0,
                                                isLast ? left : DezidoEngine::kNoEnd, 0, nullptr);
            output.Write(out_, 0, static_cast<int>(produced));
            written += produced;
        }
        return written;
    }

private:
    std::unique_ptr<DezidoEngine, decltype(&DezidoEngine::Destroy)> engine_{nullptr, DezidoEngine::Destroy};
    ProcessingInfo* stream_ = nullptr;
    Block out_;
};

void Stretch(const std::string& inputPath, const std::string& outputPath, const Settings& settings) {
    SoundReader input(inputPath);
    SoundWriter output(outputPath, input);
    Stretcher stretcher(input, settings);

    Block block(input.Channels(), kBlockFrames);
    long long read = 0;
    long long written = 0;
    for (bool isLast = false; !isLast;) {
        const auto frames = static_cast<unsigned>(input.Read(block));
        isLast = frames < kBlockFrames;
        read += frames;
        written += stretcher.Process(block, frames, isLast, output);
    }
    output.Close();
    std::printf("%lld frames became %lld in %s\n", read, written, outputPath.c_str());
}

double NumberWithin(const char* text, double low, double high, const char* complaint) {
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(low <= value && value <= high)) throw std::runtime_error(complaint);
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    return examples::RunAndReport("stretch", [&] {
        const std::string material = argc > 5 ? argv[5] : "music";
        if (argc < 4 || argc > 6 || (material != "music" && material != "voice"))
            throw std::runtime_error("usage: stretch input output factor [semitones [music|voice]]");
        Stretch(
            argv[1], argv[2],
            {.factor = NumberWithin(argv[3], 0.125, 8, "the factor must be from 0.125 to 8"),
             .semitones = argc > 4 ? NumberWithin(argv[4], -36, 36, "the shift must be from -36 to 36") : 0,
             .voice = material == "voice"});
    });
}
