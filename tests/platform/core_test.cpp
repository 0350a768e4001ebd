/*
 * Exercises small core utilities one by one: counted pointers, channel flags, recycled memory,
 * fader levels, narrow file paths and localized text. Mortal counts destructor runs, which lets
 * the first two tests see when an object dies. The file test writes to the current directory and
 * the localizer test replaces a shared host, and each undoes its change before it ends.
 */
#include <kivcore/fader_translator.h>
#include <kivcore/file_support.h>
#include <kivcore/flags.h>
#include <kivcore/localizer.h>
#include <kivcore/memory_recycler.h>
#include <kivcore/ref_counted.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>
#include <vector>

namespace kivcore::utility {
namespace {

class Mortal : public RefCountedObject {
public:
    explicit Mortal(std::atomic<int>& deaths) : deaths_(&deaths) {}
    Mortal(const Mortal&) = default;
    Mortal& operator=(const Mortal&) = default;

    ~Mortal() override {
        // Taking and dropping a handle inside the destructor moves the count up and down again. If
        // that drop counted as the last one, the object would be destroyed a second time and
        // deaths_ would show it.
        const CountedPtr<Mortal> lentWhileDying{this};
        ++*deaths_;
    }

private:
    std::atomic<int>* deaths_;
};

TEST(RefCountedObject, HoldersOnSeveralThreadsDestroyItExactlyOnce) {
    std::atomic<int> deaths = 0;
    {
        std::vector<std::jthread> holders;
        // Declared after the threads, this handle is released before they are joined, so the last
        // release can fall on a worker thread.
        const auto object = MakeCounted<Mortal>(deaths);
        for (int i = 0; i < 4; ++i) {
            holders.emplace_back([object, &deaths] {
                for (int turn = 0; turn < 20000; ++turn) const CountedPtr<Mortal> another{object.get()};
                // The handle captured by this thread still holds the object, so no release by
                // another thread may have destroyed it.
                EXPECT_EQ(deaths, 0);
            });
        }
    }
    EXPECT_EQ(deaths, 1);
}

TEST(RefCountedObject, TheCountIsNoPartOfItsValue) {
    std::atomic<int> deaths = 0;
    auto first = MakeCounted<Mortal>(deaths);
    auto second = first;
    // The copy needs a count of its own, starting afresh, although first is held twice here. Had
    // construction or the assignments below carried a count over, the resets would destroy too
    // early or not at all.
    auto copy = MakeCounted<Mortal>(*first);
    *copy = *first;
    *first = *copy;

    copy.reset();
    EXPECT_EQ(deaths, 1);
    // Both pointers hold the same object, so this only drops its count from two to one.
    first = std::move(second);
    EXPECT_EQ(deaths, 1);
    first.reset();
    EXPECT_EQ(deaths, 2);
}

TEST(Flags, AddressesAllItsBitsAndWrapsBeyond) {
    ChannelFlags flags;
    flags.Set(63);
    // 65 wraps to 65 - 64 = 1, so bits 63 and 1 are set. Clearing 1 therefore also clears 65, and
    // testing 127 finds bit 63.
    flags.Set(65);
    EXPECT_EQ(flags.GetBits(), 0x8000000000000002);
    flags.Clear(1);
    EXPECT_TRUE(flags.Test(127));
    EXPECT_FALSE(flags.Test(65));
    EXPECT_EQ(ChannelFlags::FirstBits(0), 0);
    EXPECT_EQ(ChannelFlags::FirstBits(63), ~flags);
    EXPECT_EQ(ChannelFlags::FirstBits(64), ChannelFlags::All());
}

TEST(RecycledMemory, IsAlignedAndMovesItsBlock) {
    RecycledMemory memory{1};
    RecycledMemory other{1000};
    void* block = other.GetPointer();
    memory = std::move(other);
    EXPECT_EQ(memory.GetPointer(), block);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % MemoryRecycler::kAlignment, 0u);
    ASSERT_EQ(memory.GetSize(), 1000u);
    std::memset(block, 0, memory.GetSize());
}

TEST(FaderTranslator, ReturnsLevelsFromBeyondItsTravel) {
    constexpr FaderTranslator<double> fader{0.75, 80};
    EXPECT_EQ(fader.GetNormalizedValue(0), 0.75);
    // Steps of 2.5 are exact in binary, so the sweep does reach 35.
    for (double db = -100; db <= 35; db += 2.5)
        EXPECT_NEAR(fader.GetDecibelValue(fader.GetNormalizedValue(db)), db, 1e-9);
}

TEST(File, AStreamOpensItsNarrowPathBeyondAscii) {
    const filesupport::Dir dir{std::filesystem::current_path()};
    constexpr std::u16string_view kName = u"caf\u00e9.tmp";
    EXPECT_TRUE(std::ofstream(filesupport::File(dir, kName).FullPathMultiByte()).is_open());
    // Removal goes through the wide path, so it succeeds only if the narrow path named the same
    // file. The temporary stream has closed by now.
    EXPECT_TRUE(std::filesystem::remove(dir.GetPath() / kName));
}

TEST(Localizer, GivesTheDefaultTextUnlessTheHostReplacesIt) {
    using config::Localizer;
    const struct : Localizer {
        std::u16string GetLocalizedString(const char*) const override { return u"translated"; }
    } host{};
    // The host is local to this test, so the default must be put back before it goes out of scope.
    Localizer::Set(&host);
    EXPECT_EQ(Localizer::Get()->GetLocalizedString("$$$/Unit=LU"), u"translated");
    Localizer::Set(nullptr);
    // The text starts after the first equals sign, and later ones belong to it. A key without one
    // comes back whole.
    EXPECT_EQ(Localizer::Get()->GetLocalizedString("$$$/Unit=1 LU = 1 dB"), u"1 LU = 1 dB");
    EXPECT_EQ(Localizer::Get()->GetLocalizedString("$$$/Unit"), u"$$$/Unit");
}

}  // namespace
}  // namespace kivcore::utility
