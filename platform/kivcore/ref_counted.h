#pragma once

#include <kivcore/export.h>

#include <atomic>
#include <cstdint>
#include <utility>

namespace kivcore::utility {

/// What a holder needs of a counted object. Both operations may be called from any thread.
class ZERIZIZERID_API RefCountedInterface {
public:
    virtual void AddRef() = 0;

    /// Drops one reference; dropping the last one deletes the object.
    virtual void Release() = 0;

protected:
    RefCountedInterface() = default;
    RefCountedInterface(const RefCountedInterface&) = default;
    RefCountedInterface& operator=(const RefCountedInterface&) = default;
    ~RefCountedInterface() = default;
};

/// Base of the classes whose objects can live as long as a count of references.
///
/// A new object has count 0 and its first holder calls AddRef(), so an object that nobody counts
/// may just as well be a member or a local. The count belongs to the object and not to its value: a
/// copy starts at 0, and assignment leaves both counts alone.
class ZERIZIZERID_API RefCountedObject : public virtual RefCountedInterface {
public:
    virtual ~RefCountedObject();

    void AddRef() override;
    void Release() override;

protected:
    RefCountedObject() noexcept;
    RefCountedObject(const RefCountedObject&) noexcept;
    RefCountedObject& operator=(const RefCountedObject&) noexcept;

private:
    std::atomic<std::uint32_t> count_{0};

    // A destructor may lend the object to something that counts it; that must not delete it again.
    bool destroying_ = false;
};

/// Holds one reference to a counted object, or nothing.
template <class T>
class CountedPtr {
public:
    CountedPtr() = default;

    /// Adds a reference to `object`, which is null or came from `new`.
    explicit CountedPtr(T* object) : object_(object) {
        if (object_) object_->AddRef();
    }

    CountedPtr(const CountedPtr& other) : CountedPtr(other.object_) {}
    CountedPtr(CountedPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}

    CountedPtr& operator=(CountedPtr other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }

    ~CountedPtr() { reset(); }

    void reset() {
        if (T* object = std::exchange(object_, nullptr)) object->Release();
    }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};

/// Creates a counted object and returns its first reference.
template <class T, class... Args>
CountedPtr<T> MakeCounted(Args&&... args) {
    return CountedPtr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace kivcore::utility
