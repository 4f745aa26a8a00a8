/*
 * Keeps a transfer's visible state and turns the install flow's reports and results into what a
 * dialog shows. report() passes byte counts to progress(), which redraws at most once per whole
 * percent and per progressIntervalMs, and parks a skipped report in heldBack for showHeldBack();
 * refreshRate() updates only the speed line. startRun(), startCopy(), startVerify() and finish()
 * reset what each phase needs. The free functions map each BookInstallResult alternative to an
 * Outcome and format labels, amounts and icons.
 */
#include "ui/transfer/transfer_state.h"

#include "install/error_texts.h"
#include "models/size_text.h"
#include "ui/theme/colors.h"

#include <cmath>

namespace ui::transfer {

namespace {

// Gives -1 for an unknown or zero total, a value no real percent takes; e.g. 11 of 30 bytes gives
// 36 by integer division.
qint64 percentOf(qint64 received, std::optional<qint64> total)
{
    return total && *total != 0 ? received * 100 / *total : -1;
}

} // namespace

// Also clears the previous run's message and pen-setup flag; lastShownMs is kept, so the redraw
// interval carries over into the new run.
void State::startRun()
{
    phase = Phase::downloading;
    message.reset();
    penSetUp = false;
    received = 0;
    total.reset();
    lastPercent = -1;
    heldBack.reset();
    rate.reset();
    rateLine.clear();
}

// Keeps message and penSetUp, which belong to the whole run; lastPercent -1 means the phase's
// first percent is never taken as a repeat.
void State::startCopy(qint64 size)
{
    phase = Phase::copying;
    received = 0;
    total = size;
    lastPercent = -1;
    heldBack.reset();
    rate.reset();
    rateLine.clear();
}

void State::startVerify(qint64 size)
{
    startCopy(size);
    phase = Phase::verifying;
}

void State::finish(const Outcome &outcome)
{
    phase = Phase::done;
    message = penSetUp ? afterPenSetUp(outcome).message : outcome.message;
    tone = outcome.tone;
    canRetry = outcome.canRetry;
    heldBack.reset();
    rate.reset();
    rateLine.clear();
}

bool State::progress(qint64 newReceived, std::optional<qint64> newTotal, qint64 nowMs)
{
    // Every report feeds the rate, even one that is skipped or held back, so the speed stays
    // accurate.
    if (rate)
        rate->add(nowMs, newReceived);
    else
        rate.emplace(nowMs, newReceived);
    // With an unknown total percentOf is always -1, so the newTotal check keeps such reports from
    // being skipped as repeats.
    if (percentOf(newReceived, newTotal) == lastPercent && newTotal)
        return false;
    heldBack = Amount {newReceived, newTotal};
    // Too soon after the last redraw: heldBack keeps only the newest report, for the timer or the
    // next report to show.
    if (lastShownMs && nowMs - *lastShownMs < progressIntervalMs)
        return false;
    return showHeldBack(nowMs);
}

bool State::report(const BookInstallProgress &report, qint64 nowMs)
{
    if (report.phase == BookInstallPhase::penSetUp) {
        penSetUp = true;
        return false;
    }
    // The flow opens the copy and the read-back with the book's size, before the installer's own reports.
    if (report.phase == BookInstallPhase::copying && phase != Phase::copying) {
        // A new phase always redraws and ignores this report's done count; an unknown total
        // becomes 0, which shows no percent and gives the moving bar.
        startCopy(report.total.value_or(0));
        return true;
    }
    if (report.phase == BookInstallPhase::verifying && phase != Phase::verifying) {
        startVerify(report.total.value_or(0));
        return true;
    }
    return progress(report.done, report.total, nowMs);
}

bool State::showHeldBack(qint64 nowMs)
{
    if (!heldBack)
        return false;
    received = heldBack->received;
    total = heldBack->total;
    lastPercent = percentOf(received, total);
    lastShownMs = nowMs;
    heldBack.reset();
    rateLine = rate ? rateText(rate->bytesPerSecond(nowMs), received, total) : QString();
    return true;
}

bool State::refreshRate(qint64 nowMs)
{
    // Waits out progressIntervalMs after any redraw, so the rate line adds no redraws on top of
    // progress.
    if (!rate || (lastShownMs && nowMs - *lastShownMs < progressIntervalMs))
        return false;
    const QString line = rateText(rate->bytesPerSecond(nowMs), received, total);
    if (line == rateLine)
        return false;
    rateLine = line;
    lastShownMs = nowMs;
    return true;
}

Outcome downloadFailed(const DownloadFailed &failed, const QString &supportEmail)
{
    // A cancelled download reads as info, not error; only a missing URL cannot be retried.
    return {downloadErrorText(failed.error, failed.detail, supportEmail).sentence,
            failed.error == DownloadError::cancelled ? Tone::info : Tone::error, failed.error != DownloadError::noUrl};
}

Outcome noPenFound()
{
    return {QStringLiteral("Kitap bilgisayara indirildi ama kalem takılı değil.\n"
                           "Kalemi takıp \"Tekrar dene\"ye bas; kitap yeniden indirilmeyecek."),
            Tone::info, true};
}

Outcome scanFailed(const ScanFailed &failed)
{
    return {QStringLiteral("Kalem taranamadı (") + failed.reason + QStringLiteral(")."), Tone::error, true};
}

Outcome unexpectedError()
{
    return {QStringLiteral("Beklenmeyen bir hata oluştu."), Tone::error, true};
}

Outcome newerEditionMissed(const NewerEditionMissed &missed, const QString &supportEmail)
{
    return {QStringLiteral("Yeni sürüm indirilemedi; kalemdeki sürüm değişmedi.\n")
                + downloadErrorText(missed.reason.error, missed.reason.detail, supportEmail).sentence,
            Tone::warning, true};
}

Outcome installed(const PenInstalled &result, const QString &title)
{
    if (result.alreadyOnPen)
        return {QStringLiteral("Bu kitap kalemde zaten var."), Tone::success, false};
    return {title + QStringLiteral(" kaleme yüklendi.\nKalemi bilgisayardan güvenle çıkarabilirsin."), Tone::success,
            false};
}

Outcome installFailed(const PenInstallFailed &failed)
{
    return {penInstallErrorText(failed.error, failed.detail).sentence,
            failed.error == PenInstallError::cancelled ? Tone::info : Tone::error, true};
}

Outcome outcomeOf(const BookInstallResult &result, const QString &title, const QString &supportEmail)
{
    // Whatever no branch above matches is read with std::get as PenInstalled.
    if (const auto *failed = std::get_if<DownloadFailed>(&result))
        return downloadFailed(*failed, supportEmail);
    if (std::holds_alternative<NoPenFound>(result))
        return noPenFound();
    if (const auto *failed = std::get_if<PenInstallFailed>(&result))
        return installFailed(*failed);
    if (const auto *failed = std::get_if<ScanFailed>(&result))
        return scanFailed(*failed);
    if (std::holds_alternative<UnexpectedError>(result))
        return unexpectedError();
    if (const auto *missed = std::get_if<NewerEditionMissed>(&result))
        return newerEditionMissed(*missed, supportEmail);
    return installed(std::get<PenInstalled>(result), title);
}

bool stopped(const BookInstallResult &result)
{
    // Only the cancelled errors of the download and the copy count as a stop.
    const auto *download = std::get_if<DownloadFailed>(&result);
    const auto *copy = std::get_if<PenInstallFailed>(&result);
    return (download && download->error == DownloadError::cancelled)
        || (copy && copy->error == PenInstallError::cancelled);
}

QString penSetUpNote()
{
    return QStringLiteral("Kalem ilk kullanım için hazırlandı: klasörleri oluşturuldu.");
}

Outcome afterPenSetUp(Outcome outcome)
{
    outcome.message = penSetUpNote() + QLatin1Char('\n') + outcome.message;
    return outcome;
}

QString progressLabel(Phase phase)
{
    if (phase == Phase::verifying)
        return QStringLiteral("Doğrulanıyor");
    return phase == Phase::copying ? QStringLiteral("Kaleme kopyalanıyor") : QStringLiteral("İndiriliyor");
}

QString progressAmount(qint64 received, std::optional<qint64> total)
{
    // Unknown total: the received amount alone. A zero total shows the pair with no percent, so
    // nothing divides by zero.
    if (!total)
        return formatMb(received);
    QString amount = formatMb(received) + QStringLiteral(" / ") + formatMb(*total);
    if (*total == 0)
        return amount;
    // Floored, so e.g. 29.9 MB of 30 MB reads 99%, not 100%.
    const auto percent = static_cast<qint64>(std::floor(double(received) / double(*total) * 100));
    return QString::number(percent) + QStringLiteral("%  •  ") + amount;
}

std::optional<double> progressFraction(qint64 received, std::optional<qint64> total)
{
    if (!total || *total == 0)
        return std::nullopt;
    return double(received) / double(*total);
}

QString copyWarning()
{
    return QStringLiteral("Kopyalama bitene kadar kalemi çıkarma.");
}

ToneIcon toneIcon(Tone tone)
{
    // Warning shares the error icon and is told apart only by orange; the last return covers a
    // value outside the enum.
    switch (tone) {
    case Tone::success: return {IconKind::CheckCircle, colors::green()};
    case Tone::info: return {IconKind::Info, colors::neutralGrey()};
    case Tone::error: return {IconKind::Error, colors::red()};
    case Tone::warning: return {IconKind::Error, colors::orange()};
    }
    return {IconKind::Info, colors::neutralGrey()};
}

} // namespace ui::transfer
