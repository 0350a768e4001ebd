#pragma once

/// @file
/// How to describe a processor to the contract tests and the benchmarks. Entries live in
/// `tests/support/catalogue/<family>.cpp` (or `<family>_*.cpp`), use only what the library exports,
/// and know nothing of GoogleTest. CONTRIBUTING.md has an example of each kind.
///
///     const Catalogued kEcho = Entry<Echo>{
///         .name = "delay/Echo",
///         .make = [](const Format& f) { return std::make_unique<Echo>(f.sampleRate, f.channels); },
///         .parameters = {{"feedback", 0, 0.9, &Echo::SetFeedback}},
///     };

#include <kivmediatypes/channel_layout.h>
#include <support/driving_styles.h>
#include <support/processor.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace dsp::test {

/// A value that a host may change between any two blocks.
template <class T>
struct Parameter {
    std::string name;
    double low;
    double high;
    std::function<void(T&, double)> set;
    Scale scale = Scale::kLinear;
    std::vector<double> clampedAt = {};  ///< As in ParameterRange.
    std::vector<double> alsoTakes = {};  ///< As in ParameterRange.
};

/// A whole value as a host's integer of type `Integer`: through a 64-bit one, so that -1 reaches an unsigned
/// setter as its largest value. A parameter of Scale::kWhole gets nothing else, and anything else is a
/// fault of the tests.
template <class Integer>
Integer AsWhole(double value) {
    constexpr double kLargest = 0x1p53;
    if (!(std::abs(value) <= kLargest) || value != std::floor(value))
        throw std::logic_error("a whole parameter was given " + std::to_string(value));
    return static_cast<Integer>(static_cast<long long>(value));
}

/// What ParameterRange adds to the bounds that `GetBounds` gives an indexed parameter.
struct IndexedEnds {
    int index;
    std::vector<double> clampedAt = {};  ///< As in ParameterRange.
    std::vector<double> alsoTakes = {};  ///< As in ParameterRange.
};

/// Binds a setter of one integer, for a parameter of Scale::kWhole.
template <class T, class Integer>
std::function<void(T&, double)> Whole(void (T::*set)(Integer)) {
    return [set](T& object, double value) { (object.*set)(AsWhole<Integer>(value)); };
}

/// Name only the fields whose defaults do not fit, in this order. A pointer to a member serves wherever
/// a lambda does.
///
/// `T` is the class itself or, where a host needs more than one object or call (an engine behind a
/// factory, a repair with its record), a small class of the entry's own with a constructor from
/// `const Format&` and a `Process(Block&)`.
template <class T>
struct Entry {
    /// "family/Class", or "family/Class/variant" where modes differ enough to be listed apart.
    std::string name;

    Kind kind = usual::ClipAnalyzer<T> ? Kind::kAnalyzer : Kind::kEffect;

    /// Builds it, with settings under which it has work to do. By default `T(format)` or `T()`.
    std::function<std::shared_ptr<T>(const Format&)> make = usual::Make<T>();

    /// Follows `make`. By default `SetMode` for a block processor; `SetIOConfig`, `SetSelection` and
    /// `Start` for a clip process or analyser. A lambda that does more can call usual::Prepare().
    std::function<void(T&, const Format&)> prepare = usual::Prepare<T>;

    /// By default `Process(block)`, `Process(in, frames, out)`, `Process(in, out, frames)` or
    /// `ProcessInPlace(frames, channels)`; for a clip process `Process(in, out, channels, frames)`, and for a
    /// clip analyser `Analyze`.
    std::function<void(T&, Block&)> process = usual::Process<T>();

    /// By default `Reset`; a clip process or analyser is prepared again.
    std::function<void(T&)> reset = usual::Reset<T>();

    /// In output frames. By default `GetLatency` or `GetSystemDelay`.
    std::function<double(T&)> latency = usual::Latency<T>();

    /// Ends the stream and gives what was measured. An analyser must have it; an effect may.
    std::function<Readings(T&)> read{};

    std::vector<Parameter<T>> parameters{};

    /// The number of indices that `SetParameter(index, value)` takes; `GetBounds` gives their ranges.
    int indexedParameters = 0;
    std::vector<IndexedEnds> indexedEnds{};

    /// For the latency test alone, where the settings of `make` bury the input (a wet reverb).
    std::function<void(T&)> makeTransparent{};

    Limits limits{};
    OutputShape output{};
    Checks checks{};

    /// A promise that cannot apply, such as in-place use of a generator, needs no waiver.
    std::vector<Waiver> waived{};

    Processor Describe() const;
};

/// The first `format.channels` of L R C LFE Ls Rs, for constructors that take a layout.
inline kivmediatypes::AudioChannelLayout LayoutOf(const Format& format) {
    auto layout = kivmediatypes::CreateBroadcast51ChannelLayout();
    layout.resize(format.channels, kivmediatypes::AudioChannelDescription::kCenter);
    return layout;
}

template <class T>
class EntryInstance final : public Instance {
public:
    EntryInstance(const Entry<T>& entry, const Format& format) : entry_(entry), format_(format) {
        if (!entry.make || !entry.process) throw std::logic_error(entry.name + " needs .make and .process");
        object_ = entry.make(format);
        Prepare();
        for (int index = 0; index < entry.indexedParameters; ++index) AddIndexedParameter(index);
        for (const Parameter<T>& p : entry_.parameters)
            ranges_.push_back({p.name, p.low, p.high, p.scale, p.clampedAt, p.alsoTakes});
    }

    void Process(Block& block) override { entry_.process(*object_, block); }

    void Reset() override {
        if (entry_.reset)
            entry_.reset(*object_);
        else if (usual::ClipDriven<T>)
            Prepare();
    }

    void Prepare(const Format& format) override {
        format_ = format;
        Prepare();
    }

    double Latency() override { return entry_.latency ? entry_.latency(*object_) : 0; }
    Readings Read() override { return entry_.read ? entry_.read(*object_) : Readings{}; }
    const std::vector<ParameterRange>& Parameters() const override { return ranges_; }
    void SetParameter(std::size_t index, double value) override {
        entry_.parameters[index].set(*object_, value);
    }

    void MakeTransparent() override {
        if (entry_.makeTransparent) entry_.makeTransparent(*object_);
    }

private:
    void Prepare() {
        if (entry_.prepare) entry_.prepare(*object_, format_);
    }

    void AddIndexedParameter([[maybe_unused]] int index) {
        if constexpr (requires(T & t, float& bound) {
                          t.GetBounds(0, bound, bound), t.SetParameter(0, bound);
                      }) {
            float low = 0;
            float high = 0;
            object_->GetBounds(index, low, high);
            const auto set = [index](T& t, double value) {
                t.SetParameter(index, static_cast<float>(value));
            };
            Parameter<T> parameter{"parameter " + std::to_string(index), low, high, set};
            if (const auto ends = std::ranges::find(entry_.indexedEnds, index, &IndexedEnds::index);
                ends != entry_.indexedEnds.end()) {
                parameter.clampedAt = ends->clampedAt;
                parameter.alsoTakes = ends->alsoTakes;
            }
            entry_.parameters.push_back(std::move(parameter));
        } else {
            throw std::logic_error(entry_.name + " has no GetBounds and SetParameter by index");
        }
    }

    Entry<T> entry_;
    Format format_;
    std::shared_ptr<T> object_;
    std::vector<ParameterRange> ranges_;
};

template <class T>
Processor Entry<T>::Describe() const {
    return {
        .name = name,
        .kind = kind,
        .resets = reset != nullptr || usual::ClipDriven<T>,
        .reportsLatency = latency != nullptr,
        .limits = limits,
        .output = output,
        .checks = checks,
        .waived = waived,
        .create = [entry = *this](const Format& f) { return std::make_unique<EntryInstance<T>>(entry, f); },
    };
}

}  // namespace dsp::test
