#include <kivunittesting/check.h>
#include <kivunittesting/registry.h>
#include <zerizizerid/buffering/audio_buffer.h>
#include <zerizizerid/buffering/audio_buffer_channel.h>
#include <zerizizerid/buffering/audio_sub_buffer.h>

#include <algorithm>
#include <memory>

namespace dsp {
namespace {

using kivcore::utility::ChannelFlags;

constexpr const char* kSuiteName = "zerizizerid.AudioBufferTests";
constexpr unsigned kChannels = 2;
constexpr unsigned kFrames = 512;
constexpr unsigned kHalf = kFrames / 2;
constexpr unsigned kQuarter = kFrames / 4;

// These three treat the silence marks as a host's own processing has to.

void Fill(AudioBuffer& buffer, float value) {
    for (unsigned channel = 0; channel < buffer.GetNumChannels(); ++channel) {
        std::fill_n(buffer[channel], buffer.GetBufferSize(), value);
        buffer.SetChannelNonZero(channel);
    }
}

void Gain(AudioBuffer& buffer, float gain) {
    for (unsigned channel = 0; channel < buffer.GetNumChannels(); ++channel) {
        if (buffer.IsChannelZero(channel)) continue;
        for (unsigned i = 0; i < buffer.GetBufferSize(); ++i) buffer[channel][i] *= gain;
    }
}

void ScaledCopy(const AudioBuffer& src, AudioBuffer& dst, float factor) {
    if (src.IsZero()) return dst.SetChannelsZero(ChannelFlags::All());

    const unsigned frames = std::min(src.GetBufferSize(), dst.GetBufferSize());
    for (unsigned channel = 0; channel < src.GetNumChannels(); ++channel) {
        if (src.IsChannelZero(channel)) {
            dst.SetChannelZero(channel);
            continue;
        }
        for (unsigned i = 0; i < frames; ++i) dst[channel][i] = src[channel][i] * factor;
        dst.SetChannelNonZero(channel);
    }
}

void ViewStartOf(AudioBuffer& parent, unsigned frames, AudioSubBuffer& view) {
    view.Init(kChannels);
    view.Assign(parent, 0);
    view.SetUseSize(frames);
}

bool OnlyLeftHasSignal(const AudioBuffer& buffer) {
    return !buffer.IsZero() && !buffer.IsChannelZero(0) && buffer.IsChannelZero(1);
}

bool BothHaveSignal(const AudioBuffer& buffer) {
    return !buffer.IsZero() && !buffer.IsChannelZero(0) && !buffer.IsChannelZero(1);
}

bool BothAreSilent(const AudioBuffer& buffer) {
    return buffer.IsZero() && buffer.IsChannelZero(0) && buffer.IsChannelZero(1);
}

bool BothHold(const AudioBuffer& buffer, unsigned frame, float value) {
    return buffer[0][frame] == value && buffer[1][frame] == value;
}

}  // namespace

class AudioBufferTests {
public:
    void AudioBufferTest();
    void AudioBufferResizeTest();
    void AudioSubBufferTest();
    void AudioChannelBufferTest();
    void NestedAudioBufferTest();
    void RenderExampleTest();
};

void AudioBufferTests::AudioBufferTest() {
    AudioBuffer buffer;
    AudioBuffer destBuffer;
    buffer.Init(kChannels, kFrames);
    destBuffer.Init(kChannels, kFrames);
    KIV_CHECK(!buffer.IsZero());
    Fill(buffer, 0.5f);
    KIV_CHECK(buffer[0][0] == 0.5f);
    ScaledCopy(buffer, destBuffer, 2.0f);
    KIV_CHECK(BothHold(destBuffer, 0, 1.0f) && !destBuffer.IsZero());
    Gain(buffer, 2.0f);
    KIV_CHECK(BothHold(buffer, 0, 1.0f));

    buffer.ZeroChannel(1, buffer.GetBufferSize());
    KIV_CHECK(OnlyLeftHasSignal(buffer) && buffer[0][0] != 0.0f && buffer[1][0] == 0.0f);
    ScaledCopy(buffer, destBuffer, 0.5f);
    KIV_CHECK(OnlyLeftHasSignal(destBuffer) && destBuffer[0][0] != 0.0f);
    Gain(buffer, 0.5f);
    KIV_CHECK(OnlyLeftHasSignal(buffer) && buffer[0][0] == 0.5f && buffer[1][0] == 0.0f);

    buffer.CopyChannel(0, 1);
    KIV_CHECK(BothHaveSignal(buffer));
    buffer.SetChannelZero(1);
    KIV_CHECK(OnlyLeftHasSignal(buffer));
    ScaledCopy(buffer, destBuffer, 1.0f);
    Gain(buffer, 1.0f);
    KIV_CHECK(OnlyLeftHasSignal(destBuffer) && OnlyLeftHasSignal(buffer) && buffer[0][0] == 0.5f);

    buffer.SetChannelsZero(ChannelFlags::All());
    KIV_CHECK(BothAreSilent(buffer));
    buffer.Zero();
    KIV_CHECK(buffer.IsZero() && buffer[0][0] != 0.0f && buffer[1][0] != 0.0f);
    buffer.SetNonZero();
    buffer.Zero();
    KIV_CHECK(buffer.IsZero() && BothHold(buffer, 0, 0.0f));

    buffer[0][0] = 1.0f;
    KIV_CHECK(buffer.IsChannelZero(0));
    buffer.SetChannelNonZero(0);
    KIV_CHECK(OnlyLeftHasSignal(buffer));
    buffer.CopyChannel(0, 1);
    KIV_CHECK(BothHaveSignal(buffer) && buffer[0][0] == buffer[1][0]);
}

void AudioBufferTests::AudioBufferResizeTest() {
    AudioBuffer buffer;
    buffer.Init(2, 887);
    KIV_CHECK(BothHaveSignal(buffer));
    float** const table = buffer.GetFloatBuffers();

    buffer.Init(1, 960);
    KIV_CHECK(buffer.GetFloatBuffers() == table && !buffer.IsChannelZero(0));
    buffer.ZeroBuffers();
    KIV_CHECK(std::count(buffer[0], buffer[0] + 960, 0.0f) == 960);

    buffer.Init(2, 887);
    KIV_CHECK(buffer.GetFloatBuffers() == table && !buffer.IsChannelZero(0));
    buffer.Init(3, 5000);
    KIV_CHECK(buffer.GetFloatBuffers() != table);
}

void AudioBufferTests::AudioSubBufferTest() {
    AudioBuffer buffer(kChannels, kFrames);
    AudioBuffer destBuffer(kChannels, kFrames);
    AudioSubBuffer view;
    ViewStartOf(buffer, kHalf, view);
    KIV_CHECK(!view.IsZero() && !buffer.IsZero());
    buffer.Zero();
    KIV_CHECK(buffer.IsZero() && !view.IsZero());
    ViewStartOf(buffer, kHalf, view);
    KIV_CHECK(view.IsZero() && view.GetBufferSize() == buffer.GetBufferSize() / 2);

    Fill(buffer, 0.1f);
    Fill(view, 0.5f);
    KIV_CHECK(buffer[0][0] == 0.5f && buffer[0][kHalf] == 0.1f);
    buffer.SetChannelsZero(ChannelFlags::All());
    Fill(view, 0.5f);
    KIV_CHECK(buffer[0][0] == 0.5f && buffer[0][kHalf] == 0.0f);
    buffer.SetChannelsZero(ChannelFlags::All());
    view.ShiftOffset(kHalf);
    KIV_CHECK(view.GetBufferSize() == 0);
    view.SetUseSize(kHalf);
    Fill(view, 0.5f);
    KIV_CHECK(buffer[0][0] == 0.0f && buffer[0][kHalf] == 0.5f);

    destBuffer.Zero();
    ScaledCopy(view, destBuffer, 2.0f);
    KIV_CHECK(BothHold(destBuffer, 0, 1.0f) && BothHold(destBuffer, kHalf, 0.0f));
    Gain(view, 2.0f);
    KIV_CHECK(BothHold(view, 0, 1.0f));

    view.ZeroChannel(1, view.GetBufferSize());
    KIV_CHECK(OnlyLeftHasSignal(view));
    ScaledCopy(view, destBuffer, 0.5f);
    KIV_CHECK(OnlyLeftHasSignal(destBuffer));
    view.CopyChannel(0, 1);
    view.SetChannelZero(1);
    KIV_CHECK(OnlyLeftHasSignal(view));

    view.SetChannelsZero(ChannelFlags::All());
    view.Zero();
    KIV_CHECK(BothAreSilent(view) && view[0][0] != 0.0f && view[1][0] != 0.0f);
    view.SetChannelNonZero(0);
    view.CopyChannel(0, 1);
    KIV_CHECK(BothHaveSignal(view) && view[0][0] == view[1][0]);

    AudioSubBuffer wholeView;
    ViewStartOf(buffer, kFrames, wholeView);
    wholeView.ZeroChannel(1, wholeView.GetBufferSize());
    KIV_CHECK(OnlyLeftHasSignal(wholeView) && OnlyLeftHasSignal(buffer));
    KIV_CHECK(wholeView[0][kHalf] != 0.0f && wholeView[1][kHalf] != 0.0f);
}

void AudioBufferTests::AudioChannelBufferTest() {
    AudioBuffer buffer(kChannels, kFrames);
    AudioBuffer destBuffer(kChannels, kFrames);
    buffer.Zero();
    destBuffer.Zero();
    AudioBufferChannel left;
    AudioBufferChannel right;
    left.Assign(buffer, 0);
    right.Assign(buffer, 1);
    KIV_CHECK(left.GetBufferSize() == buffer.GetBufferSize() && left.IsZero());
    KIV_CHECK(right.GetBufferSize() == buffer.GetBufferSize() && right.IsZero());

    Fill(left, 0.5f);
    KIV_CHECK(!left.IsZero() && !buffer.IsZero());
    right.CopyFrom(left);
    KIV_CHECK(!right.IsZero());

    KIV_CHECK(destBuffer.IsChannelZero(0));
    destBuffer.CopyChannel(left, 0, 0);
    KIV_CHECK(OnlyLeftHasSignal(destBuffer));
    destBuffer.CopyChannel(right, 0, 1);
    KIV_CHECK(BothHaveSignal(destBuffer));
    KIV_CHECK(buffer[0][0] == left[0][0] && buffer[1][0] == right[0][0]);
}

void AudioBufferTests::NestedAudioBufferTest() {
    AudioBuffer buffer(kChannels, kFrames);
    Fill(buffer, 0.1f);
    AudioSubBuffer outer;
    AudioSubBuffer inner;
    ViewStartOf(buffer, kHalf, outer);
    ViewStartOf(outer, kQuarter, inner);
    KIV_CHECK(inner.GetBufferSize() == kQuarter);
    KIV_CHECK(inner.GetChannelZeroMask() == ~ChannelFlags::FirstBits(kChannels));

    inner.SetChannelsZero(ChannelFlags::All());
    Fill(inner, 0.5f);
    KIV_CHECK(inner[0][0] == 0.5f && buffer[0][0] == 0.5f && buffer[0][kQuarter] == 0.1f);
    KIV_CHECK(!inner.IsZero() && !outer.IsZero() && !buffer.IsZero());

    buffer.SetChannelsZero(ChannelFlags::All());
    ViewStartOf(buffer, kHalf, outer);
    ViewStartOf(outer, kQuarter, inner);
    KIV_CHECK(inner.GetChannelZeroMask() == buffer.GetChannelZeroMask());
    inner.ShiftOffset(kQuarter);
    KIV_CHECK(inner.GetBufferSize() == 0);

    inner.SetUseSize(kQuarter);
    Fill(inner, 0.3f);
    KIV_CHECK(buffer[0][0] == 0.0f && buffer[0][kQuarter - 1] == 0.0f);
    KIV_CHECK(buffer[0][kQuarter] == 0.3f && buffer[0][kHalf - 1] == 0.3f);
    KIV_CHECK(buffer[0][kHalf] == 0.0f && buffer[0][kFrames - 1] == 0.0f);
}

/// Shows how to render block by block through a moving window; it checks nothing.
void AudioBufferTests::RenderExampleTest() {
    AudioBuffer buffer(kChannels, kFrames);
    constexpr unsigned kMaxBlockFrames = 100;
    AudioSubBuffer window;
    ViewStartOf(buffer, kFrames, window);
    for (unsigned done = 0; done < kFrames; done += kMaxBlockFrames) {
        const unsigned blockFrames = std::min(kMaxBlockFrames, kFrames - done);
        window.SetChannelsZero(ChannelFlags::All());
        window.SetUseSize(blockFrames);
        Fill(window, 0.5f);
        window.ShiftOffset(blockFrames);
    }
}

namespace {

kivunittesting::Test* CreateSuite() {
    auto suite = std::make_unique<kivunittesting::TestSuite>(kSuiteName);
    suite->AddCase("AudioBufferTest", &AudioBufferTests::AudioBufferTest);
    suite->AddCase("AudioBufferResizeTest", &AudioBufferTests::AudioBufferResizeTest);
    suite->AddCase("AudioSubBufferTest", &AudioBufferTests::AudioSubBufferTest);
    suite->AddCase("AudioChannelBufferTest", &AudioBufferTests::AudioChannelBufferTest);
    suite->AddCase("NestedAudioBufferTest", &AudioBufferTests::NestedAudioBufferTest);
    suite->AddCase("RenderExampleTest", &AudioBufferTests::RenderExampleTest);
    return suite.release();
}

const kivunittesting::SuiteRegistration kRegistration{kSuiteName, CreateSuite};

}  // namespace
}  // namespace dsp
