/*
 * Holds one filter section on the heap and replaces it with one of another class when the kind,
 * precision or order changes. ShiftGears() does this for setType() and setDoublePrecision(), and
 * copies go through CloneSection(); both get their sections from MakeSection(). `kind_` must match
 * the class of `section_`, because cloning casts on the strength of it. The admitted calls reach
 * the section through VisitSection(), which casts by its precision.
 */
#include <zerizizerid/filters/desk_filter.h>

#include <utility>

#include <zerizizerid/filters/filter_section_kinds.h>

namespace dsp {
namespace {

/// A new section, or a full copy of `model`, which must then be of this very class.
template <typename T, SectionShape kShape>
std::unique_ptr<FilterSection> MakeSection(const FilterSection* model) {
    using Section = FilterSectionKind<T, kShape>;
    auto section = std::make_unique<Section>();
    if (model != nullptr) *section = static_cast<const Section&>(*model);
    return section;
}

/// Null for an unknown kind.
template <typename T>
std::unique_ptr<FilterSection> MakeSection(fDeskFilter::eFilterKindType kind, bool firstOrder,
                                           const FilterSection* model = nullptr) {
    switch (kind) {
        case fDeskFilter::kNotch: return MakeSection<T, SectionShape::kNotch>(model);
        case fDeskFilter::kHighShelf:
            return firstOrder ? MakeSection<T, SectionShape::kHighShelf>(model)
                              : MakeSection<T, SectionShape::kHighShelf2>(model);
        case fDeskFilter::kLowShelf:
            return firstOrder ? MakeSection<T, SectionShape::kLowShelf>(model)
                              : MakeSection<T, SectionShape::kLowShelf2>(model);
        case fDeskFilter::kPeaking: return MakeSection<T, SectionShape::kPeaking>(model);
    }
    return nullptr;
}

/// Calls `visit` with `section` as the class of its precision, which is what every section made here is.
template <typename Visit>
auto VisitSection(bool doublePrecision, FilterSection& section, Visit visit) {
    // The cast is unchecked, so `doublePrecision` must be the flag of this very section.
    return doublePrecision ? visit(static_cast<FilterSectionT<double>&>(section))
                           : visit(static_cast<FilterSectionT<float>&>(section));
}

}  // namespace

void detail::ProcessAdmitted(fDeskFilter& filter, float* samples, int count) {
    VisitSection(filter.isDoublePrecision(), *filter.section_,
                 [&](auto& section) { ProcessAdmitted(section, samples, count); });
}

float detail::ProcessSampleAdmitted(fDeskFilter& filter, float x) {
    return VisitSection(filter.isDoublePrecision(), *filter.section_,
                        [x](auto& section) { return ProcessSampleAdmitted(section, x); });
}

double detail::ProcessSampleAdmitted(fDeskFilter& filter, double x) {
    return VisitSection(filter.isDoublePrecision(), *filter.section_,
                        [x](auto& section) { return ProcessSampleAdmitted(section, x); });
}

fDeskFilter::fDeskFilter() : section_(std::make_unique<fPARA>()) {}

fDeskFilter::fDeskFilter(const fDeskFilter& other) : kind_(other.kind_), section_(other.CloneSection()) {}

fDeskFilter& fDeskFilter::operator=(const fDeskFilter& other) {
    // The clone is complete before the old section goes, so self-assignment works, and a failed
    // allocation leaves both members as they were.
    section_ = other.CloneSection();
    kind_ = other.kind_;
    return *this;
}

fDeskFilter::~fDeskFilter() = default;

void fDeskFilter::setType(eFilterKindType kind) {
    // A second-order shelf asked for its own kind is rebuilt too, because the order differs.
    ShiftGears(kind, isDoublePrecision(), true);
}

void fDeskFilter::setDoublePrecision(bool on) {
    ShiftGears(kind_, on, true);
}

void fDeskFilter::ShiftGears(eFilterKindType kind, bool doublePrecision, bool firstOrder) {
    if (kind == kind_ && doublePrecision == isDoublePrecision() && firstOrder == section_->isFirstOrder())
        return;
    auto next =
        doublePrecision ? MakeSection<double>(kind, firstOrder) : MakeSection<float>(kind, firstOrder);
    if (!next) return;

    // `old` refers into the section that the move below destroys, so nothing may read it after
    // that.
    const FilterSection::Parameters& old = section_->parameters_;
    next->setSmoothingTime(section_->getSmoothingTime());
    // Setup() takes a Q where the section keeps a bandwidth, so Q is worked out again: 1000 Hz
    // over 500 Hz gives 2.
    next->setStateVariable(section_->isStateVariable());
    next->Setup(old.sampleRate, old.frequency, old.gainDb, old.frequency / old.bandwidthHz, old.reserved1,
                old.reserved2);
    next->setEnable(section_->isEnabled());
    // The old section stays in place until its successor is fully set up, so an exception on the
    // way leaves this filter unchanged.
    section_ = std::move(next);
    kind_ = kind;
}

std::unique_ptr<FilterSection> fDeskFilter::CloneSection() const {
    // Order and precision are not stored in this class; the section itself reports them, and
    // `kind_` completes the choice of class.
    const bool firstOrder = section_->isFirstOrder();
    return section_->isDoublePrecision() ? MakeSection<double>(kind_, firstOrder, section_.get())
                                         : MakeSection<float>(kind_, firstOrder, section_.get());
}

}  // namespace dsp
