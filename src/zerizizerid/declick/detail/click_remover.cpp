/*
 * Runs the whole repair of one block: a prediction model is fitted to the samples, the marker
 * flags those the model predicts badly, the periodicity check takes some flags back, and the
 * repairer rewrites what is still flagged. The marks in the state link these steps: finding writes
 * them, repairing reads them and clears the runs it refuses, and WasRepaired() reads what is left.
 * Repairing also uses the model of the latest fit, so a fit and fresh marks must come before it.
 * Without a state, as before Init() or after it failed, the samples are left alone.
 */
#include <zerizizerid/declick/detail/click_marker.h>
#include <zerizizerid/declick/detail/click_remover.h>
#include <zerizizerid/declick/detail/periodicity_check.h>
#include <zerizizerid/declick/detail/run_repairer.h>

#include <algorithm>
#include <cassert>
#include <new>

namespace dsp::declick {
namespace {

// Shifts the host's setting before it is divided by ten: a setting of 55 gives a threshold of 80,
// and a click must then exceed 8 times the local level.
constexpr double kThresholdOffset = 25;
constexpr float kThresholdPerFactor = 10;
constexpr int kLowestOrder = 20;
constexpr int kMaxClickWidth = 2 * (kMaxOrder - kLowestOrder) + 1;
constexpr int kPasses = 2;

Run WidenedIfShort(Run run, int blockLength) {
    constexpr int kShortestUnwidened = 12;
    constexpr int kMargin = 2;
    if (run.Length() >= kShortestUnwidened) return run;
    if (run.start < kMargin) return {0, run.end + kMargin};
    return {run.start - kMargin, std::min(run.end + kMargin, blockLength)};
}

void SetMarks(std::span<Mark> marks, Run run, Mark mark) {
    assert(run.start >= 0 && run.end <= std::ssize(marks));
    if (run.start < run.end) std::ranges::fill(marks.subspan(run.start, run.Length()), mark);
}

}  // namespace

CClickRemoverParams CClickRemoverParams::FromSettings(double threshold, int clickWidth) {
    return {.clickWidth = std::clamp(clickWidth, 0, kMaxClickWidth),
            .threshold = threshold + kThresholdOffset};
}

int CClickRemoverParams::Order() const {
    return clickWidth / 2 + kLowestOrder;
}

struct CClickRemoverState {
    // The model needs the extra `order` samples for the history in front of a block, and Repair()
    // uses the same room for blocks that are longer by that much.
    CClickRemoverState(int order, int maxBlockLength, int sampleRate)
        : model(order, maxBlockLength + order),
          marker(maxBlockLength, sampleRate),
          residual(maxBlockLength),
          sampleFlags(maxBlockLength + order) {}

    std::span<Mark> Marks(int length) { return std::span{sampleFlags}.first(length); }

    PredictionModel model;
    ClickMarker marker;
    PeriodicityCheck periodicity;
    RunRepairer repairer;
    kivaccelerate::AlignedVector<float> residual;
    std::vector<Mark> sampleFlags;
    bool repairRan = false;
};

CClickRemover::CClickRemover() = default;
CClickRemover::CClickRemover(CClickRemover&&) noexcept = default;
CClickRemover& CClickRemover::operator=(CClickRemover&&) noexcept = default;
CClickRemover::~CClickRemover() = default;

bool CClickRemover::Init(const CClickRemoverParams& params, int order, int maxBlockLength, int sampleRate) {
    params_ = params;
    // Dropping the old state first means that a failed Init() leaves no engine behind, not the
    // previous one.
    state_.reset();
    if (order < 0 || order > kMaxOrder || maxBlockLength < 0) return false;
    try {
        state_ = std::make_unique<CClickRemoverState>(order, maxBlockLength, sampleRate);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool CClickRemover::SetParameters(const CClickRemoverParams& params) {
    params_ = params;
    return true;
}

int CClickRemover::Process(float* buffer, int length) {
    float* block = buffer + kHistoryLength;
    for (int pass = 0; pass < kPasses; ++pass) {
        // A block that one pass leaves alone would look the same to the next.
        if (!FindClicksInBlock(block, length)) break;
        // The next pass fits the model anew to the repaired samples, so it is worth running only
        // if something changed.
        if (!RepairClicksInBlock({block, static_cast<std::size_t>(length)})) break;
    }
    return length;
}

int CClickRemover::Detect(const float* buffer, int length, std::vector<Run>* regions) {
    // Cleared before the block is examined, so that a block which can't be examined yields no
    // regions instead of those already in the list.
    regions->clear();
    if (!FindClicksInBlock(buffer + kHistoryLength, length)) return length;
    const std::span marks = state_->Marks(length);
    for (auto run = NextRun(marks, 0); run; run = NextRun(marks, run->end))
        regions->push_back(WidenedIfShort(*run, length));
    return length;
}

int CClickRemover::Repair(float* block, int length, std::span<const Run> regions) {
    if (!state_) return length;
    // Set again only at the end, so that WasRepaired() answers false for a block that is turned
    // away below.
    state_->repairRan = false;
    if (length < 1 || length > std::ssize(state_->sampleFlags)) return length;
    const std::span samples{block, static_cast<std::size_t>(length)};
    if (!state_->model.Fit(samples)) return length;

    const std::span marks = state_->Marks(length);
    std::ranges::fill(marks, Mark::kClean);
    for (const Run region : regions) SetMarks(marks, region, Mark::kClick);
    RepairClicksInBlock(samples);
    marks.back() = Mark::kClean;  // Never repaired, and never reported as a run of its own.
    state_->repairRan = true;
    return length;
}

bool CClickRemover::WasRepaired(Run region) const {
    if (!state_ || !state_->repairRan) return false;
    // Runs are kept or cleared whole, so the first mark speaks for the region; an empty region
    // counts as repaired. Detect() and Process() write the same marks, so ask before they examine
    // another block.
    return region.Length() <= 0 || state_->sampleFlags[region.start] != Mark::kClean;
}

// Returns whether the block could be examined, and so whether the marks are its own.
bool CClickRemover::FindClicksInBlock(const float* block, int length) {
    if (!state_ || length < 1 || length > std::ssize(state_->residual)) return false;
    PredictionModel& model = state_->model;
    // Reads Order() samples of history in front of the block, which Init() keeps within
    // kHistoryLength.
    if (!model.Fit({block - model.Order(), block + length})) return false;

    const std::span residual = std::span{state_->residual}.first(length);
    const std::span marks = state_->Marks(length);
    const float factor = static_cast<float>(params_.threshold) / kThresholdPerFactor;
    model.AbsoluteResidual(block, residual);
    const std::span runStarts = state_->marker.MarkClicks(residual, factor, marks);
    state_->periodicity.UnmarkPeriodicRuns(block, runStarts, marks);
    return true;
}

// Unmarks the runs that are refused, and returns whether any was not.
bool CClickRemover::RepairClicksInBlock(std::span<float> block) {
    const RepairSettings settings{params_.repairFrameSize, params_.regionExtension,
                                  params_.adaptiveFrameSize};
    const std::span marks = state_->Marks(static_cast<int>(block.size()));
    bool repairedAny = false;
    for (auto run = NextRun(marks, 0); run; run = NextRun(marks, run->end)) {
        if (state_->repairer.Repair(block, *run, settings, state_->model.ErrorFilterAutocorrelation()))
            repairedAny = true;
        else
            SetMarks(marks, *run, Mark::kClean);
    }
    return repairedAny;
}

}  // namespace dsp::declick
