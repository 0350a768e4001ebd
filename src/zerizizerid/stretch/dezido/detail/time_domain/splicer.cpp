#include <zerizizerid/stretch/dezido/detail/time_domain/splicer.h>

#include <zerizizerid/stretch/dezido/detail/analysis_helpers.h>

namespace dsp::stretch::dezido {
namespace {

namespace vec = kivaccelerate::utility;

/// A stretch of one ring, and where it goes in another.
struct Transfer {
    const DataTail& from;
    std::int64_t source;
    DataTail& to;
    std::int64_t destination;
    std::int64_t length;

    /// Calls `run(count, in, out, done)` for each channel of each part that wraps in neither ring.
    template <class Run>
    void ForEachRun(Run run) const {
        for (std::int64_t done = 0; done < length;) {
            const unsigned in = PositiveModulo(source + done, from.GetTotalSize());
            const unsigned out = PositiveModulo(destination + done, to.GetTotalSize());
            const std::int64_t count =
                std::min<std::int64_t>({length - done, from.GetTotalSize() - in, to.GetTotalSize() - out});
            for (int c = 0; c < from.GetNumChannels(); ++c)
                run(static_cast<std::size_t>(count), &from.GetChannel(c)[in], &to.GetChannel(c)[out], done);
            done += count;
        }
    }

    /// A copy longer than the destination ring overwrites itself, and only its last ring's length is left:
    /// that is all it writes, so that an insert of any length costs at most a ring.
    void Copy() const {
        const std::int64_t overwritten = std::max<std::int64_t>(length - to.GetTotalSize(), 0);
        const Transfer kept{from, source + overwritten, to, destination + overwritten, length - overwritten};
        kept.ForEachRun(
            [](std::size_t count, const float* in, float* out, std::int64_t) { vec::Copy(count, in, out); });
    }

    /// The first `length` points of the window fade the source in, and the next as many fade the rest out.
    void CrossFade(const float* window) const {
        ForEachRun([&](std::size_t count, const float* in, float* out, std::int64_t done) {
            vec::Mul_InPlace(count, window + length + done, out);
            vec::AddProduct(count, in, window + done, out);
        });
    }
};

float ExponentOf(unsigned shape) {
    if (shape == Splicer::kPlainShape) return 1;
    return 0.5f + (static_cast<float>(shape) + 0.5f) * 0.5f / Splicer::kWindowShapes;
}

}  // namespace

Splicer::Splicer(int shortestWindow, int longestWindow, int segmentLength) : segmentLength_(segmentLength) {
    constexpr int kLast = kWindowSizes - 1;
    for (int size = 0; size <= kLast; ++size) {
        const double logLength =
            (size * std::log(longestWindow) + (kLast - size) * std::log(shortestWindow)) / kLast;
        const int length = RoundToInt32(static_cast<float>(std::exp(logLength)));
        for (unsigned shape = 0; shape < windows_.size(); ++shape) {
            std::vector<float>& window = windows_[shape][size];
            window.resize(length);
            AudioProcessor::HanningWindow(window.data(), length, AudioProcessor::kUnscaled,
                                          ExponentOf(shape));
        }
    }
}

/// The shortest one if none fits.
std::span<const float> Splicer::LongestWindowWithin(std::int64_t length, unsigned shape) const {
    const Windows& windows = windows_[shape];
    const auto fits = [length](const std::vector<float>& window) { return std::ssize(window) <= length; };
    return *(std::partition_point(windows.begin() + 1, windows.end(), fits) - 1);
}

void Splicer::SpliceSegment(const DataTail& input, DataTail& synthesis, const Splice& splice) const {
    const auto part = [&](std::int64_t start, std::int64_t length) {
        return Transfer{input, splice.source + start, synthesis, splice.destination + start, length};
    };
    const bool opensStream = splice.source == 0 && splice.destination == 0;
    if (opensStream) part(0, splice.length).Copy();

    const bool atStart = splice.fade == Splice::Fade::kAtStart;
    const auto window = LongestWindowWithin(atStart ? 2 * segmentLength_ / 3 : splice.length, splice.shape);
    const std::int64_t fadeLength = std::ssize(window) / 2;
    const std::int64_t fadeStart = atStart ? 0 : splice.length / 2 - fadeLength;
    const std::int64_t written = std::max<std::int64_t>(segmentLength_, atStart ? splice.length : 0);
    part(fadeStart, fadeLength).CrossFade(window.data());
    part(fadeStart + fadeLength, written - fadeLength).Copy();
}

}  // namespace dsp::stretch::dezido
