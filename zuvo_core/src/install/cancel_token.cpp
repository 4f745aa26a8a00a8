#include "cancel_token.h"

void CancelToken::cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    if (m_hook) {
        // The hook may clear itself; call a copy.
        const auto hook = m_hook;
        hook();
    }
}
