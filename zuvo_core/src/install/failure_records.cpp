#include "install/failure_records.h"

using platform::Activity;
using platform::FailureRecord;

FailureRecord failureRecord(Activity activity, const RemoteBook &book, const DownloadFailed &failed)
{
    return {activity,      book.id,       book.title,       downloadErrorName(failed.error),
            failed.detail, failed.osCode, failed.httpStatus};
}

FailureRecord failureRecord(Activity activity, const RemoteBook &book, const PenInstallFailed &failed)
{
    return {activity, book.id, book.title, penInstallErrorName(failed.error), failed.detail, failed.osCode, {}};
}

std::optional<FailureRecord> failureRecord(Activity activity, const RemoteBook &book, const BookInstallResult &result)
{
    const auto record = [&](const QString &kind, const QString &detail) {
        return FailureRecord {activity, book.id, book.title, kind, detail, {}, {}};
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
    return std::nullopt;
}

FailureRecord failureRecord(Activity activity, const QString &fileName, const QString &title,
                            const DeleteFailed &failed)
{
    return {activity, fileName, title, deleteErrorName(failed.error), failed.detail, failed.osCode, {}};
}

std::optional<FailureRecord> failureRecord(Activity activity, const CatalogSnapshot &snapshot)
{
    const auto network = [activity](const BookListNetworkError &failed) {
        return FailureRecord {activity, {}, {}, QStringLiteral("networkError"), failed.message, {}, failed.httpStatus};
    };
    if (snapshot.networkError)
        return network(*snapshot.networkError);
    if (const auto *failed = std::get_if<BookListNetworkError>(&snapshot.result))
        return network(*failed);
    if (const auto *failed = std::get_if<BookListFormatError>(&snapshot.result))
        return FailureRecord {activity, {}, {}, QStringLiteral("formatError"), failed->message, {}, {}};
    return std::nullopt;
}

std::optional<FailureRecord> failureRecord(const FaqResult &result)
{
    if (const auto *failed = std::get_if<FaqError>(&result))
        return FailureRecord {Activity::faq,     {}, {}, QStringLiteral("faqError"), failed->message, {},
                              failed->httpStatus};
    if (const auto *offline = std::get_if<FaqOffline>(&result))
        return FailureRecord {Activity::faq, {}, {}, QStringLiteral("offline"), offline->reason, {}, {}};
    return std::nullopt;
}
