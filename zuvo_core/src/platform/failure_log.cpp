/*
 * Formats a failure record as one line of space-separated name=value fields and hands it to the
 * diagnostics log. Text values are quoted with backslash escapes, so a reader can split the line
 * on spaces outside quotes.
 */
#include "failure_log.h"

#include "diagnostics.h"

#include <QStringList>

namespace platform {

namespace {

QString quoted(QString text)
{
    // Backslashes are doubled before quotes are escaped; the other order would also double the
    // backslash put before each quote, turning a"b into a\\"b.
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

QString activityName(Activity activity)
{
    switch (activity) {
    case Activity::install: return QStringLiteral("install");
    case Activity::queueItem: return QStringLiteral("queueItem");
    case Activity::deleteBook: return QStringLiteral("delete");
    case Activity::reset: return QStringLiteral("reset");
    case Activity::eject: return QStringLiteral("eject");
    case Activity::catalog: return QStringLiteral("catalog");
    case Activity::faq: return QStringLiteral("faq");
    }
    // Each enumerator returns above, so only a value outside the enum gets here.
    Q_UNREACHABLE();
}

QString failureLine(const FailureRecord &record)
{
    QStringList fields {QStringLiteral("activity=") + activityName(record.activity)};
    if (!record.bookId.isEmpty())
        fields << QStringLiteral("book=") + quoted(record.bookId);
    if (!record.title.isEmpty())
        fields << QStringLiteral("title=") + quoted(record.title);
    // kind is the one text field left unquoted; detail is written even when empty, as detail="".
    fields << QStringLiteral("kind=") + record.kind << QStringLiteral("detail=") + quoted(record.detail);
    if (record.osCode)
        fields << QStringLiteral("os=") + QString::number(*record.osCode);
    if (record.httpStatus)
        fields << QStringLiteral("http=") + QString::number(*record.httpStatus);
    return fields.join(QLatin1Char(' '));
}

void logFailure(const FailureRecord &record)
{
    diagnostic(QStringLiteral("Failure"), failureLine(record));
}

} // namespace platform
