// The one owner of a Win32 handle for every concern; Windows only.
#pragma once

#include <windows.h>

#include <utility>

namespace platform {

// Closes its handle on every path out; a null or INVALID_HANDLE_VALUE handle is never closed.
// Close is the policy's static close(HANDLE): CloseHandle for most, FindClose for a search.
template <typename Close>
class OwnedHandle {
  public:
    OwnedHandle() = default;
    explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
    OwnedHandle(OwnedHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    OwnedHandle& operator=(OwnedHandle&& other) noexcept {
        reset(std::exchange(other.handle_, nullptr));
        return *this;
    }
    ~OwnedHandle() { reset(); }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;

    bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    void reset(HANDLE handle = nullptr) {
        if (valid()) {
            Close::close(handle_);
        }
        handle_ = handle;
    }

  private:
    HANDLE handle_ = nullptr;
};

struct CloseWithCloseHandle {
    static void close(HANDLE handle) { CloseHandle(handle); }
};
struct CloseWithFindClose {
    static void close(HANDLE handle) { FindClose(handle); }
};

using Handle = OwnedHandle<CloseWithCloseHandle>;
using FindHandle = OwnedHandle<CloseWithFindClose>;

}  // namespace platform
