/*
 * Convolves with a short partition at once and with longer ones as their blocks fill, adding each
 * partial result to a ring of output still to be played. Process() cuts a call into chunks and,
 * for each, runs the direct partition, then the completed blocks, then the delay line. The inputs
 * and responses share historyFill_, newestSlot_ and productsDone_, so they move in step.
 * SetLength() must come before LoadResponses() and Process(), which rely on its layout.
 */
#include <zerizizerid/convolution/detail/doubling_convolver.h>
#include <zerizizerid/utils/detail/pieces.h>

namespace dsp::convolution::detail {

DoublingConvolver::DoublingConvolver(std::size_t numInputs, std::size_t numResponses, unsigned minLog2,
                                     unsigned maxLog2)
    : minLog2_(minLog2),
      maxLog2_(maxLog2),
      fft_("Partition Convolution", std::size_t{1} << minLog2, LargestAllowedPartition()),
      block_(SpectrumFloats(2 * LargestAllowedPartition())),
      product_(block_.size()),
      tapSpectra_(numResponses) {
    const std::size_t largest = LargestAllowedPartition();
    const Route route{PendingOutput(2 * largest), Spectrum(block_.size())};
    inputs_.assign(numInputs, Input{Samples(largest), {}, std::vector(numResponses, route)});

    const std::size_t spareResponses = numResponses > 0 ? numResponses - 1 : 0;
    spareRows_.assign(spareResponses * numInputs, Samples(std::size_t{1} << minLog2));
    spareTable_.assign(numResponses, std::vector<float*>(numInputs));
    for (std::size_t r = 1; r < numResponses; ++r)
        for (std::size_t i = 0; i < numInputs; ++i)
            spareTable_[r][i] = spareRows_[(r - 1) * numInputs + i].data();
    for (const std::vector<float*>& row : spareTable_) routeTable_.push_back(row.data());
}

void DoublingConvolver::SetLength(std::size_t numTaps) {
    numTaps_ = numTaps;
    layout_ = LayOutPartitions(numTaps, minLog2_, maxLog2_);
    GrowStorage();
    Reset();
}

void DoublingConvolver::GrowStorage() {
    // A shorter layout is always the start of a longer one.
    for (Spectra& spectra : tapSpectra_)
        while (spectra.size() < layout_.sizes.size())
            spectra.emplace_back(SpectrumFloats(2 * layout_.sizes[spectra.size()]));
    for (Input& input : inputs_)
        while (input.delayLine.size() < layout_.numDelayed) input.delayLine.emplace_back(block_.size());
}

void DoublingConvolver::LoadResponses(const float* const* taps) {
    PooledFft fft("TempPartConvFFTPool", layout_.Smallest(), layout_.Largest());
    for (std::size_t r = 0; r < NumResponses(); ++r) {
        std::size_t first = 0;
        for (std::size_t p = 0; p < layout_.sizes.size(); ++p) {
            const std::size_t size = layout_.sizes[p];
            fft.Forward(size, Partition({taps[r], numTaps_}, first, size), tapSpectra_[r][p]);
            first += size;
        }
    }
}

void DoublingConvolver::Reset() {
    for (Input& input : inputs_) {
        Clear(input.history);
        // Slots beyond the layout in use are left as they are; SetLength() resets again before a
        // longer layout can reach them.
        for (std::size_t slot = 0; slot < layout_.numDelayed; ++slot) Clear(input.delayLine[slot]);
        for (Route& route : input.routes) {
            route.output.Reset();
            Clear(route.delayedSum);
        }
    }
    historyFill_ = newestSlot_ = productsDone_ = 0;
}

void DoublingConvolver::Process(std::size_t frames, float* const* const* io) {
    if (NumResponses() == 0) return;
    for (std::size_t done = 0; done < frames;) {
        // A chunk stops at the next multiple of the smallest partition: with 64 and a fill of 100,
        // after at most 28 samples. The output rings are read in the same chunks, so Take() never
        // straddles their end.
        const std::size_t chunk =
            std::min(frames - done, layout_.Smallest() - historyFill_ % layout_.Smallest());
        // Saved before the direct partition overwrites `io`. The later partitions use this history
        // for every response, so they see only the arrays of the first one.
        for (std::size_t i = 0; i < inputs_.size(); ++i)
            std::copy_n(io[0][i] + done, chunk, inputs_[i].history.data() + historyFill_);
        ApplyDirectPartition(io, done, chunk);
        historyFill_ += chunk;
        ApplyCompletedBlocks();
        if (layout_.numDelayed > 0) AdvanceDelayLine();
        if (historyFill_ == layout_.Largest()) historyFill_ = 0;
        done += chunk;
    }
}

void DoublingConvolver::ProcessFirstResponse(std::size_t frames, float* const* io) {
    if (NumResponses() == 0) return;
    // The spare rows hold one smallest partition.
    const std::size_t chunkFrames = std::size_t{1} << minLog2_;
    dsp::detail::ForEachPiece(frames, chunkFrames, [&](std::size_t done, std::size_t chunk) {
        for (std::size_t i = 0; i < inputs_.size(); ++i) {
            // Process() writes each result over its input, so the later responses need copies of
            // their own, made before it runs.
            spareTable_[0][i] = io[i] + done;
            for (std::size_t r = 1; r < NumResponses(); ++r)
                std::copy_n(io[i] + done, chunk, spareTable_[r][i]);
        }
        Process(chunk, routeTable_.data());
    });
}

void DoublingConvolver::ApplyDirectPartition(float* const* const* io, std::size_t offset,
                                             std::size_t frames) {
    const std::size_t size = layout_.Smallest();
    for (std::size_t i = 0; i < inputs_.size(); ++i) {
        for (std::size_t r = 0; r < NumResponses(); ++r) {
            // Callers silence an unused response by handing it zeros, so this transform is not shared.
            const std::span chunk{io[r][i] + offset, frames};
            fft_.Forward(size, chunk, block_);
            // The tap spectrum comes first because its length sets the number of bins; block_ is
            // sized for the largest allowed partition.
            Multiply(tapSpectra_[r].front(), block_, product_);
            PendingOutput& output = inputs_[i].routes[r].output;
            // A chunk shorter than the partition is padded with zeros and its tail stays in the
            // ring, so successive chunks add up to the full result. 10 frames through 64 taps span
            // 73 samples, within the 74 added here.
            output.Add(fft_.Inverse(size, product_).first(frames + size));
            output.Take(chunk);
        }
    }
}

void DoublingConvolver::ApplyCompletedBlocks() {
    // Sizes double from partition 1 on, so the first that does not divide the fill ends the
    // search. With sizes 64, 64, 128, 256 and a fill of 128, partitions 1 and 2 run.
    for (std::size_t p = 1; p < layout_.FirstDelayed() && historyFill_ % layout_.sizes[p] == 0; ++p)
        ApplyPartition(p);
}

void DoublingConvolver::ApplyPartition(std::size_t partition) {
    const std::size_t size = layout_.sizes[partition];
    for (Input& input : inputs_) {
        fft_.Forward(size, {input.history.data() + historyFill_ - size, size}, block_);
        for (std::size_t r = 0; r < NumResponses(); ++r) {
            Multiply(tapSpectra_[r][partition], block_, product_);
            input.routes[r].output.Add(fft_.Inverse(size, product_));
        }
    }
}

void DoublingConvolver::AdvanceDelayLine() {
    if (historyFill_ == layout_.Largest()) {
        CompleteDelayedBlock();
        return;
    }
    // The products keep pace with the block as it fills; the last one needs the block itself.
    const float filled = static_cast<float>(historyFill_) / static_cast<float>(layout_.Largest());
    // With 4 delayed partitions of 1024 and a fill of 512, 4 × 0.5 - 1 = 1, so 2 products are due.
    // The conversion truncates toward zero: at a fill of 64, -0.75 becomes 0 and one product is
    // already due.
    const int lastDue = static_cast<int>(static_cast<float>(layout_.numDelayed) * filled - 1.0f);
    AccumulateDelayed(std::min(static_cast<std::size_t>(lastDue + 1), layout_.numDelayed - 1));
}

void DoublingConvolver::AccumulateDelayed(std::size_t products) {
    if (products <= productsDone_) return;
    for (Input& input : inputs_) {
        const auto oldestFirst = [&](std::size_t product) -> const Spectrum& {
            // Product 0 pairs the oldest block with the last partition; the final one pairs the
            // newest block with the first delayed partition. In this order the slot of the block
            // still arriving is needed last.
            return input.delayLine[(newestSlot_ + 1 + product) % layout_.numDelayed];
        };
        for (std::size_t r = 0; r < NumResponses(); ++r) {
            const auto lastFirst = [&](std::size_t product) -> const Spectrum& {
                return tapSpectra_[r][layout_.sizes.size() - 1 - product];
            };
            AccumulateProducts(productsDone_, products, oldestFirst, lastFirst, input.routes[r].delayedSum);
        }
    }
    productsDone_ = products;
}

void DoublingConvolver::CompleteDelayedBlock() {
    const std::size_t size = layout_.Largest();
    // The spectra of all inputs must be in place before the last product, because
    // AccumulateDelayed() runs over every input and counts the product once for them together.
    for (Input& input : inputs_) fft_.Forward(size, input.history, input.delayLine[newestSlot_]);
    AccumulateDelayed(layout_.numDelayed);
    for (Input& input : inputs_) {
        for (Route& route : input.routes) {
            route.output.Add(fft_.Inverse(size, route.delayedSum));
            Clear(route.delayedSum);
        }
    }
    newestSlot_ = (newestSlot_ + 1) % layout_.numDelayed;
    productsDone_ = 0;
}

}  // namespace dsp::convolution::detail
