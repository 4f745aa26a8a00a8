#pragma once

#include <QString>

#include <optional>

namespace platform {

// What the user was doing when a failure was shown to them.
enum class Activity { install, queueItem, deleteBook, reset, eject, catalog, faq };
QString activityName(Activity activity);

// One failure the user was shown, as the support log keeps it: what was being
// done, the book it concerned (empty when none), the error kind by name with
// its detail, and the system's error code and the HTTP status where there is
// one. Never the contents of a file.
struct FailureRecord
{
    Activity activity = Activity::install;
    QString bookId;
    QString title;
    QString kind;
    QString detail;
    std::optional<int> osCode;
    std::optional<int> httpStatus;

    friend bool operator==(const FailureRecord &, const FailureRecord &) = default;
};

// The record as one line of fields, each value that is text in quotes:
//     activity=install book="tuq-104" title="Çiftlikte Bir Gün" kind=notFound detail="HTTP 404" http=404
QString failureLine(const FailureRecord &record);
// Writes the record as a diagnostic line of the component "Failure".
void logFailure(const FailureRecord &record);

} // namespace platform
