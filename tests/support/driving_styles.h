/*
 * Picks, at compile time, how to build, prepare, run and reset a class and ask its latency, from
 * its bases and the calls that compile on it. An object comes from Make, goes through Prepare and
 * is then fed blocks by the function that Process returns. Where a class fits several branches the
 * first one wins, so their order matters. The lambdas capture nothing, so all state lives in the
 * object.
 */
#pragma once

/// @file
/// The usual ways to drive the library's classes, told apart by a class's base or members. They are
/// the defaults of an Entry. Each function gives null for a class that has no such member.

#include <support/processor.h>
#include <zerizizerid/framework/audio_processor.h>
#include <zerizizerid/framework/dsp_analyzer.h>
#include <zerizizerid/framework/dsp_process.h>

#include <concepts>

namespace dsp::test::usual {

template <class T>
concept ClipProcess = std::derived_from<T, DSPProcess>;

template <class T>
concept ClipAnalyzer = std::derived_from<T, DSPAnalyzer>;

template <class T>
concept ClipDriven = ClipProcess<T> || ClipAnalyzer<T>;

template <class T>
concept BlockProcessor = std::derived_from<T, AudioProcessor>;

template <class T>
std::function<std::shared_ptr<T>(const Format&)> Make() {
    // A class that can be built either way is given the format.
    if constexpr (std::constructible_from<T, const Format&>)
        return [](const Format& format) { return std::make_shared<T>(format); };
    else if constexpr (std::default_initializable<T>)
        return [](const Format&) { return std::make_shared<T>(); };
    else
        return nullptr;
}

// The selection covers the whole clip, from 0 to totalFrames. A refusal throws before Start, so a
// refused format is never started.
inline void StartClip(DSPProcess& process, const Format& format) {
    process.SetIOConfig(format.channels, format.FloatRate());
    if (!process.SetSelection(0, format.totalFrames)) throw FormatRefused("the selection is refused");
    process.Start();
}

inline void StartClip(DSPAnalyzer& analyzer, const Format& format) {
    analyzer.SetIOConfig(format.channels, format.FloatRate());
    if (!analyzer.SetSelection(0, format.totalFrames)) throw FormatRefused("the selection is refused");
    analyzer.Start(nullptr);
}

template <class T>
void Prepare([[maybe_unused]] T& object, [[maybe_unused]] const Format& format) {
    // A class with neither base is left as Make built it. The cast reaches the base's SetMode even
    // where the class declares another that hides it.
    if constexpr (ClipDriven<T>)
        StartClip(object, format);
    else if constexpr (BlockProcessor<T>)
        static_cast<AudioProcessor&>(object).SetMode(format.channels, format.sampleRate, format.maxFrames);
}

/// Asking whether an analyser is complete is also what moves it on to its next pass.
inline void AnalyzeUntilComplete(DSPAnalyzer& analyzer, Block& block) {
    // Once the analyser is complete, further blocks are dropped, so a caller may keep sending
    // them.
    if (analyzer.IsCompleted()) return;
    analyzer.Analyze(block.in, block.channels, block.frames);
    static_cast<void>(analyzer.IsCompleted());
}

template <class T>
std::function<void(T&, Block&)> Process() {
    // A class's own Process(Block&) comes before the clip calls, so a clip class can override its
    // usual driving by having one. The two orders of in, out and frames can't be confused, as a
    // pointer doesn't convert to a frame count. ProcessInPlace is handed b.out alone and never
    // sees b.in.
    if constexpr (requires(T & t, Block & b) { t.Process(b); })
        return [](T& t, Block& b) { t.Process(b); };
    else if constexpr (ClipProcess<T>)
        return [](T& t, Block& b) { t.Process(b.in, b.out, b.channels, b.frames); };
    else if constexpr (ClipAnalyzer<T>)
        return AnalyzeUntilComplete;
    else if constexpr (requires(T & t, Block & b) { t.Process(b.in, b.frames, b.out); })
        return [](T& t, Block& b) { t.Process(b.in, b.frames, b.out); };
    else if constexpr (requires(T & t, Block & b) { t.Process(b.in, b.out, b.frames); })
        return [](T& t, Block& b) { t.Process(b.in, b.out, b.frames); };
    else if constexpr (requires(T & t, Block & b) { t.ProcessInPlace(b.frames, b.out); })
        return [](T& t, Block& b) { t.ProcessInPlace(b.frames, b.out); };
    else
        return nullptr;
}

/// Null for a clip process or analyser, which is reset by being prepared again.
template <class T>
std::function<void(T&)> Reset() {
    if constexpr (!ClipDriven<T> && requires(T & t) { t.Reset(); })
        return [](T& t) { t.Reset(); };
    else
        return nullptr;
}

template <class T>
std::function<double(T&)> Latency() {
    // An analyser is asked through its base; for others, GetLatency is preferred to GetSystemDelay
    // when a class has both.
    if constexpr (ClipAnalyzer<T>)
        return [](DSPAnalyzer& analyzer) { return static_cast<double>(analyzer.GetLatency()); };
    else if constexpr (requires(T & t) { t.GetLatency(); })
        return [](T& t) { return static_cast<double>(t.GetLatency()); };
    else if constexpr (requires(T & t) { t.GetSystemDelay(); })
        return [](T& t) { return static_cast<double>(t.GetSystemDelay()); };
    else
        return nullptr;
}

}  // namespace dsp::test::usual
