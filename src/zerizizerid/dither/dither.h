#pragma once

#include <kivcore/export.h>
#include <zerizizerid/dither/dither_params.h>

#include <memory>
#include <span>
#include <vector>

namespace dsp {

/// Reduces the word length of up to 32 channels, with dither and noise shaping. The output stays in float,
/// and holds only values of the target word.
///
/// Make the settings, then call Process() for each block; setters between blocks act at once. There is no
/// latency. The shaping filter is designed only when the density, shaping, adaptive mode or strength changes.
/// So an object left at those defaults does not shape, and a new rate, crossover or custom curve waits for
/// the next such change.
///
/// Each channel's noise has a seed of its own, the same in every object, so that objects with the same
/// settings give the same output for the same input. Designing allocates, and so does every analysis of the
/// adaptive modes. One thread at a time.
///
/// The setters of numbers refuse NaN and the infinities, and keep the value they had. Once a setting is back,
/// what it left in the error feedback is gone within as many frames as the filter has weights (at most 256).
class ZERIZIZERID_API Dither {
public:
    class Stream;

    /// The settings, of which every stream holds a copy.
    struct Params {
        float sampleRate = 44100;
        double strengthDb = 20;
        DitherPDF pdf = DitherPDF::kTriangular;
        DitherShaping shaping = DitherShaping::kContoured;
        DitherAdaptive adaptive = DitherAdaptive::kOff;
        bool symmetric = true;
        int targetBits = 16;
        double ditherAmount = 1;
        std::shared_ptr<std::vector<double>> customPoints;  ///< Null without a custom curve.
        double adaptiveMarginDb = 12;
        double adaptiveAllowanceDb = 20;
        double crossoverHz = 0;
        double curveShift = 0;  ///< What takes a built-in curve to the crossover.
    };

    /// The bits of a format word of ProcessTest(). Mono overrules stereo, and a wider sample a narrower one.
    static constexpr int kFormatMono = 0x01;
    static constexpr int kFormatStereo = 0x02;  ///< Interleaved.
    static constexpr int kFormatUnsigned8 = 0x08;
    static constexpr int kFormatSigned16 = 0x10;
    static constexpr int kFormatFloat = 0x20;

    Dither();
    Dither(const Dither&) = delete;
    Dither& operator=(const Dither&) = delete;
    ~Dither();

    /// Starts a stream on every channel, with the shaping fading in over its first block's first 64 frames;
    /// a first block of fewer than 5 frames has no fade.
    /// The noise goes on where it was, so only a new object repeats the output of another.
    void Initialize();
    /// Releases the work areas, and keeps the settings and the filters.
    void Deinitialize();
    int IsInitialized() const { return initialized_; }

    /// Initialises if need be, and returns `frames`. `out` may be `in`. The adaptive modes analyse only where
    /// more than 512 frames of the block lie ahead. A NaN, an infinity or a sample beyond 2^20 in magnitude
    /// counts as 0, and comes out as dithered silence; any other sample beyond full scale is clipped.
    int Process(float** in, float** out, int frames);

    /// Process() for one or two channels in stored formats, whatever the channel count. What a format word
    /// leaves unsaid is read as silence, or not written. Allocates.
    int ProcessTest(void* in, int inFormat, void* out, int outFormat, int frames);

    int GetMaxChannels() const { return kMaxChannels; }
    /// 1 by default. Refused while initialised. Returns the count in force. At most GetMaxChannels(), one
    /// for each of its noise streams: a larger count is taken as that.
    int SetNumChannels(int channels);

    /// Refuses a rate beyond 1 Hz to 768 kHz, and keeps its own.
    void SetSampleRate(float sampleRate);
    /// From 1 to 32; 16 by default. A count beyond them is taken as the nearer of them.
    void SetDitherToBits(int bits);
    /// Rounds to the nearest step unless `symmetric` is 0, which rounds down.
    void SetSymmetric(int symmetric);
    void SetDitheringType(DitherPDF pdf, DitherShaping shaping, DitherAdaptive adaptive);
    /// Scales the dither noise; 1 by default.
    void SetDitherAmount(double amount);
    double GetDitherAmount() const { return params_.ditherAmount; }

    /// The span in dB between the highest and the lowest of the error's spectrum; 20 by default.
    void SetStrength(double strengthDb);
    double GetStrength() const { return params_.strengthDb; }
    /// These set the strength of a built-in curve by how many dB the error rises above its unshaped level, or
    /// falls below it. The one set last is upheld through changes of curve, rate and crossover.
    void SetBoostBy(double boostDb);
    void SetCutBy(double cutDb);
    double GetBoostBy() const;
    double GetCutBy() const;

    /// Moves a built-in curve to pass the unshaped level at `hz`, at least 0.18 of the rate. 0, the default,
    /// leaves it where it is.
    void SetCrossoverHz(double hz);

    /// Copies `count` (x, y) pairs. x rises from 0 to 1 over half the rate, and the error is pushed up where
    /// y is 0 and down where it is 1. A count of 0 removes the curve.
    void SetCustomShape(int count, double* points);
    /// Returns the count, and points to the object's own copy, or to null.
    int GetCustomShape(double** points);

    /// The error may rise where the signal is more than `marginDb` (12) above it, and keeps within a further
    /// `allowanceDb` (20) of it. A value that is not positive changes nothing.
    void SetAdaptiveParams(double marginDb, double allowanceDb);

    /// Makes the shaping fade out over the last 64 frames of every later block, for the object's whole life.
    /// Has no effect unless initialised.
    void SetLastFrame();

    /// Moves the x values of a curve that was drawn for 44100 Hz to another rate, and adds `shift` to those
    /// from `firstShifted` on. Above 44100 Hz a shift of 0 stands for one that grows with the rate.
    void AdjustFilterToSampleRate(double shift, double* points, int count, int firstShifted,
                                  double sampleRate);

private:
    static constexpr int kMaxChannels = 32;

    enum class StrengthSource { kStrength, kBoost, kCut };

    std::span<Stream> StreamsInUse();
    void UpdateStreams(bool recompute);
    double FitCurveToCrossover();
    void DeriveStrength(double offset);
    double ComputeOffsetValue(double shift, double* crossover) const;
    double UnshiftedOffset() const;

    bool initialized_ = false;
    std::vector<Stream> streams_;
    int numChannels_ = 1;
    Params params_;
    double boostDb_ = 0;
    double cutDb_ = 0;
    StrengthSource strengthSource_ = StrengthSource::kStrength;
};

}  // namespace dsp
