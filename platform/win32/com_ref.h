// One counted reference to a COM-style object, released when the holder goes.
#pragma once

namespace quillon {

// Releases a reference held in a plain pointer and clears the pointer; does
// nothing for null.
template <typename T>
void releaseAndClear(T*& object)
{
    if (object != nullptr) {
        T* held = object;
        object = nullptr;
        held->Release();
    }
}

template <typename T>
class ComRef {
public:
    ComRef() = default;
    // Takes over a reference the caller already holds.
    explicit ComRef(T* object) : object_(object) {}
    ~ComRef() { reset(); }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ComRef(ComRef&& other) noexcept : object_(other.detach()) {}
    ComRef& operator=(ComRef&& other) noexcept
    {
        if (this != &other) {
            reset();
            object_ = other.detach();
        }
        return *this;
    }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

    // For out parameters: releases what is held and hands out the slot.
    T** put()
    {
        reset();
        return &object_;
    }

    void reset() { releaseAndClear(object_); }

    // Gives the reference to the caller.
    T* detach()
    {
        T* object = object_;
        object_ = nullptr;
        return object;
    }

private:
    T* object_ = nullptr;
};

} // namespace quillon
