// The one owner of a COM interface pointer for the window's pieces that use
// the system's COM objects (the Explorer dialogs, the picture decoder).
#pragma once

#include <objbase.h>

template <class T>
class TComPtr {
public:
    TComPtr() = default;
    TComPtr(const TComPtr&) = delete;
    TComPtr& operator=(const TComPtr&) = delete;
    TComPtr(TComPtr&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
    TComPtr& operator=(TComPtr&&) = delete;
    ~TComPtr() {
        if (p_ != nullptr) p_->Release();
    }
    T** Out() { return &p_; }
    T* operator->() const { return p_; }
    T* Get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

// Creates an in-process COM object and asks it for interface T; an empty
// pointer when the system has none. COM must be initialised on this thread.
template <class T>
TComPtr<T> CreateComObject(REFCLSID objectClass, REFIID interfaceId) {
    TComPtr<T> object;
    if (FAILED(::CoCreateInstance(objectClass, nullptr, CLSCTX_INPROC_SERVER, interfaceId,
                                  reinterpret_cast<void**>(object.Out()))))
        return {};
    return object;
}
