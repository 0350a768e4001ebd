/*
 * Checks that float audio written to an Au file comes back unchanged, and that writer and reader
 * report what they cannot do. Each test has one temporary file of its own, which the fixture names
 * and removes. Bytes put there by hand exercise the reader, and bytes fetched by hand exercise the
 * writer, both built on one 24-byte stereo header. A writer or reader refuses samples until its
 * Initialize has succeeded.
 */
#include <zerizizerid/utils/au_file.h>

#include <gtest/gtest.h>
#include <support/signals.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#ifdef __linux__
#include <sys/resource.h>

#include <csignal>
#endif

namespace dsp::test {
namespace {

using namespace std::string_literals;

// Six little-endian words: the magic, the data offset 0x18 = 24, a data size of all ones, encoding
// 6 for 32-bit floats, the rate 0xAC44 = 44100 and 2 channels. The `s` suffix keeps the zero
// bytes, at the first of which a plain literal would end.
const std::string kStereoHeader = "dns.\x18\0\0\0\xFF\xFF\xFF\xFF\x06\0\0\0\x44\xAC\0\0\x02\0\0\0"s;

// Copies the samples in the machine's own byte order, so they match the little-endian header only
// on a little-endian machine.
std::string BytesOf(const Samples& samples) {
    return {reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(float)};
}

// Goes frame by frame: channels {1, 2} and {3, 4} give 1, 3, 2, 4.
Samples Interleaved(const Signal& signal) {
    Samples samples;
    for (std::size_t i = 0; i < signal.Frames(); ++i)
        for (const Samples& channel : signal) samples.push_back(channel[i]);
    return samples;
}

class AuFileTest : public testing::Test {
protected:
    // Runs after the test body, whose local readers and writers are destroyed by then. A test that
    // left no file is fine, as remove() then just returns false.
    ~AuFileTest() override { std::filesystem::remove(path_); }

    const char* Path() const { return path_.c_str(); }

    // Reads through a stream of its own, so it sees only what has reached the file, not what a
    // writer that is still open may hold back.
    std::string Contents() const {
        std::ifstream file(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), {}};
    }

    // The temporary stream is closed at the end of its statement, so the bytes are in the file
    // before the reader opens it. Earlier contents are replaced.
    bool Open(AuFileReader& reader, const std::string& contents) const {
        std::ofstream(path_, std::ios::binary) << contents;
        return reader.Initialize(Path());
    }

private:
    // Test programs run side by side.
    const std::string path_ =
        (std::filesystem::temp_directory_path() / ("au_file_test_" + std::to_string(std::random_device{}())))
            .string();
};

TEST_F(AuFileTest, WritesItsBytesBeforeEachCallReturns) {
    AuFileWriter writer;
    ASSERT_TRUE(writer.Initialize(Path(), 44100, 2));
    EXPECT_EQ(Contents(), kStereoHeader);
    ASSERT_TRUE(writer.WritePlanarBufferToFile(Signal{Samples{1}, Samples{-2}}.Pointers().GetConst(), 1));
    // 1 is 0x3F800000 and -2 is 0xC0000000, each stored low byte first, channel 0 before channel
    // 1.
    EXPECT_EQ(Contents(), kStereoHeader + "\0\0\x80\x3F\0\0\0\xC0"s);
}

TEST_F(AuFileTest, InterleavedAndPlanarCallsMixFreely) {
    constexpr std::size_t kFrames = 1500;
    Signal audio = NoiseSignal(3, kFrames);
    const Samples interleaved = Interleaved(audio);

    AuFileWriter writer;
    ASSERT_TRUE(writer.Initialize(Path(), 96000, 3));
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(writer.WriteInterleavedBufferToFile(interleaved.data(), kFrames));
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(writer.WritePlanarBufferToFile(audio.Pointers().GetConst(), kFrames));

    AuFileReader reader;
    ASSERT_TRUE(reader.Initialize(Path()));
    EXPECT_EQ(reader.GetSampleRate(), 96000u);
    EXPECT_EQ(reader.GetNumChannels(), 3u);
    // The file holds two blocks written interleaved, then two written planar. Reading planar,
    // interleaved, planar, interleaved therefore pairs each way of writing with each way of
    // reading.
    for (int i = 0; i < 2; ++i) {
        Signal planar(3, kFrames);
        Samples flat(3 * kFrames);
        ASSERT_TRUE(reader.ReadPlanarBufferFromFile(planar.Pointers(), kFrames));
        ASSERT_TRUE(reader.ReadInterleavedBufferFromFile(flat.data(), kFrames));
        EXPECT_TRUE(planar == audio);
        EXPECT_TRUE(flat == interleaved);
    }
    // The four blocks have used up the data, so even one more frame must fail.
    float frame[3];
    EXPECT_FALSE(reader.ReadInterleavedBufferFromFile(frame, 1));
}

TEST_F(AuFileTest, RejectsBadHeaders) {
    const auto patched = [](std::size_t at, const std::string& bytes) {
        return std::string(kStereoHeader).replace(at, bytes.size(), bytes);
    };
    // In order: no bytes, two cuts inside the channel count, a byte-swapped magic, encoding 3,
    // rate 0 and channel count 0. The zero patches need the `s` suffix, since a plain "\0" would
    // become an empty string and change nothing.
    const std::string headers[] = {"",
                                   kStereoHeader.substr(0, 21),
                                   kStereoHeader.substr(0, 23),
                                   patched(0, ".snd"),
                                   patched(12, "\x03"),
                                   patched(16, "\0\0"s),
                                   patched(20, "\0"s)};
    for (const std::string& header : headers) {
        AuFileReader reader;
        float frame[2];
        EXPECT_FALSE(Open(reader, header));
        EXPECT_EQ(reader.GetSampleRate(), 0u);
        EXPECT_EQ(reader.GetNumChannels(), 0u);
        EXPECT_FALSE(reader.ReadInterleavedBufferFromFile(frame, 1));
    }

    AuFileReader reader;
    Samples frame(2);
    // An offset of 0x1C = 28 would skip one float and give {2, 3}.
    ASSERT_TRUE(Open(reader, patched(4, "\x1C") + BytesOf({1, 2, 3})));
    EXPECT_TRUE(reader.ReadInterleavedBufferFromFile(frame.data(), 1));
    EXPECT_EQ(frame, (Samples{1, 2})) << "the data offset is ignored";
}

TEST_F(AuFileTest, ReportsTruncatedData) {
    // Two stereo frames, or 4 samples, are asked for each time. An interleaved read succeeds once
    // one whole frame is there, a planar read only if both are. Even after a failure the buffer
    // must equal `want`, which is built from whatever was stored.
    const struct {
        std::size_t samples;
        bool interleaved, planar;
    } cases[] = {{0, false, false}, {1, false, false}, {2, true, false}, {3, true, false}, {4, true, true}};
    for (const auto& c : cases) {
        const Samples stored = Ramp(c.samples, 1);
        const Samples want = Padded(stored, 4 - c.samples);
        AuFileReader reader;
        Samples flat(4);
        ASSERT_TRUE(Open(reader, kStereoHeader + BytesOf(stored)));
        EXPECT_EQ(reader.ReadInterleavedBufferFromFile(flat.data(), 2), c.interleaved) << c.samples;
        EXPECT_EQ(flat, want);

        Signal planar(2, 2);
        // Initializing again goes back to the first sample, which the interleaved read has already
        // passed.
        ASSERT_TRUE(reader.Initialize(Path()));
        EXPECT_EQ(reader.ReadPlanarBufferFromFile(planar.Pointers(), 2), c.planar) << c.samples;
        EXPECT_EQ(Interleaved(planar), want);
    }
}

TEST_F(AuFileTest, RefusesBadArguments) {
    float sample = 0;
    AuFileWriter writer;
    AuFileReader reader;
    EXPECT_FALSE(writer.Initialize(nullptr, 44100, 2));
    EXPECT_FALSE(writer.Initialize(Path(), 0, 2));
    EXPECT_FALSE(writer.Initialize(Path(), 44100, 0));
    EXPECT_FALSE(writer.Initialize((Path() + "/no/such/folder"s).c_str(), 44100, 1));
    EXPECT_FALSE(writer.WriteInterleavedBufferToFile(&sample, 1));
    EXPECT_FALSE(reader.Initialize(nullptr));
    // Fails because none of the refused writer calls above has left a valid header at this path.
    EXPECT_FALSE(reader.Initialize(Path()));

    // The null second channel has to be noticed before channel 0 is written, as the file must
    // still hold just its header below.
    const float* halfMissing[] = {&sample, nullptr};
    ASSERT_TRUE(writer.Initialize(Path(), 44100, 2));
    EXPECT_FALSE(writer.WriteInterleavedBufferToFile(nullptr, 1));
    EXPECT_FALSE(writer.WritePlanarBufferToFile(nullptr, 1));
    EXPECT_FALSE(writer.WritePlanarBufferToFile(halfMissing, 1));
    EXPECT_TRUE(writer.WritePlanarBufferToFile(nullptr, 0));
    EXPECT_EQ(Contents(), kStereoHeader);

    ASSERT_TRUE(reader.Initialize(Path()));
    EXPECT_FALSE(reader.ReadInterleavedBufferFromFile(nullptr, 1));
    EXPECT_FALSE(reader.ReadPlanarBufferFromFile(nullptr, 1));
    // An interleaved read of 0 frames reports failure, a planar one success, so the two are not
    // interchangeable for an empty block.
    EXPECT_FALSE(reader.ReadInterleavedBufferFromFile(&sample, 0));
    EXPECT_TRUE(reader.ReadPlanarBufferFromFile(Signal(2, 1).Pointers(), 0));
}

TEST_F(AuFileTest, CopyingHandsTheFileOver) {
    const Samples ramp = Ramp(2, 1);
    AuFileWriter writer;
    ASSERT_TRUE(writer.Initialize(Path(), 44100, 1));
    AuFileWriter constructedWriter(writer);
    EXPECT_FALSE(writer.WriteInterleavedBufferToFile(ramp.data(), 2));
    writer = constructedWriter;
    EXPECT_TRUE(writer.WriteInterleavedBufferToFile(ramp.data(), 2));

    float sample = 0;
    AuFileReader reader;
    ASSERT_TRUE(reader.Initialize(Path()));
    AuFileReader constructedReader(reader);
    EXPECT_FALSE(reader.ReadInterleavedBufferFromFile(&sample, 1));
    EXPECT_TRUE(constructedReader.ReadInterleavedBufferFromFile(&sample, 1));
    // The read position moves along with the file: the copy took the first sample, so the reader
    // goes on with the second, 2.
    reader = constructedReader;
    EXPECT_TRUE(reader.ReadInterleavedBufferFromFile(&sample, 1));
    EXPECT_EQ(sample, 2);
}

#ifdef __linux__
/// Makes the disk look full to any file of this process that reaches `bytes`.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &previous_);
        // Only the soft limit is lowered. The hard one stays, or an unprivileged process could not
        // raise the limit again.
        const rlimit limit{bytes, previous_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }

    ~FileSizeLimit() {
        // The limit goes back before the signal handler, so that no write can meet the low limit
        // while SIGXFSZ has its default action of ending the process.
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_{};
    // This initializer runs before the constructor's body, so the signal is already ignored when
    // the limit falls, and a write past it returns an error instead.
    void (*previousHandler_)(int) = std::signal(SIGXFSZ, SIG_IGN);
};

TEST_F(AuFileTest, ReportsAFullDisk) {
    AuFileWriter writer;
    // The device opens normally but fails each write for lack of space, so Initialize must notice
    // that its header was not stored.
    EXPECT_FALSE(writer.Initialize("/dev/full", 44100, 1));

    const float samples[2] = {};
    const float* channels[] = {samples};
    const auto writesPastTheLimit = [&](auto write) {
        EXPECT_TRUE(writer.Initialize(Path(), 44100, 1));
        // Set after the header is written. It leaves room for 24 + 4 = 28 bytes, so one of the two
        // mono samples fits and the write is cut short.
        const FileSizeLimit limit(kStereoHeader.size() + sizeof(float));
        return write();
    };
    EXPECT_FALSE(writesPastTheLimit([&] { return writer.WriteInterleavedBufferToFile(samples, 2); }));
    EXPECT_FALSE(writesPastTheLimit([&] { return writer.WritePlanarBufferToFile(channels, 2); }));
}
#endif

}  // namespace
}  // namespace dsp::test
