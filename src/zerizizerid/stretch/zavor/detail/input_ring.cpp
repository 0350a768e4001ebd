/*
 * Keeps the latest input in a ring addressed by absolute position in the sound. Append writes at
 * appended_, silences bad samples and fades the end; the two readers work out from appended_ which
 * positions are held and fill the rest. ReadMix builds on ReadInput but puts zeros outside the
 * sound, where ReadInput would hold an edge sample.
 */
#include <zerizizerid/stretch/zavor/detail/input_ring.h>

#include <kivaccelerate/arithmetic.h>
#include <zerizizerid/utils/detail/cosine_windows.h>

#include <cmath>
#include <numbers>

namespace dsp::stretch::zavor {
namespace {

constexpr double kEndFadeSeconds = 0.008;

std::vector<float> RisingFade(float sampleRate) {
    std::vector<float> fade(static_cast<std::size_t>(kEndFadeSeconds * sampleRate));
    for (std::size_t i = 0; i < fade.size(); ++i)
        fade[i] = static_cast<float>(dsp::detail::HannAt(i * std::numbers::pi / (fade.size() - 1)));
    return fade;
}

}  // namespace

InputRing::InputRing(const Sound& sound, Frames capacity)
    : sound_(sound), ring_(sound.channels, capacity), endFade_(RisingFade(sound.sampleRate)) {}

void InputRing::Append(const float* const* in, Frames count) {
    // An empty block after the last one would otherwise meet the test below again and fade the end
    // twice.
    if (count == 0) return;
    // Of a block longer than the ring only the tail is kept: 1300 frames into a ring of 1000 lose
    // the first 300, but appended_ still counts them all.
    const Frames lost = std::max<Frames>(count - Capacity(), 0);
    // A bad sample is kept as silence: the analysis and the grains would hold it for good.
    for (unsigned channel = 0; channel < sound_.channels; ++channel) {
        ring_.Write(channel, appended_ + lost, count - lost, in[channel] + lost);
        ring_.SilenceBadSamples(channel, appended_ + lost, count - lost);
    }
    appended_ += count;
    // The fade reaches back over frames of earlier blocks, so it runs on the ring once everything
    // is written. A sound shorter than the fade gets none.
    if (appended_ == sound_.length && appended_ >= std::ssize(endFade_)) FadeEnd();
}

void InputRing::FadeEnd() {
    for (unsigned channel = 0; channel < sound_.channels; ++channel) {
        // The rising curve is read backwards, so the last frame takes its first value.
        for (Frames back = 0; back < std::ssize(endFade_); ++back)
            ring_.At(channel, appended_ - 1 - back) *= endFade_[back];
    }
}

void InputRing::ReadInput(unsigned channel, Frames position, std::span<float> out) const {
    const Frames oldest = std::max<Frames>(appended_ - Capacity(), 0);
    // With 5000 appended and a capacity of 4096, the oldest is 904; a read of 10 from 900 repeats
    // that sample 4 times and then copies 6. Clamping the end to at least `first` keeps the three
    // parts in order.
    const Frames first = std::clamp<Frames>(oldest - position, 0, std::ssize(out));
    const Frames end = std::clamp<Frames>(appended_ - position, first, std::ssize(out));
    std::ranges::fill(out.first(first), ring_.At(channel, oldest));
    ring_.Read(channel, position + first, end - first, out.data() + first);
    std::ranges::fill(out.subspan(end), ring_.At(channel, appended_));
}

void InputRing::ReadMix(Frames position, Frames end, std::span<float> out, std::span<float> work) const {
    // With position -100, end 300 and 512 frames of output, frames 100 to 399 are read and the
    // others are 0.
    const Frames first = std::clamp<Frames>(-position, 0, std::ssize(out));
    const Frames last = std::clamp<Frames>(end - position, first, std::ssize(out));
    std::ranges::fill(out.first(first), 0.0f);
    std::ranges::fill(out.subspan(last), 0.0f);

    const std::span inside = out.subspan(first, last - first);
    ReadInput(0, position + first, inside);
    if (sound_.channels == 1) return;
    ReadInput(1, position + first, work.first(inside.size()));
    kivaccelerate::utility::Add_InPlace(inside.size(), work.data(), inside.data());
}

}  // namespace dsp::stretch::zavor
