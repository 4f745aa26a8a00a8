/*
 * Builds the platform::FailureRecord that goes to the failure log for each kind of failure the
 * install, reset and FAQ code meet. A record holds the book's id and title, a kind name and the
 * detail, plus the OS code and HTTP status where the failure has them. The overloads that take a
 * whole result return no record when that result is not a failure, so callers can pass any outcome
 * and log only what comes back.
 */
#include "install/failure_records.h"

using platform::Activity;
using platform::FailureRecord;

FailureRecord failureRecord(Activity activity, const RemoteBook &book, const DownloadFailed &failed)
{
    // Only download failures carry an HTTP status; the pen-copy record below leaves it unset.
    return {.activity = activity,
            .bookId = book.id,
            .title = book.title,
            .kind = downloadErrorName(failed.error),
            .detail = failed.detail,
            .osCode = failed.osCode,
            .httpStatus = failed.httpStatus};
}

FailureRecord failureRecord(Activity activity, const RemoteBook &book, const PenInstallFailed &failed)
{
    return {.activity = activity,
            .bookId = book.id,
            .title = book.title,
            .kind = penInstallErrorName(failed.error),
            .detail = failed.detail,
            .osCode = failed.osCode};
}

// The two failure alternatives go to the overloads above. The other failing alternatives get a
// fixed kind name, and any remaining alternative gives no record.
std::optional<FailureRecord> failureRecord(Activity activity, const RemoteBook &book, const BookInstallResult &result)
{
    const auto record = [&](const QString &kind, const QString &detail) {
        return FailureRecord {
            .activity = activity, .bookId = book.id, .title = book.title, .kind = kind, .detail = detail};
    };
    if (const auto *failed = std::get_if<DownloadFailed>(&result))
        return failureRecord(activity, book, *failed);
    if (const auto *failed = std::get_if<PenInstallFailed>(&result))
        return failureRecord(activity, book, *failed);
    if (std::holds_alternative<NoPenFound>(result))
        return record(QStringLiteral("noPenFound"), QString());
    if (const auto *failed = std::get_if<ScanFailed>(&result))
        return record(QStringLiteral("scanFailed"), failed->reason);
    if (const auto *failed = std::get_if<UnexpectedError>(&result))
        return record(QStringLiteral("unexpectedError"), failed->what);
    // Starts from the download failure that kept the newer edition away, so its OS code and HTTP
    // status stay. It then names the kind newerEditionMissed and moves the download's own kind
    // name into the detail, before a colon and the reason's detail.
    if (const auto *missed = std::get_if<NewerEditionMissed>(&result)) {
        FailureRecord failed = failureRecord(activity, book, missed->reason);
        failed.kind = QStringLiteral("newerEditionMissed");
        failed.detail = downloadErrorName(missed->reason.error) + QStringLiteral(": ") + missed->reason.detail;
        return failed;
    }
    return std::nullopt;
}

// A deletion has no catalog book, so the file name fills bookId; the factory reset passes the
// shown file name and an empty title.
FailureRecord failureRecord(Activity activity, const QString &fileName, const QString &title,
                            const DeleteFailed &failed)
{
    return {.activity = activity,
            .bookId = fileName,
            .title = title,
            .kind = deleteErrorName(failed.error),
            .detail = failed.detail,
            .osCode = failed.osCode};
}

std::optional<FailureRecord> failureRecord(Activity activity, const CatalogSnapshot &snapshot)
{
    const auto network = [activity](const BookListNetworkError &failed) {
        return FailureRecord {.activity = activity,
                              .kind = QStringLiteral("networkError"),
                              .detail = failed.message,
                              .httpStatus = failed.httpStatus};
    };
    // The snapshot's separate networkError is reported first, even when its result holds a book
    // list; a snapshot with neither kind of error gives no record.
    if (snapshot.networkError)
        return network(*snapshot.networkError);
    if (const auto *failed = std::get_if<BookListNetworkError>(&snapshot.result))
        return network(*failed);
    if (const auto *failed = std::get_if<BookListFormatError>(&snapshot.result))
        return FailureRecord {.activity = activity, .kind = QStringLiteral("formatError"), .detail = failed->message};
    return std::nullopt;
}

std::optional<FailureRecord> failureRecord(const FaqResult &result)
{
    if (const auto *failed = std::get_if<FaqError>(&result))
        return FailureRecord {.activity = Activity::faq,
                              .kind = QStringLiteral("faqError"),
                              .detail = failed->message,
                              .httpStatus = failed->httpStatus};
    if (const auto *offline = std::get_if<FaqOffline>(&result))
        return FailureRecord {.activity = Activity::faq, .kind = QStringLiteral("offline"), .detail = offline->reason};
    return std::nullopt;
}
