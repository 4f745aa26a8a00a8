/*
 * Enables the eject controls only while a pen is detected and no work on it runs, and ejects that
 * pen while counting the eject itself as such work.
 */
#include "ui/page/home_page.h"

#include "platform/failure_log.h"

#include "ui/page/home_page_screen.h"
#include "ui/pen/pen_panels.h"
#include "ui/pen/pen_status_chip.h"

namespace ui {

void HomePage::updateEject()
{
    const bool enabled = m_state->device().has_value() && !m_state->penBusy();
    m_screen->chip()->setEjectEnabled(enabled);
    m_screen->penContent()->statusCard()->setEjectEnabled(enabled);
}

QCoro::Task<> HomePage::ejectPen()
{
    const QPointer<HomePage> self(this);
    if (!m_state->device() || m_state->penBusy())
        co_return;
    const QString root = m_state->device()->root;
    const auto eject = m_state->services().eject;
    std::optional<QString> failure;
    {
        // The scope ends the work as soon as the eject returns, before the outcome is shown.
        const HomePageState::PenWork work(m_state);
        failure = co_await eject(root);
    }
    if (!self)
        co_return;
    if (failure) {
        platform::logFailure(
            {.activity = platform::Activity::eject, .kind = QStringLiteral("ejectFailed"), .detail = *failure});
        showSnack(*failure);
        co_return;
    }
    showSnack(QStringLiteral("Kalem güvenle çıkarılabilir."));
    // Also counts an ejection, so a scan already under way cannot bring the pen back.
    m_state->forgetPen(root);
}

} // namespace ui
