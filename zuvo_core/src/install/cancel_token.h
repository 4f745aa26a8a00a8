#pragma once

#include <functional>

// Lets the party that may stop a transfer (the book dialog) reach the transfer.
// Shared through std::shared_ptr so that a transfer outliving its dialog still
// reads a live token. Lives on the event loop thread only.
class CancelToken
{
public:
    bool isCancelled() const { return m_cancelled; }
    // Marks the token cancelled (for good) and calls the hook once if one is set.
    void cancel();

    // A running download's way to abort its connection at once.
    void setCancelHook(std::function<void()> hook) { m_hook = std::move(hook); }
    void clearCancelHook() { m_hook = nullptr; }
    bool hasCancelHook() const { return bool(m_hook); }

private:
    bool m_cancelled = false;
    std::function<void()> m_hook;
};
