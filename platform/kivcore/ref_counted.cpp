#include <kivcore/ref_counted.h>

namespace kivcore::utility {

RefCountedObject::RefCountedObject() noexcept = default;

RefCountedObject::RefCountedObject(const RefCountedObject& /*other*/) noexcept : RefCountedObject() {}

RefCountedObject& RefCountedObject::operator=(const RefCountedObject& /*other*/) noexcept {
    return *this;
}

RefCountedObject::~RefCountedObject() = default;

void RefCountedObject::AddRef() {
    count_.fetch_add(1, std::memory_order_relaxed);
}

void RefCountedObject::Release() {
    // Acquire and release, so that whoever deletes sees every other holder's writes.
    if (count_.fetch_sub(1, std::memory_order_acq_rel) != 1 || destroying_) return;
    destroying_ = true;
    delete this;
}

}  // namespace kivcore::utility
