#pragma once

#include <functional>
#include <memory>

// Lets the party that may stop a transfer (the book dialog) reach the transfer.
// Shared through std::shared_ptr so that a transfer outliving its dialog still
// reads a live token. Lives on the event loop thread only.
class CancelToken
{
public:
    CancelToken() = default;
    // A token of its own that also reads as cancelled once `parent` is, for a
    // transfer that another party may stop as well. The parent's cancel calls
    // no hook of this one: it suits transfers that only ask, as copies do.
    explicit CancelToken(std::shared_ptr<const CancelToken> parent)
        : m_parent(std::move(parent))
    {
    }

    bool isCancelled() const { return m_cancelled || (m_parent && m_parent->isCancelled()); }
    // Marks the token cancelled (for good) and calls the hook once if one is set.
    void cancel();

    // A running download's way to abort its connection at once.
    void setCancelHook(std::function<void()> hook) { m_hook = std::move(hook); }
    void clearCancelHook() { m_hook = nullptr; }

private:
    std::shared_ptr<const CancelToken> m_parent;
    bool m_cancelled = false;
    std::function<void()> m_hook;
};
