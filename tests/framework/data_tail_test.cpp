/*
 * Compares the history stores with a std::deque that holds the samples expected in the left
 * channel. CountingSource feeds the same new samples to both, and its right channel is the negated
 * left, so one deque checks two channels. Each operation of the HistoryStores fixture changes the
 * store and then makes the matching change to held_, so the two must stay in step for the next
 * random choice to be legal. The remaining tests use fixed numbers for ring writes, dropped
 * channels, allocations and the one-channel DataTail1D.
 */
#include <zerizizerid/framework/data_tail.h>

#include <gtest/gtest.h>
#include <support/allocations.h>
#include <support/random.h>

#include <algorithm>
#include <array>
#include <deque>
#include <utility>
#include <vector>

namespace dsp {
namespace {

using test::Random;
using Floats = std::vector<float>;

// Samples start this far into each source block, after zeros. A store that ignored the offset
// would take in those zeros and no longer match the deque.
constexpr int kSourceOffset = 3;

/// Two channels of samples that never repeat: the right one is the negated left one.
template <class Sample>
class CountingSource {
public:
    /// `n` new samples from kSourceOffset on, which also join `history`.
    const Sample* const* Next(int n, std::deque<Sample>& history) {
        left_.assign(kSourceOffset, 0);
        right_.assign(kSourceOffset, 0);
        for (int i = 0; i < n; ++i) {
            // Counts from 1, so a new sample can't be mistaken for silence. The exact comparisons
            // need the count to stay within 2^24, up to which a float holds every whole number.
            history.push_back(++count_);
            left_.push_back(count_);
            right_.push_back(-count_);
        }
        // Taken only after the vectors have grown, since push_back may move their storage. The
        // pointers hold until the next call.
        pointers_ = {left_.data(), right_.data()};
        return pointers_.data();
    }

private:
    Sample count_ = 0;
    std::vector<Sample> left_, right_;
    std::array<const Sample*, 2> pointers_{};
};

template <class Store>
class HistoryStores : public testing::Test {
protected:
    using Sample = typename decltype(std::declval<Store&>().GetChannel(0))::value_type;

    void SetUp() override {
        store_.SetTailMode(2, 48000, 9, 4, true);
        // The tail of 4 starts as silence that already counts as held.
        held_.assign(4, 0);
    }

    int Held() const { return static_cast<int>(held_.size()); }
    int Tail() const { return static_cast<int>(store_.GetTailSize()); }
    int Capacity() const { return static_cast<int>(store_.GetTotalSize()); }
    void Drop(int n) { held_.erase(held_.begin(), held_.begin() + std::min(n, Held())); }

    void Append() {
        // Never more than the free room, so this test does not append past the capacity. A block
        // of 0 samples is a legal choice.
        const int n = random_.Integer(0, Capacity() - Held());
        store_.Append(source_.Next(n, held_), n, kSourceOffset);
    }

    void Shift() {
        const int n = random_.Integer(0, Held());
        store_.Shift(n);
        Drop(n);
        // A shift that moves anything leaves at most the tail, and cuts the newest samples to get
        // there. With a tail of 4 and samples 1 to 10 held, Shift(3) leaves 4 to 7. Shift(0)
        // leaves all ten.
        if (n > 0) held_.resize(std::min(Held(), Tail()));
    }

    void ShiftAll() {
        // May ask for up to two samples more than are held, which must simply empty the store.
        // Unlike Shift, it does not cut what remains to the tail.
        const int n = random_.Integer(0, Held() + 2);
        store_.ShiftAll(n);
        Drop(n);
    }

    void ChangeTailSize() {
        // The lower bound keeps the tail from going negative and from losing more samples than are
        // held. With 5 to 8 held, a growth of 2 gives 0, 0, 5, 6, 7, 8, and a growth of -1 gives
        // 6, 7, 8.
        const int growth = random_.Integer(-std::min(Held(), Tail()), 3);
        store_.ChangeTailSize(Tail() + growth);
        Drop(std::max(-growth, 0));
        held_.insert(held_.begin(), std::max(growth, 0), 0);
        ExpectSilenceBeyondTotal();
    }

    void ChangeBufferSize() {
        // Resizing the buffer keeps just the oldest samples, as many as the tail has. With fewer
        // held, the resize below would pad the deque with zeros, so that case is left out.
        if (Held() < Tail()) return;
        store_.ChangeBufferSize(random_.Integer(1, 12));
        held_.resize(Tail());
        ExpectSilenceBeyondTotal();
    }

    void ReplaceByCopy() {
        // Each source is overwritten or reset after it has been copied, so shared storage would
        // show up as sevens or zeros in the next comparison. The target starts with another shape,
        // which the assignment has to replace. held_ stays as it is, because the store must end up
        // unchanged.
        Store copy{store_};
        store_.ResetToVal(7);
        Store assigned{3, 2};
        assigned = copy;
        copy.Reset();
        store_ = std::move(assigned);
    }

    void ExpectSilenceBeyondTotal() const {
        for (const Sample sample : store_.GetChannel(1).subspan(store_.GetTotal())) EXPECT_EQ(sample, 0);
    }

    Store store_;
    std::deque<Sample> held_;
    CountingSource<Sample> source_;
    Random random_;
};

using MultichannelStores = testing::Types<DataTail, DataTailT<double>>;
TYPED_TEST_SUITE(HistoryStores, MultichannelStores);

TYPED_TEST(HistoryStores, RandomOperationsMatchADeque) {
    for (int step = 0; step < 5000; ++step) {
        switch (this->random_.Integer(0, 7)) {
            case 0: this->Shift(); break;
            case 1: this->ShiftAll(); break;
            case 2: this->ChangeTailSize(); break;
            case 3: this->ChangeBufferSize(); break;
            case 4: this->ReplaceByCopy(); break;
            // Numbers without a case of their own append, so that appends come up more often than
            // any single operation that removes samples.
            default: this->Append();
        }
        ASSERT_EQ(this->store_.GetTotal(), this->held_.size()) << "step " << step;
        for (int i = 0; i < this->Held(); ++i) {
            ASSERT_EQ(this->store_[0][i], this->held_[i]) << "step " << step;
            ASSERT_EQ(this->store_.MakeOffsetPointer(i)[1][0], -this->held_[i]) << "step " << step;
        }
    }
    EXPECT_EQ(this->store_.GetSamplingRate(), 48000);
}

TYPED_TEST(HistoryStores, RingHoldsTheNewestSamples) {
    using Value = typename TestFixture::Sample;
    const int capacity = this->Capacity();
    this->held_.assign(capacity, 0);
    for (int step = 0; step < 2000; ++step) {
        // May exceed the capacity, in which case only the newest samples survive. Dropping as many
        // as were added keeps the deque exactly one capacity long.
        const int written = this->random_.Integer(0, capacity + 4);
        this->store_.AppendCircular(this->source_.Next(written, this->held_), written, kSourceOffset);
        this->Drop(written);

        const int back = this->random_.Integer(0, capacity);
        // At most `back`, so that a read never runs past the newest sample.
        const int n = this->random_.Integer(0, back);
        const int turns = this->random_.Integer(-2, 2);
        const bool rightOnly = this->random_.Chance(0.5);
        // No sample is a fraction, so 0.5 marks a channel that the extraction left alone. The
        // extra element makes room for the output offset of 1.
        std::vector<Value> left(n + 1, 0.5), right(n + 1, 0.5);
        Value* const out[] = {left.data(), right.data()};
        // Whole turns must cancel out. With a capacity of 13 and `back` 5, the offsets -18, -5 and
        // 21 all start at held_[8].
        this->store_.ExtractCircular(out, n, turns * capacity - back, 1,
                                     rightOnly ? 1 : TypeParam::kAllChannels);
        for (int i = 0; i < n; ++i) {
            const Value want = this->held_[capacity - back + i];
            ASSERT_EQ(left[1 + i], rightOnly ? 0.5 : want) << "step " << step;
            ASSERT_EQ(right[1 + i], -want) << "step " << step;
        }
    }
}

TEST(DataTail, RingWriteThatEndsAtTheCapacityLeavesTheTotalThere) {
    const Floats samples{1, 2, 3, 4};
    const float* const src[] = {samples.data()};
    DataTail store{1, 4};
    store.AppendCircular(src, 4, 0);
    EXPECT_EQ(store.GetTotal(), 4u);
    // The full ring reported 4 rather than 0, and this write is the one that wraps: it puts the
    // source's last sample at index 0.
    store.AppendCircular(src, 1, 3);
    EXPECT_EQ(store.GetTotal(), 1u);
    EXPECT_EQ(store[0][0], 4);
}

TEST(DataTail, OnlyTheUntypedStoreKeepsDroppedChannels) {
    const auto afterDropAndRegrow = [](auto store) {
        store.ResetToVal(5);
        store.SetTailMode(1, 0, 4, 0, false);
        store.SetTailMode(2, 0, 6, 0, false);
        // The last frame of the old size, the first frame added by regrowing, and a frame of the
        // channel that was dropped and came back.
        return Floats{store[0][3], store[0][4], store[1][3]};
    };
    EXPECT_EQ(afterDropAndRegrow(DataTail{2, 4}), (Floats{5, 0, 5}));
    EXPECT_EQ(afterDropAndRegrow(DataTailT<float>{2, 4}), (Floats{5, 0, 0}));
}

TEST(DataTail, NothingAllocatesWithinTheReservedSize) {
    const Floats samples(64, 1);
    const float* const src[] = {samples.data(), samples.data()};
    DataTail store;
    store.ReserveMemory(2, 100);
    EXPECT_EQ(store.GetNumChannels(), 0);
    EXPECT_NE(store[1], nullptr);

    // Created after the reservation, so that it counts only the calls below. They end at 64 + 36 =
    // 100 frames, exactly the reserved size.
    const test::AllocationCounter allocations;
    store.SetTailMode(2, 48000, 16, 8, true);
    store.ChangeBufferSize(64);
    store.ChangeTailSize(36);
    store.Append(src, 64, 0);
    store.MakeOffsetPointer(36);
    store.Shift(64);
    EXPECT_EQ(allocations.Count(), 0);
}

TEST(DataTail1D, CarriesItsHistoryThroughResizingAndCopies) {
    const auto samplesOf = [](const DataTail1D& store) {
        return Floats(store.GetSamples().begin(), store.GetSamples().end());
    };
    const Floats block{9, 1, 2, 3, 4};
    DataTail1D store;
    EXPECT_EQ(store.GetPointer(), nullptr);
    // A size of 0 still leaves one silent sample.
    store.ChangeBufferSize(0);
    EXPECT_EQ(samplesOf(store), Floats{0});

    store.SetTailMode(4, 2, true);
    store.Append(block.data(), 4, 1);
    store.ReserveMemory(100);
    const DataTail1D copy{store};
    store.Shift(4);
    store.ChangeBufferSize(3);
    // Writes beyond the total, which stays at 2. The shift left 3 and 4, and the new buffer size
    // makes 2 + 3 = 5 samples, so index 4 is the last.
    store[4] = 8;

    EXPECT_EQ(samplesOf(store), (Floats{3, 4, 0, 0, 8}));
    EXPECT_EQ(store.GetTotal(), 2u);
    EXPECT_EQ(samplesOf(copy), (Floats{0, 0, 1, 2, 3, 4}));
    EXPECT_EQ(copy.GetTotal(), 6u);
}

}  // namespace
}  // namespace dsp
