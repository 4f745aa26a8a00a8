#include "book_downloader.h"

#include "catalog/json_text.h"
#include "install/side_file.h"
#include "install/transfer_log.h"
#include "models/size_text.h"
#include "platform/diagnostics.h"
#include "platform/disk_space.h"
#include "platform/file_system.h"
#include "platform/https_download.h"
#include "platform/off_loop.h"
#include "platform/paths.h"
#include "platform/settings.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QSet>

#include <algorithm>

using platform::FileSystemError;
using platform::runOffLoop;

QString downloadErrorName(DownloadError error)
{
    switch (error) {
    case DownloadError::noUrl: return QStringLiteral("noUrl");
    case DownloadError::notFound: return QStringLiteral("notFound");
    case DownloadError::http: return QStringLiteral("http");
    case DownloadError::unreachable: return QStringLiteral("unreachable");
    case DownloadError::network: return QStringLiteral("network");
    case DownloadError::diskFull: return QStringLiteral("diskFull");
    case DownloadError::invalidFile: return QStringLiteral("invalidFile");
    case DownloadError::cancelled: return QStringLiteral("cancelled");
    case DownloadError::fileSystem: return QStringLiteral("fileSystem");
    }
    Q_UNREACHABLE();
}

namespace {

const QString stopped = QStringLiteral("Durduruldu");
const DownloadFailed wrongPart {DownloadError::network, QStringLiteral("Sunucu yanlış bir bölüm gönderdi")};
const QString cutShort = QStringLiteral("İndirme yarıda kesildi");

DownloadFailed fileSystemFailure(const FileSystemError &error)
{
    return {error.isDiskFull() ? DownloadError::diskFull : DownloadError::fileSystem, error.message(), std::nullopt,
            error.osCode()};
}

QByteArray validatorJson(const std::optional<QByteArray> &validator)
{
    return validator ? jsonString(QString::fromLatin1(*validator)) : QByteArray("null");
}

// A declared body length is taken only when the space arithmetic can hold it, like a
// Content-Range total; beyond that it counts as not stated.
std::optional<qint64> statedLength(std::optional<qint64> length)
{
    if (length && *length >= 0 && *length <= BookDownloader::largestStatedLength)
        return length;
    return std::nullopt;
}

// Decimal digits alone: toLongLong would take a sign and blanks as well.
bool isDecimal(const QByteArray &text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The number that decimal digits spell; none for anything else, or past 64 bits.
std::optional<qint64> decimal(const QByteArray &text)
{
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    return isDecimal(text) && ok ? std::optional(number) : std::nullopt;
}

QString spaceText(qint64 need, qint64 free)
{
    return formatMb(need) + QStringLiteral(" gerekli, ") + formatMb(free) + QStringLiteral(" boş");
}

QCoro::Task<void> deleteBothQuietly(QString first, QString second)
{
    co_await deleteQuietly(std::move(first));
    co_await deleteQuietly(std::move(second));
}

} // namespace

BookDownloader::BookDownloader(QString cacheDir, FreeBytes freeBytes, std::chrono::milliseconds timeout,
                               QList<QSslCertificate> extraCaCertificates)
    : m_cacheDir(std::move(cacheDir))
    , m_freeBytes(std::move(freeBytes))
    , m_timeout(timeout)
    , m_extraCaCertificates(std::move(extraCaCertificates))
{
}

QString BookDownloader::defaultCacheDir()
{
    return joinPath(joinPath(platform::Settings::current().dataBase, QStringLiteral("ZUVO Vodavir")),
                    QStringLiteral("books"));
}

BookDownloader::FreeBytes BookDownloader::defaultFreeBytes()
{
    return [](QString path) { return DiskSpace::freeBytes(std::move(path)); };
}

QList<QSslCertificate> BookDownloader::defaultExtraCaCertificates()
{
    return platform::Settings::current().extraCaCertificates;
}

QString BookDownloader::cacheFile(const QString &id, const QString &suffix) const
{
    return joinPath(m_cacheDir, bookFileStem(id) + suffix);
}

std::optional<BookDownloader::ContentRange> BookDownloader::parseContentRange(const std::optional<QByteArray> &value)
{
    if (!value)
        return std::nullopt;
    const QByteArray text = value->trimmed();
    // Range units are compared without case.
    if (text.left(6).toLower() != "bytes ")
        return std::nullopt;
    const QByteArray range = text.mid(6).trimmed();
    const qsizetype dash = range.indexOf('-');
    const qsizetype slash = range.indexOf('/');
    if (dash < 0 || slash < dash)
        return std::nullopt;
    const std::optional<qint64> first = decimal(range.left(dash).trimmed());
    const std::optional<qint64> last = decimal(range.mid(dash + 1, slash - dash - 1).trimmed());
    if (!first || !last || *first > *last || *last > largestStatedLength)
        return std::nullopt;
    const QByteArray totalText = range.mid(slash + 1).trimmed();
    if (totalText == "*")
        return ContentRange {*first, *last, std::nullopt};
    if (!isDecimal(totalText))
        return std::nullopt;
    // Digits too many for any file are a total not stated.
    std::optional<qint64> total = decimal(totalText);
    if (total && *total > largestStatedLength)
        total.reset();
    if (total && *last >= *total)
        return std::nullopt;
    return ContentRange {*first, *last, total};
}

QCoro::Task<std::optional<QJsonObject>> BookDownloader::readJson(QString file)
{
    co_return co_await runOffLoop([file] { return readSideFile(file); });
}

QCoro::Task<void> BookDownloader::writeJson(QString file, QByteArray content)
{
    co_await runOffLoop([file, content] {
        auto out = platform::NativeFile::open(file, platform::NativeFile::Mode::Truncate);
        out->write(content);
        out->flushToDevice();
        out->close();
    });
}

QCoro::Task<std::optional<BookDownloader::CachedFile>> BookDownloader::cachedFile(RemoteBook book)
{
    const QString finished = cacheFile(book.id, QStringLiteral(".bnf"));
    if (!co_await runOffLoop([finished] { return platform::fileExists(finished); }))
        co_return std::nullopt;
    const std::optional<QJsonObject> side = co_await readJson(cacheFile(book.id, QStringLiteral(".json")));
    const QJsonValue url = side ? side->value(QStringLiteral("url")) : QJsonValue();
    if (!url.isString() || url.toString() != book.bnfUrl)
        co_return std::nullopt;
    const std::optional<BnfHeader> header = co_await BnfHeader::read(finished);
    if (!header)
        co_return std::nullopt;
    // Stored by an earlier version that took whatever a closed connection left.
    if (!header->keepsSizeRule() && side->value(QStringLiteral("lengthConfirmed")) != QJsonValue(true))
        co_return std::nullopt;
    const QJsonValue validator = side->value(QStringLiteral("validator"));
    co_return CachedFile {DownloadDone {finished, *header},
                          validator.isString() && !validator.toString().isEmpty()
                              ? std::optional(validator.toString().toLatin1())
                              : std::nullopt};
}

QCoro::Task<std::optional<DownloadDone>> BookDownloader::cached(RemoteBook book)
{
    const std::optional<CachedFile> file = co_await cachedFile(std::move(book));
    co_return file ? std::optional(file->done) : std::nullopt;
}

QCoro::Task<QHash<QString, BnfHeader>> BookDownloader::cachedHeaders(QList<RemoteBook> books)
{
    const QString folder = m_cacheDir;
    const QSet<QString> files = co_await runOffLoop([folder] {
        QSet<QString> names;
        try {
            for (const platform::DirEntry &entry : platform::listDirectory(folder)) {
                if (entry.type == platform::EntryType::File)
                    names.insert(entry.name);
            }
        } catch (const std::exception &) {
            // No cache folder yet, or none to read: nothing is cached.
        }
        return names;
    });
    QHash<QString, BnfHeader> headers;
    for (const RemoteBook &book : books) {
        if (!files.contains(bookFileStem(book.id) + QStringLiteral(".bnf")))
            continue;
        try {
            if (const std::optional<DownloadDone> done = co_await cached(book))
                headers.insert(book.id, done->header);
        } catch (const std::exception &) {
            // A book whose cached file cannot be read counts as not cached.
        }
    }
    co_return headers;
}

QCoro::Task<DownloadResult> BookDownloader::finish(RemoteBook book, QString part, QString meta,
                                                   std::optional<QByteArray> validator, bool lengthConfirmed)
{
    const std::optional<BnfHeader> header = co_await BnfHeader::read(part);
    if (!header) {
        co_await deleteBothQuietly(part, meta);
        co_return DownloadFailed {DownloadError::invalidFile, QStringLiteral("Dosya ZUVO kitabı biçiminde değil")};
    }
    if (!header->keepsSizeRule()) {
        diagnostic(QStringLiteral("BookDownloader"),
                   QStringLiteral("%1 boyut kuralı tutmuyor (dataEnd=%2, size=%3%4)")
                       .arg(book.id)
                       .arg(header->dataEnd)
                       .arg(header->size)
                       .arg(lengthConfirmed ? QString() : QStringLiteral(", uzunluğu bildirilmedi")));
        // A body that simply stopped may be any part of the book: kept to be resumed, never taken.
        if (!lengthConfirmed)
            co_return DownloadFailed {DownloadError::network, cutShort};
    }
    const QString finished = cacheFile(book.id, QStringLiteral(".bnf"));
    co_await runOffLoop([part, finished] { platform::renameFile(part, finished); });
    co_await writeJson(cacheFile(book.id, QStringLiteral(".json")),
                       "{\"url\":" + jsonString(book.bnfUrl) + ",\"validator\":" + validatorJson(validator)
                           + ",\"size\":" + QByteArray::number(header->size)
                           + ",\"bookId\":" + QByteArray::number(header->bookId)
                           + ",\"lengthConfirmed\":" + (lengthConfirmed ? "true" : "false") + "}");
    co_await deleteQuietly(meta);
    co_return DownloadDone {finished, *header};
}

QCoro::Task<DownloadResult> BookDownloader::download(RemoteBook book, TransferProgress onProgress,
                                                     std::shared_ptr<CancelToken> cancel)
{
    const TransferLog log(QStringLiteral("BookDownloader"), book.id);
    const DownloadResult result = co_await fetch(book, log.follow(std::move(onProgress)), std::move(cancel));
    const auto *failed = std::get_if<DownloadFailed>(&result);
    log.end(failed ? downloadErrorName(failed->error) : QStringLiteral("done"));
    co_return result;
}

QCoro::Task<DownloadResult> BookDownloader::fetch(RemoteBook book, TransferProgress onProgress,
                                                  std::shared_ptr<CancelToken> cancel)
{
    const QUrl uri(book.bnfUrl, QUrl::StrictMode);
    if (book.bnfUrl.isEmpty() || !uri.isValid() || uri.host().isEmpty()
        || uri.scheme().toLower() != QLatin1String("https"))
        co_return DownloadFailed {DownloadError::noUrl, QStringLiteral("Geçerli adres yok")};

    std::optional<FileSystemError> failure;
    try {
        const QString folder = m_cacheDir;
        co_await runOffLoop([folder] { platform::createDirectory(folder); });
        const std::optional<CachedFile> current = co_await cachedFile(book);
        if (current && !current->validator)
            co_return current->done;
        if (!current) {
            co_await deleteBothQuietly(cacheFile(book.id, QStringLiteral(".bnf")),
                                       cacheFile(book.id, QStringLiteral(".json")));
        }
        const std::optional<QByteArray> validator = current ? current->validator : std::nullopt;

        // One fresh start after the partial state was found wrong; a second such
        // answer fails the download.
        std::optional<DownloadResult> result;
        for (int attempt = 0; attempt < 2 && !result; ++attempt) {
            TransferOutcome outcome = co_await transfer(book, uri, validator, onProgress, cancel);
            if (std::holds_alternative<Unchanged>(outcome))
                co_return current->done;
            if (auto *told = std::get_if<DownloadResult>(&outcome))
                result = std::move(*told);
            else if (attempt == 1)
                result = std::get<Restart>(outcome).ifAgain;
        }
        // A newer file that could not be had leaves the cached one as good as before;
        // only a stop is the user's to see.
        const auto *failed = std::get_if<DownloadFailed>(&*result);
        if (current && failed && failed->error != DownloadError::cancelled) {
            diagnostic(QStringLiteral("BookDownloader"),
                       QStringLiteral("%1 yenisi alınamadı, önbellekteki dosya kullanılıyor (%2: %3)")
                           .arg(book.id, downloadErrorName(failed->error), failed->detail));
            DownloadDone kept = current->done;
            kept.newerMissed = *failed;
            co_return kept;
        }
        co_return std::move(*result);
    } catch (const FileSystemError &error) {
        failure = error;
    }
    co_return fileSystemFailure(*failure);
}

// What one transfer works with: the book, its partial download (the body so far
// and its side file), the connection, and the caller's reports and stop.
struct BookDownloader::Attempt
{
    RemoteBook book;
    QString part;
    QString meta;
    std::shared_ptr<platform::HttpsDownload> stream;
    TransferProgress onProgress;
    std::shared_ptr<CancelToken> cancel;

    bool cancelled() const { return cancel && cancel->isCancelled(); }
};

// Where a partial download resumes: the bytes it holds, fetched under `validator`.
struct BookDownloader::ResumePoint
{
    qint64 offset = 0;
    QByteArray validator;
};

// Where an answer's body goes: after `offset` bytes, appended to the part or in its place.
struct BookDownloader::BodyPlan
{
    qint64 offset = 0;
    std::optional<qint64> total;
    bool append = false;
    // Where the part a 206 carries ends, by its Content-Range.
    std::optional<qint64> partEnd;
};

// How the exchange with the server went, before a stop is weighed.
struct BookDownloader::Exchange
{
    bool responded = false;
    std::optional<platform::HttpsFailure> networkFailure;
    std::optional<TransferOutcome> outcome;
};

namespace {

platform::HttpHeaders requestHeaders(qint64 offset, const QByteArray &validator,
                                     const std::optional<QByteArray> &current)
{
    platform::HttpHeaders headers;
    if (offset > 0)
        headers = {{"range", "bytes=" + QByteArray::number(offset) + "-"}, {"if-range", validator}};
    // Entity tags are quoted; any other validator is a Last-Modified date.
    if (current)
        headers.append({current->startsWith('"') ? "if-none-match" : "if-modified-since", *current});
    return headers;
}

// The validator the answer's file is recorded with: its entity tag unless that is weak, else its date.
std::optional<QByteArray> answerValidator(const platform::HttpsDownload &stream)
{
    std::optional<QByteArray> validator = stream.header("etag");
    if (!validator || validator->startsWith("W/"))
        validator = stream.header("last-modified");
    return validator;
}

QCoro::Task<std::shared_ptr<platform::NativeFile>> openPart(QString part, bool append)
{
    co_return co_await runOffLoop([part, append] {
        std::shared_ptr<platform::NativeFile> opened(platform::NativeFile::open(
            part, append ? platform::NativeFile::Mode::Append : platform::NativeFile::Mode::Truncate));
        // The old bytes must be gone for good before the new validator is
        // recorded: a crash in between would otherwise pair them, and the
        // next resume would stitch the new file onto the old beginning.
        if (!append)
            opened->flushToDevice();
        return opened;
    });
}

} // namespace

QCoro::Task<BookDownloader::TransferOutcome> BookDownloader::transfer(RemoteBook book, QUrl uri,
                                                                      std::optional<QByteArray> current,
                                                                      TransferProgress onProgress,
                                                                      std::shared_ptr<CancelToken> cancel)
{
    Attempt attempt {.book = book,
                     .part = cacheFile(book.id, QStringLiteral(".bnf.part")),
                     .meta = cacheFile(book.id, QStringLiteral(".part.json")),
                     .onProgress = std::move(onProgress),
                     .cancel = cancel};
    // Resume state: file errors here are the caller's to map.
    const ResumePoint resume = co_await resumePoint(attempt);

    attempt.stream = std::make_shared<platform::HttpsDownload>(
        uri, requestHeaders(resume.offset, resume.validator, current), m_timeout, m_extraCaCertificates);
    // Every way out clears the hook and closes the connection.
    struct Cleanup
    {
        std::shared_ptr<CancelToken> cancel;
        ~Cleanup()
        {
            if (cancel)
                cancel->clearCancelHook();
        }
    } cleanup {cancel};
    if (cancel)
        cancel->setCancelHook([stream = attempt.stream.get()] { stream->abort(); });

    Exchange exchange;
    std::optional<FileSystemError> fileError;
    try {
        if (std::optional<platform::HttpsFailure> failed = co_await attempt.stream->head())
            exchange.networkFailure = failed;
        else
            exchange = co_await takeAnswer(attempt, resume.offset, current.has_value());
    } catch (const FileSystemError &error) {
        fileError = error;
    }
    // The connection goes before the result is told.
    attempt.stream.reset();
    if (fileError)
        co_return DownloadResult(fileSystemFailure(*fileError));
    co_return conclusion(std::move(exchange), attempt.cancelled());
}

QCoro::Task<BookDownloader::ResumePoint> BookDownloader::resumePoint(Attempt attempt)
{
    const QString part = attempt.part;
    if (!co_await runOffLoop([part] { return platform::fileExists(part); }))
        co_return ResumePoint {};
    const std::optional<QJsonObject> side = co_await readJson(attempt.meta);
    const QJsonValue storedValidator = side ? side->value(QStringLiteral("validator")) : QJsonValue();
    if (side && side->value(QStringLiteral("url")) == QJsonValue(attempt.book.bnfUrl) && storedValidator.isString())
        co_return ResumePoint {co_await runOffLoop([part] { return platform::fileLength(part); }),
                               storedValidator.toString().toLatin1()};
    co_await deleteBothQuietly(part, attempt.meta);
    co_return ResumePoint {};
}

// The outcome of an answer that has come: by its status, or by the body that follows it.
QCoro::Task<BookDownloader::Exchange> BookDownloader::takeAnswer(Attempt attempt, qint64 offset, bool conditional)
{
    std::variant<BodyPlan, TransferOutcome> answer = co_await planBody(attempt, offset, conditional);
    if (auto *outcome = std::get_if<TransferOutcome>(&answer))
        co_return Exchange {true, std::nullopt, std::move(*outcome)};
    const BodyPlan plan = std::get<BodyPlan>(answer);
    if (std::optional<DownloadFailed> noRoom = co_await noRoomFor(plan))
        co_return Exchange {true, std::nullopt, DownloadResult(*noRoom)};
    const std::optional<QByteArray> validator = answerValidator(*attempt.stream);
    const platform::BodyEnd body = co_await receiveBody(attempt, plan, validator);
    std::optional<TransferOutcome> outcome = co_await judgeBody(attempt, plan, body, validator);
    co_return Exchange {true, body.failure, std::move(outcome)};
}

// Where the answer's body goes by its status, or the outcome when no body is
// taken. A partial download that the answer shows wrong is deleted.
QCoro::Task<std::variant<BookDownloader::BodyPlan, BookDownloader::TransferOutcome>>
BookDownloader::planBody(Attempt attempt, qint64 offset, bool conditional)
{
    const platform::HttpsDownload &stream = *attempt.stream;
    const int status = stream.status();
    const std::optional<qint64> declared = statedLength(stream.declaredLength());
    if (status == 206) {
        // Appended, a part from anywhere but the offset asked for would
        // stitch a corrupt book that its header and length still pass; a
        // part of a request for the whole book is as wrong.
        const std::optional<ContentRange> range = parseContentRange(stream.header("content-range"));
        if (offset > 0 && range && range->first == offset
            && (!declared || *declared == range->last - range->first + 1)) {
            const qint64 partEnd = range->last + 1;
            std::optional<qint64> total = range->total;
            if (!total && declared)
                total = partEnd;
            co_return BodyPlan {offset, total, true, partEnd};
        }
        co_await deleteBothQuietly(attempt.part, attempt.meta);
        co_return TransferOutcome(Restart {wrongPart});
    }
    if (status == 304 && conditional) {
        // A part left by an earlier replacement is of a file the server no longer has.
        co_await deleteBothQuietly(attempt.part, attempt.meta);
        co_return TransferOutcome(Unchanged {});
    }
    if (status == 200)
        co_return BodyPlan {0, declared, false, std::nullopt};
    if (status == 404 || status == 410)
        co_return TransferOutcome(
            DownloadResult(DownloadFailed {DownloadError::notFound, QStringLiteral("HTTP %1").arg(status), status}));
    if (status == 416) {
        co_await deleteBothQuietly(attempt.part, attempt.meta);
        co_return TransferOutcome(Restart {DownloadFailed {DownloadError::http, QStringLiteral("HTTP 416"), 416}});
    }
    co_return TransferOutcome(
        DownloadResult(DownloadFailed {DownloadError::http, QStringLiteral("HTTP %1").arg(status), status}));
}

// Why the rest of a body of known length does not fit in the cache's drive, when its free space can be told.
QCoro::Task<std::optional<DownloadFailed>> BookDownloader::noRoomFor(BodyPlan plan)
{
    if (!plan.total)
        co_return std::nullopt;
    const qint64 need = *plan.total - plan.offset + reserveBytes;
    if (const std::optional<qint64> free = co_await m_freeBytes(m_cacheDir); free && *free < need)
        co_return DownloadFailed {DownloadError::diskFull, spaceText(need, *free)};
    co_return std::nullopt;
}

// Writes the answer's body into the part file, which is flushed and closed on every way out.
QCoro::Task<platform::BodyEnd> BookDownloader::receiveBody(Attempt attempt, BodyPlan plan,
                                                           std::optional<QByteArray> validator)
{
    const std::shared_ptr<platform::NativeFile> file = co_await openPart(attempt.part, plan.append);
    std::optional<FileSystemError> failure;
    try {
        if (!plan.append) {
            co_await writeJson(attempt.meta,
                               "{\"url\":" + jsonString(attempt.book.bnfUrl)
                                   + ",\"validator\":" + validatorJson(validator) + "}");
        }
        attempt.onProgress(plan.offset, plan.total);
        const platform::BodyEnd body = co_await attempt.stream->writeBody(
            file, plan.partEnd ? std::optional(*plan.partEnd - plan.offset) : std::nullopt,
            [&onProgress = attempt.onProgress, start = plan.offset, total = plan.total](qint64 written) {
                onProgress(start + written, total);
            });
        co_await runOffLoop([file] {
            file->flushToDevice();
            file->close();
        });
        co_return body;
    } catch (const FileSystemError &error) {
        failure = error;
    }
    co_await runOffLoop([file] {
        try {
            file->close();
        } catch (const FileSystemError &) {
        }
    });
    throw *failure;
}

// What the body written makes of the download; none after a network failure.
QCoro::Task<std::optional<BookDownloader::TransferOutcome>>
BookDownloader::judgeBody(Attempt attempt, BodyPlan plan, platform::BodyEnd body, std::optional<QByteArray> validator)
{
    const qint64 end = plan.offset + body.written;
    if (attempt.cancelled())
        co_return DownloadResult(DownloadFailed {DownloadError::cancelled, stopped});
    if (body.overran) {
        co_await deleteBothQuietly(attempt.part, attempt.meta);
        co_return Restart {wrongPart};
    }
    if (body.failure)
        co_return std::nullopt;
    if (plan.total && end != *plan.total)
        co_return DownloadResult(
            DownloadFailed {DownloadError::network,
                            QStringLiteral("Eksik indirme (%1 / %2)").arg(formatMb(end), formatMb(*plan.total))});
    if (body.cut)
        co_return DownloadResult(DownloadFailed {DownloadError::network, cutShort});
    co_return co_await finish(attempt.book, attempt.part, attempt.meta, validator,
                              plan.total || attempt.stream->chunked());
}

// A stop outweighs a network failure and an exchange that ended without an outcome.
BookDownloader::TransferOutcome BookDownloader::conclusion(Exchange exchange, bool cancelled)
{
    if (cancelled && (exchange.networkFailure || !exchange.outcome))
        return DownloadResult(DownloadFailed {DownloadError::cancelled, stopped});
    if (exchange.networkFailure)
        return DownloadResult(DownloadFailed {exchange.responded ? DownloadError::network : DownloadError::unreachable,
                                              exchange.networkFailure->text});
    return std::move(*exchange.outcome);
}
