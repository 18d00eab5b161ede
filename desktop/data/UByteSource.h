// Where the hex view reads the bytes of a value: a part at a time, some of them perhaps
// only after a wait.
#pragma once
#include <cstdint>
#include <functional>

// Where the view reads its bytes.
class IByteSource {
public:
    virtual ~IByteSource() = default;
    virtual int64_t Size() const = 0;
    // Up to `count` bytes from `offset` into `out` (which has room for them); returns how many.
    virtual int64_t Read(int64_t offset, int64_t count, char* out) const = 0;
    // Whether Read of that range comes without a long wait. When it would not, the source
    // gets it ready in short steps between events and then calls the handler given to
    // OnReady; the view paints those rows as being read meanwhile.
    virtual bool Ready(int64_t /*offset*/, int64_t /*count*/) const { return true; }
    // Why a range that is not ready is not: being read, its read stopped by the user (not
    // tried again until the view moves), or the source failed (never tried again).
    enum class TWait { Reading, Stopped, Failed };
    virtual TWait Waiting(int64_t /*offset*/, int64_t /*count*/) const { return TWait::Reading; }
    // The view moved: a range whose read was stopped may be read again.
    virtual void Resume() const {}
    void OnReady(std::function<void()> handler) { FOnReady = std::move(handler); }

protected:
    std::function<void()> FOnReady;
};
