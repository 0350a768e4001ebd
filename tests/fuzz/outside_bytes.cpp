// Hands the library what a host reads from files and presets: a float sound file, a graphic equaliser's
// chunk, the records that carry region lists between finders and repairs, transient markers, and packed
// samples. The first byte picks which. None of it may crash or corrupt, and where the data leaves the
// settings in range, the audio that comes out must be finite.

#include <fuzz/fuzz_input.h>
#include <support/measures.h>
#include <support/samples.h>
#include <zerizizerid/buffering/sample_types.h>
#include <zerizizerid/declick/find_clicks.h>
#include <zerizizerid/declick/replace_clicks.h>
#include <zerizizerid/declip/find_clipping.h>
#include <zerizizerid/declip/repair_clipping.h>
#include <zerizizerid/eq/graphic.h>
#include <zerizizerid/silence/delete_silence.h>
#include <zerizizerid/silence/find_levels.h>
#include <zerizizerid/silence/find_silence.h>
#include <zerizizerid/stretch/dezido/dezido_engine.h>
#include <zerizizerid/utils/au_file.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace dsp::test {
namespace {

using utils::Range;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

/// Noise at -6 dBFS with a few clicks and clipped runs, so that finders and repairs have work.
Signal Programme(int channels, std::size_t frames, std::uint32_t seed) {
    Signal signal(channels, frames);
    for (Samples& channel : signal) {
        for (std::size_t i = 0; i < frames; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const float noise = static_cast<float>(static_cast<std::int32_t>(seed)) * 0x1p-32f;
            channel[i] = i % 997 < 5 ? 0.9f : std::clamp(noise * 1.5f, -0.6f, 0.6f);
        }
    }
    return signal;
}

/// A start near the clip, often, or anywhere at all.
std::int64_t Position(FuzzInput& input) {
    switch (input.Byte() % 3) {
        case 0: return input.Word();
        case 1: return static_cast<std::int16_t>(input.Word()) * 8;
        default: return input.Raw<std::int64_t>();
    }
}

std::uint32_t Length(FuzzInput& input) {
    return input.Byte() % 2 == 0 ? input.Byte() : input.Long();
}

/// In ascending order of start, as lists of regions always are; they may overlap or repeat.
std::vector<Range> Regions(FuzzInput& input) {
    std::vector<Range> regions(input.Byte() % 24);
    for (Range& region : regions) {
        region.start = Position(input);
        region.length = Length(input);
        const std::uint8_t handled = input.Byte();
        region.handled = handled < 200 ? 0 : handled < 250 ? 1 : input.Long();
    }
    std::ranges::sort(regions, utils::CompareLowerBound);
    return regions;
}

/// Mostly one list a channel, as AllocateArrays() gives; a record that a host has put together may have more
/// or fewer.
template <class Lists>
void FillLists(FuzzInput& input, Lists& lists) {
    if (input.Byte() % 8 == 0) lists.resize(input.Byte() % 6);
    for (auto& list : lists) {
        const std::vector<Range> regions = Regions(input);
        list.assign(regions.begin(), regions.end());
    }
}

int Channels(FuzzInput& input) {
    return 1 + input.Byte() % 4;
}

/// A float as a preset may hold it: often a plain value, sometimes any bit pattern at all.
float AnyFloat(FuzzInput& input, float low, float high) {
    if (input.Byte() % 4 != 0) return std::lerp(low, high, static_cast<float>(input.Unit()));
    return input.Raw<float>();
}

/// A rate that a host plays, or one that no file should hold.
float RecordRate(FuzzInput& input) {
    constexpr float kOdd[] = {0, -44100, std::numeric_limits<float>::quiet_NaN(), 1};
    switch (input.Byte() % 4) {
        case 0: return 44100;
        case 1: return kOdd[input.Byte() % std::size(kOdd)];
        default: return std::lerp(8000.0f, 384000.0f, static_cast<float>(input.Unit()));
    }
}

void AnalyzeClip(DSPAnalyzer& analyzer, const Signal& clip, long long start) {
    analyzer.SetSelection(start, static_cast<long long>(clip.Frames()));
    analyzer.Start(nullptr);
    Signal copy = clip;
    for (int call = 0; call < 64 && !analyzer.IsCompleted(); ++call)
        analyzer.Analyze(copy.Pointers(), copy.Channels(), static_cast<int>(copy.Frames()));
    analyzer.Done();
}

/// Streams the clip, then the latency in silence, through a clip process in blocks the bytes choose.
Signal ProcessClip(DSPProcess& process, FuzzInput& input, const Signal& clip, long long start) {
    process.SetSelection(start, static_cast<long long>(clip.Frames()));
    process.Start();
    Signal padded = clip;
    constexpr int kMostLatency = 1 << 15;
    padded.Resize(clip.Frames() +
                  static_cast<std::size_t>(std::clamp(process.GetLatency(), 0, kMostLatency)));
    Signal out(clip.Channels(), padded.Frames());
    for (std::size_t first = 0; first < padded.Frames();) {
        // Once the bytes run out, blocks are of a usual size.
        const std::size_t frames =
            std::min<std::size_t>(1 + (input.Word() + 511) % 4096, padded.Frames() - first);
        process.Process(padded.Pointers(first), out.Pointers(first), clip.Channels(),
                        static_cast<int>(frames));
        first += frames;
    }
    process.Done();
    return out;
}

void CheckOrder(const utils::RegionLists& lists) {
    for (const auto& list : lists)
        if (!std::ranges::is_sorted(list, utils::CompareLowerBound)) Fail("a region list lost its order");
}

int ProcessId() {
#ifdef _WIN32
    return _getpid();
#else
    return getpid();
#endif
}

void ReadAll(const std::filesystem::path& path) {
    AuFileReader reader;
    if (!reader.Initialize(path.string().c_str())) return;
    // A host sizes its buffers from the header; one of more channels than this it would refuse.
    const auto channels = static_cast<std::size_t>(reader.GetNumChannels());
    if (channels > 64 || reader.GetSampleRate() == 0) return;
    std::vector<float> interleaved(channels * 7);
    Signal planar(static_cast<int>(channels), 5);
    while (reader.ReadInterleavedBufferFromFile(interleaved.data(), 7) &&
           reader.ReadPlanarBufferFromFile(planar.Pointers(), 5)) {
    }
}

void ReadSoundFile(FuzzInput& input) {
    // Each of the fuzzer's processes has a file of its own.
    const auto path =
        std::filesystem::temp_directory_path() / ("zerizizerid_fuzz_" + std::to_string(ProcessId()) + ".au");
    {
        const std::vector<std::uint8_t> bytes = input.Rest();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ReadAll(path);
    std::filesystem::remove(path);
}

/// Loads a chunk, and checks that every parameter has landed inside its bounds. The flatten switch and the
/// band-count selector are kept as the chunk has them: a selector that names no count keeps the present one.
void LoadChunk(Graphic& eq, std::vector<std::uint8_t> chunk, bool isPreset) {
    if (eq.SetChunk(chunk.data(), static_cast<int>(chunk.size()), isPreset) > static_cast<int>(chunk.size()))
        Fail("SetChunk claims more bytes than it was given");
    void* data = nullptr;
    if (eq.GetChunk(&data, isPreset) != 140 || data == nullptr) Fail("GetChunk gives no chunk");
    for (int index = 0; index < Graphic::kBandCount; ++index) {
        float low = 0;
        float high = 0;
        eq.GetBounds(index, low, high);
        const float value = eq.GetParameter(index);
        if (index != Graphic::kFlatten && !(low <= value && value <= high))
            Fail("a chunk leaves a parameter outside its bounds");
    }
}

void PlayClicks(Graphic& eq, int frames) {
    float frame[2] = {};
    for (int i = 0; i < frames; ++i) {
        frame[0] = frame[1] = i % 64 == 0 ? 0.5f : 0.0f;
        eq.ProcessOneSample(frame, frame);
        if (!std::isfinite(frame[0]) || !std::isfinite(frame[1]))
            Fail("a chunk gives output that is not finite");
    }
}

/// A host loads a preset before playing, or while it plays.
void LoadGraphicChunk(FuzzInput& input) {
    Graphic eq;
    eq.SetChannels(1 + input.Byte() % 2);
    eq.SetSampleRate(input.Byte() % 2 == 0 ? 44100 : 8000 + input.Word() * 3);
    const bool isPreset = input.Byte() % 2 == 0;
    LoadChunk(eq, input.Take(input.Byte() % 2 == 0 ? 140 : input.Byte()), isPreset);
    eq.Resume();
    if (eq.GetLatency() < 0) Fail("a negative latency");
    PlayClicks(eq, 2048);
    const bool updates = input.Byte() % 2 == 0;
    LoadChunk(eq, input.Rest(), !isPreset);
    if (updates) eq.UpdateImpulses();
    PlayClicks(eq, 2048);
}

void RepairClicks(FuzzInput& input) {
    noclick::NOCLICK record;
    noclick::SetDefaultParameter(&record);
    record.numChannels = Channels(input);
    record.sampleRate = RecordRate(input);
    record.threshold = AnyFloat(input, 0, 100);
    record.clickWidth = input.Byte() % 2 == 0 ? input.Byte() : input.Raw<int>();
    noclick::AllocateArrays(&record);
    FillLists(input, record.found);
    record.toRepair = record.found;
    if (input.Byte() % 2 == 0) FillLists(input, record.toRepair);

    const Signal clip = Programme(record.numChannels, 1 + input.Word() % 12000, input.Long());
    const long long start = Position(input);
    if (input.Byte() % 2 == 0) {
        noclick::FindClicks finder(&record);
        AnalyzeClip(finder, clip, start);
        CheckOrder(finder.GetParam()->found);
        return;
    }
    noclick::ReplaceClicks replacer(&record);
    const Signal out = ProcessClip(replacer, input, clip, start);
    if (!AllFinite(out)) Fail("repaired clicks are not finite");
    CheckOrder(replacer.GetParam()->found);
}

void RepairClipped(FuzzInput& input) {
    noclip::NOCLIPPING record;
    noclip::SetDefaultParameter(&record);
    record.numChannels = Channels(input);
    record.sampleRate = RecordRate(input);
    record.fftLength = input.Byte() % 2 == 0 ? 4 << input.Byte() % 7 : input.Raw<std::int32_t>();
    record.minRunLength = input.Byte() % 2 == 0 ? input.Byte() % 8 : input.Raw<std::int32_t>();
    record.gainDB = AnyFloat(input, -24, 0);
    record.useFFTInterpolation = input.Byte() % 2 == 0;
    record.tolerancePercent = AnyFloat(input, 0, 100);
    record.useHardLimit = input.Byte() % 2 == 0;
    record.fillInMargin = input.Byte() % 2 == 0 ? input.Byte() : input.Raw<std::int32_t>();
    noclip::AllocateArrays(&record);
    if (input.Byte() % 8 == 0) {
        record.channelMin.resize(input.Byte() % 6);
        record.channelMax.resize(input.Byte() % 6);
        record.railCount.resize(input.Byte() % 6);
    }
    for (float& low : record.channelMin) low = AnyFloat(input, -1, 0);
    for (float& high : record.channelMax) high = AnyFloat(input, 0, 1);
    for (std::int32_t& rails : record.railCount) rails = input.Raw<std::int32_t>();
    FillLists(input, record.found);
    record.toRepair = record.found;

    const Signal clip = Programme(record.numChannels, 1 + input.Word() % 12000, input.Long());
    const long long start = Position(input);
    if (input.Byte() % 2 == 0) {
        noclip::FindClipping finder(&record);
        finder.SetIOConfig(record.numChannels, record.sampleRate);
        AnalyzeClip(finder, clip, start);
        CheckOrder(finder.GetParam()->found);
        return;
    }
    long long pre = 0;
    long long post = 0;
    noclip::RepairClipping::GetPrePostRoll(pre, post);
    noclip::RepairClipping repairer(&record, static_cast<int>(pre), static_cast<int>(post));
    const Signal out = ProcessClip(repairer, input, clip, start);
    const bool inRange = std::isfinite(record.gainDB) && std::abs(record.gainDB) <= 64;
    if (inRange && !AllFinite(out)) Fail("repaired clipping is not finite");
    CheckOrder(repairer.GetParam()->found);
}

void FindAndDeleteSilence(FuzzInput& input) {
    nosilence::SilenceParam record;
    nosilence::SetDefaultParameter(&record);
    record.channels = Channels(input);
    record.sampleRate = RecordRate(input);
    record.silenceThresholdDb = AnyFloat(input, -90, 0);
    record.soundThresholdDb = AnyFloat(input, -90, 0);
    record.minSilenceMs = AnyFloat(input, 0, 1000);
    record.minSoundMs = AnyFloat(input, 0, 1000);
    record.reportSound = input.Byte() % 2 == 0;
    nosilence::AllocateArrays(&record);
    FillLists(input, record.found);
    FillLists(input, record.toDelete);

    Signal clip = Programme(record.channels, 36 + input.Word() % 12000, input.Long());
    for (Samples& channel : clip)
        std::fill(channel.begin() + channel.size() / 3, channel.end() - channel.size() / 3, 0.0f);
    const long long start = Position(input);
    switch (input.Byte() % 3) {
        case 0: {
            nosilence::FindLevels finder(&record);
            finder.SetIOConfig(record.channels, record.sampleRate);
            AnalyzeClip(finder, clip, start);
            break;
        }
        case 1: {
            nosilence::FindSilence finder(&record);
            finder.SetIOConfig(record.channels, record.sampleRate);
            AnalyzeClip(finder, clip, start);
            for (const auto& list : finder.GetParam()->found)
                if (!std::ranges::is_sorted(list, utils::CompareLowerBound))
                    Fail("found silences out of order");
            break;
        }
        default: {
            nosilence::DeleteSilence deleter(&record);
            if (ProcessClip(deleter, input, clip, start).Slice(0, clip.Frames()) != clip)
                Fail("deleting silence changed the audio");
        }
    }
}

stretch::dezido::DezidoEngine& Engine() {
    using stretch::dezido::DezidoEngine;
    static const std::unique_ptr<DezidoEngine, void (*)(DezidoEngine*)> engine = [] {
        DezidoEngine* created = nullptr;
        DezidoEngine::Create(&created);
        return std::unique_ptr<DezidoEngine, void (*)(DezidoEngine*)>(created, DezidoEngine::Destroy);
    }();
    return *engine;
}

void LoadTransientMarkers(FuzzInput& input) {
    using stretch::dezido::DezidoEngine;
    using stretch::dezido::ProcessingInfo;
    using stretch::dezido::TransientMarker;
    DezidoEngine& engine = Engine();
    const int channels = 1 + input.Byte() % 2;
    ProcessingInfo* stream = nullptr;
    // At a low rate the stream's second of delay passes quickly enough for a fuzzer.
    // Modes 5 to 9 halve the hops again and again, which only makes the fuzzer slow.
    constexpr int kModes[] = {0, 1, 2, 3, 4, 10, 11, 12};
    engine.CreateProcessingInfo(&stream, channels, 8000, kModes[input.Byte() % std::size(kModes)], true,
                                false, 40, 1024);
    if (!stream) Fail("no vocoder stream");
    engine.SetStretchFactor(stream, 0.5 + input.Unit());

    std::vector<TransientMarker> markers(input.Byte() % 32);
    for (TransientMarker& marker : markers) {
        const std::uint8_t kind = input.Byte();
        // A stream keeps a byte for every 32 frames up to its last marker, so the fuzzer stays within hours
        // of audio, or goes far past any stream, where a marker is passed over.
        marker.position = kind < 128   ? input.Word() * 4
                          : kind < 250 ? input.Long() >> 6
                                       : input.Raw<std::uint64_t>() | std::uint64_t{1} << 62;
        marker.strength = AnyFloat(input, 0, 1);
        marker.reserved = kind == 255 ? input.Long() : 0;
    }
    std::ranges::sort(markers, {}, &TransientMarker::position);
    const unsigned count = input.Byte() % 2 == 0 ? static_cast<unsigned>(markers.size()) : input.Byte();
    if (engine.SetTransientMarkers(stream, std::min<unsigned>(count, static_cast<unsigned>(markers.size())),
                                   markers.data()) > markers.size())
        Fail("took more markers than there were");

    const Signal clip = Programme(channels, 1 + input.Word() % 4000, input.Long());
    Signal out(channels, 512);
    unsigned offered = 0;
    for (int call = 0; call < 12 && !engine.IsFinished(stream); ++call) {
        const unsigned left = static_cast<unsigned>(clip.Frames()) - offered;
        Signal rest = clip.Slice(offered);
        if (rest.Frames() == 0) rest = Signal(channels, 1);
        unsigned consumed = 0;
        unsigned produced = 0;
        engine.ProcessBuffered(stream, rest.Pointers(), std::max(left, 1u), &consumed, 0, out.Pointers(), 512,
                               &produced, 0, left == 0 ? 0 : left, 0, nullptr);
        offered += std::min(consumed, left);
        if (!AllFinite(out.Slice(0, produced))) Fail("stretched audio is not finite");
    }
    engine.DestroyProcessingInfo(stream);
}

/// Packed samples as a file holds them, in a format that its header names. Every integer code must come
/// back from float unchanged.
void ConvertSampleBytes(FuzzInput& input) {
    const AudioSampleType type = input.Byte() % 2 == 0 ? GetSampleTypeFromBitsPerSample(input.Raw<int>())
                                                       : static_cast<AudioSampleType>(input.Byte() % 6);
    const std::vector<std::uint8_t> bytes = input.Rest();
    const auto width = static_cast<std::size_t>(GetBytesPerSampleFromSampleType(type));
    std::vector<float> floats(bytes.size() / std::max<std::size_t>(width, 1) + 1, 7.0f);
    const int count = width == 0 ? 1 : static_cast<int>(bytes.size() / width);
    ConvertBufferToFloats(bytes.data(), floats.data(), count, type);
    if (width == 0) {
        if (floats[0] != 7.0f) Fail("a type that names no format wrote a sample");
        return;
    }
    if (floats[static_cast<std::size_t>(count)] != 7.0f) Fail("a conversion wrote past its count");
    if (type == AudioSampleType::k32BitFloat) return;

    if (!std::all_of(floats.begin(), floats.begin() + count, [](float x) { return std::abs(x) <= 1; }))
        Fail("an integer sample converts beyond full scale");
    std::vector<std::uint8_t> back(static_cast<std::size_t>(count) * width);
    ConvertBufferFromFloats(floats.data(), back.data(), count, type);
    if (!std::equal(back.begin(), back.end(), bytes.begin()))
        Fail("an integer code does not survive the trip");
}

using Reader = void (*)(FuzzInput&);

// New readers go at the end, so that the kept inputs keep their meaning.
constexpr Reader kReaders[] = {ReadSoundFile,        LoadGraphicChunk,     RepairClicks,      RepairClipped,
                               FindAndDeleteSilence, LoadTransientMarkers, ConvertSampleBytes};

}  // namespace
}  // namespace dsp::test

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dsp::test;
    if (size == 0) return 0;
    FuzzInput input(data, size);
    kReaders[input.Byte() % std::size(kReaders)](input);
    return 0;
}
