#pragma once

#include <zerizizerid/dynamics/detail/intraclip/gain_stages.h>
#include <zerizizerid/dynamics/detail/intraclip/segment_analyzer.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

#include <utility>
#include <vector>

namespace dsp::intraclip {

/// The latest segments, by the position at which each starts.
class SegmentRing {
public:
    explicit SegmentRing(std::size_t size) : segments_(size) {}

    void Clear();
    void Add(const Segment& segment);

    /// The segment that covers `position` and the one after it. Where there is no such pair, as when the
    /// positions wrap, both are the newest.
    std::pair<Segment, Segment> Around(std::int32_t position) const;

private:
    const Segment& FromOldest(std::size_t age) const { return segments_[(next_ + age) % segments_.size()]; }

    std::vector<Segment> segments_;
    std::size_t next_ = 0;
};

/// The clip leveller for one format: the analysis runs on the input, and steers the gain stages on audio
/// that has been held back for it. Only the constructor allocates.
class Pipeline {
public:
    /// Takes the frame timing from the process-wide record. Throws where CanRun() is false.
    Pipeline(const IntraClipParam& params, const StreamFormat& format);
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    /// Whether the format and the records leave something to analyse, in buffers that a set-up can hold.
    static bool CanRun(const IntraClipParam& params, const StreamFormat& format);

    void SetParams(const IntraClipParam& params);
    void Start();
    void Process(float** in, float** out, int numChannels, int numFrames);

    int GetLatency() const { return timing_.lookDelay + peakLimiter_.GetLatency(); }
    int NumChannels() const { return static_cast<int>(in_.size()); }
    float ReadMeter() { return leveler_.ReadMeter(); }

private:
    /// In frames, but for the count of segments.
    struct Timing {
        Timing(const IntraClipParam& params, const StreamFormat& format);

        int frameLength;
        int lookDelay;
        std::int64_t segmentDelay;
        int sliceSize;
        std::size_t segmentCount;
    };

    /// Frames `first` to `first + frames` of the block.
    void ProcessSlice(float** in, float** out, int first, int frames);
    void Level(int frames);

    IntraClipParam params_;
    Timing timing_;
    DelayRing delay_;
    SegmentAnalyzer analyzer_;
    SegmentRing segments_;
    FloorGate gate_;
    Leveler leveler_;
    PeakLimiter peakLimiter_;

    std::int32_t position_ = 0;
    bool started_ = false;  ///< The delay has filled.
    std::vector<float*> in_, out_;
    detail::OrdinaryInput ordinary_;  ///< For a slice at a time.
};

}  // namespace dsp::intraclip
