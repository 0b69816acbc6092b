// Lifetime of callbacks. Everything that can call back later (timers, tweens, frame scripts, pointer and
// service listeners) is registered with an Owner; when the owner is destroyed or cancelled, none of its
// callbacks runs again. Objects that register callbacks on `this` hold an Owner member, declared last so
// that it dies first.
#pragma once

#include <memory>

namespace km {

class Owner {
public:
    Owner() : token_(std::make_shared<char>(0)) {}
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;

    std::weak_ptr<void> token() const { return token_; }
    // Cuts off every callback registered so far; later registrations work again.
    void cancelAll() { token_ = std::make_shared<char>(0); }

private:
    std::shared_ptr<char> token_;
};

// What a registry keeps for one callback.
struct OwnerRef {
    std::weak_ptr<void> token;
    OwnerRef() = default;
    OwnerRef(const Owner& o) : token(o.token()) {}  // NOLINT: implicit by design
    bool alive() const { return !token.expired(); }
};

}  // namespace km
