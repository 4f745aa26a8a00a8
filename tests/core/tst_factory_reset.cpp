/*
 * Runs FactoryReset::run end to end, first against a scripted catalog, scripted downloads and an
 * in-memory pen, then against a local HTTPS server and real pen folders. Script::run feeds canned
 * catalog snapshots and downloads into the reset and collects each ResetProgress into a Run.
 * Run::messages() reduces that stream to the step lines a user sees. FakePenOps records every pen
 * call, so tests can check the order the reset keeps: remove leftovers, list, delete, create
 * folders, list again, then copy. resetRealPen builds a catalog JSON and serves the book files, so
 * the real BookCatalog, BookDownloader and IoPenOps take the same path on disk.
 */
#include "install/factory_reset.h"
#include "platform/file_system.h"

#include "book_file.h"
#include "file_contents.h"
#include "https_test_server.h"
#include "pen_builder.h"
#include "tmpfs_mount.h"
#include "wait_for_task.h"

#include <QDir>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>

namespace {

// Builds a catalog entry. An empty bnfUrl stands for a book the catalog has no file for; the reset
// reports such a book as noUrl and never requests a download for it.
RemoteBook remoteBook(const QString &id, const QString &title,
                      const QString &bnfUrl = "https://books.example.com/x.bnf")
{
    RemoteBook book;
    book.id = id;
    book.title = title;
    book.bnfUrl = bnfUrl;
    return book;
}

// A pen whose files are a list in memory, recording what the reset asks of it.
class FakePenOps : public PenOps
{
public:
    // listBooks returns a copy of this list, deleteBook removes from it and copyBook appends to
    // it, so a second listing sees the deletions and copies.
    QList<PenFileInfo> files;
    // File names that deleteBook refuses with a busy error; those files stay in files.
    QSet<QString> undeletable;
    // What refusesWriting answers. That call is not recorded in calls, so a reset refused here
    // leaves calls empty.
    bool writeProtected = false;
    // Keyed by target file name. The book is still reported as transferred in full before the
    // failure is returned, and it is not added to files.
    QMap<QString, PenInstallFailed> copyFailures; // by file name
    // One line per recorded pen operation, in call order; tests compare the whole list.
    QStringList calls;

    QCoro::Task<std::optional<DeleteFailed>> deleteBook(QString fileName) override
    {
        calls << "delete " + fileName;
        // The reset turns this text into lines such as "tuq-1.bnf: Silinemedi (kilitli).".
        if (undeletable.contains(fileName))
            co_return DeleteFailed {DeleteError::fileSystem, QStringLiteral("kilitli"), EBUSY};
        // Removes every entry with exactly this name; the comparison here is case-sensitive.
        files.removeIf([&](const PenFileInfo &file) { return file.fileName == fileName; });
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<PenInstallFailed>> copyBook(QString source, BnfHeader header, QString fileName,
                                                          TransferProgress onProgress) override
    {
        calls << "copy " + fileName + " from " + source;
        // Start and end of the transfer are reported before any failure, so a failing copy still
        // shows progress.
        onProgress(0, header.size);
        onProgress(header.size, header.size);
        if (copyFailures.contains(fileName))
            co_return copyFailures.value(fileName);
        files.append({fileName, header});
        co_return std::nullopt;
    }
    QCoro::Task<int> createFolders(QStringList names) override
    {
        calls << "folders " + names.join(',');
        // Always claims two folders were made, whatever names are passed; foldersCreated in the
        // fake tests comes from here.
        co_return 2;
    }
    QCoro::Task<QList<PenFileInfo>> listBooks() override
    {
        calls << "list";
        // Returns a copy, so the reset's later deletions and copies do not change a listing it
        // already holds.
        co_return QList<PenFileInfo>(files);
    }
    QCoro::Task<void> removeLeftovers() override
    {
        calls << "remove leftovers";
        co_return;
    }
    QCoro::Task<bool> refusesWriting() override { co_return writeProtected; }
};

// Titles of the not-downloaded books in the reset's order, so a whole list can be compared in one
// step.
QStringList titlesOf(const QList<NotDownloaded> &books)
{
    QStringList titles;
    for (const NotDownloaded &book : books)
        titles << book.book.title;
    return titles;
}

// One reset's outcome together with every progress event it sent, in order.
struct Run
{
    FactoryResetResult result;
    QList<ResetProgress> progress;
    // Drops events that carry bytes done and folds an event that repeats the previous line into
    // it. For example, B's download sends "B indiriliyor... 2/5" first with 0 done, then with 5000
    // of 5000, which leaves one line.
    QStringList messages() const
    {
        QStringList lines;
        for (const ResetProgress &event : progress) {
            if (!event.done && (lines.isEmpty() || lines.last() != event.message))
                lines << event.message;
        }
        return lines;
    }
};

// Catalog snapshots and downloads scripted by the test; each download's book
// number is taken from `bookIds` by book id.
struct Script
{
    // Defaults to an empty catalog, which ends the reset before the pen is touched.
    BookListResult catalog = BookListEmpty {};
    // Book number written into each download's header. An id that is not listed gets 0 from
    // QMap::value.
    QMap<QString, quint32> bookIds;
    // Ids whose download returns the given failure, after reporting full progress.
    QMap<QString, DownloadFailed> downloadFailures; // by book id
    // Ids in the order the reset requested their downloads, so tests can see which books it tried.
    QStringList downloaded;

    // Runs one reset to completion. The pen is shared with the caller, who can inspect its files
    // and calls afterwards.
    Run run(std::shared_ptr<FakePenOps> pen)
    {
        Run run;
        const auto loadCatalog = [this]() -> QCoro::Task<CatalogSnapshot> {
            co_return CatalogSnapshot {catalog, false, std::nullopt};
        };
        // Each download reports 0 and then 5000 of 5000 bytes before deciding. On success it
        // returns the path /cache/<id>.bnf and a header whose size is 5000; copyBook later relays
        // that size as its total.
        const auto download = [this](RemoteBook book, TransferProgress progress) -> QCoro::Task<DownloadResult> {
            downloaded << book.id;
            progress(0, 5000);
            progress(5000, 5000);
            if (downloadFailures.contains(book.id))
                co_return downloadFailures.value(book.id);
            co_return DownloadDone {"/cache/" + book.id + ".bnf", BnfHeader {bookIds.value(book.id), 3000, 5000}};
        };
        // waitForTask returns only after the coroutine ends, so capturing run by reference holds
        // for every progress event.
        run.result = waitForTask(FactoryReset::run(
            loadCatalog, download, [&run](const ResetProgress &event) { run.progress.append(event); }, pen));
        return run;
    }
};

} // namespace

// Lets BookListResult be used as a QTest data column.
Q_DECLARE_METATYPE(BookListResult)

class FactoryResetTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row ends the reset before any download. A catalog that cannot be read or fetched gives
    // its own message. An empty catalog, or one whose books all lack a file, gives the same
    // "nothing to install" line.
    void stopsBeforeThePenWhenThereIsNothingToInstall_data()
    {
        QTest::addColumn<BookListResult>("catalog");
        QTest::addColumn<QString>("error");
        QTest::addRow("unreadable catalog")
            << BookListResult(BookListFormatError {"bozuk"}) << "Kitap listesi okunamadı: bozuk";
        QTest::addRow("unreachable catalog")
            << BookListResult(BookListNetworkError {"Zaman aşımı"}) << "Kitap listesi alınamadı: Zaman aşımı";
        const QString nothing = "Yüklenecek kitap yok (dosyası hazır kitap bulunamadı).";
        QTest::addRow("empty catalog") << BookListResult(BookListEmpty {}) << nothing;
        QTest::addRow("no book has a file")
            << BookListResult(BookListLoaded {{remoteBook("1", "A", ""), remoteBook("2", "B", "")}}) << nothing;
    }
    // Only the catalog step's line is shown and the pen is never called, so penUntouched holds
    // while ok() is false.
    void stopsBeforeThePenWhenThereIsNothingToInstall()
    {
        QFETCH(BookListResult, catalog);
        QFETCH(QString, error);
        auto pen = std::make_shared<FakePenOps>();
        Script script;
        script.catalog = catalog;
        const Run run = script.run(pen);
        QCOMPARE(run.result.errors, QStringList {error});
        QVERIFY(run.result.penUntouched);
        QVERIFY(!run.result.ok());
        QCOMPARE(run.messages(), QStringList {"Kitap listesi alınıyor…"});
        QVERIFY(pen->calls.isEmpty());
    }

    // B has no file and the downloads of A and C fail, so nothing is downloaded and the pen gets
    // no call at all; even tuq-1.bnf is not deleted. Only A's notFound failure appears in errors.
    // All three books are listed as not downloaded, and only a and c were requested.
    void whenNoBookDownloadsThePenIsLeftAlone()
    {
        auto pen = std::make_shared<FakePenOps>();
        pen->files = {{"tuq-1.bnf", BnfHeader {1, 3000, 5000}}};
        Script script;
        script.catalog = BookListLoaded {{remoteBook("a", "A"), remoteBook("b", "B", ""), remoteBook("c", "C")}};
        script.downloadFailures.insert("a", DownloadFailed {DownloadError::notFound, "HTTP 404"});
        script.downloadFailures.insert("c", DownloadFailed {DownloadError::unreachable, "Bağlantı reddedildi"});
        const Run run = script.run(pen);
        QCOMPARE(run.result.errors, QStringList {"A indirilemedi (notFound: HTTP 404)."});
        QVERIFY(run.result.penUntouched);
        QVERIFY(!run.result.partlyDone());
        QCOMPARE(titlesOf(run.result.notDownloaded), (QStringList {"A", "B", "C"}));
        QCOMPARE(script.downloaded, (QStringList {"a", "c"}));
        QVERIFY(pen->calls.isEmpty());
    }

    // Of five catalog books, Altı has no file and Üç fails with invalidFile, yet Bir, İki and Dört
    // are downloaded and installed. Download failures land in notDownloaded, not in errors, and
    // ok() is still false. tuq-2.bnf is replaced, and tuq-9.bnf goes because it has no catalog
    // book. Download lines count the four books with files; install lines count the three that
    // were downloaded.
    void booksThatFailToDownloadDoNotHoldUpTheOthers()
    {
        auto pen = std::make_shared<FakePenOps>();
        pen->files = {{"tuq-2.bnf", BnfHeader {2, 1000, 3000}},
                      {"tuq-3.bnf", BnfHeader {3, 1000, 3000}},
                      {"TUQ-6.BNF", BnfHeader {6, 1000, 3000}},
                      {"tuq-9.bnf", BnfHeader {9, 1000, 3000}}};
        Script script;
        script.catalog =
            BookListLoaded {{remoteBook("tuq-1", "Bir"), remoteBook("tuq-6", "Altı", ""), remoteBook("tuq-2", "İki"),
                             remoteBook("tuq-3", "Üç"), remoteBook("tuq-4", "Dört")}};
        script.bookIds = {{"tuq-1", 1}, {"tuq-2", 2}, {"tuq-4", 4}};
        script.downloadFailures.insert("tuq-3", DownloadFailed {DownloadError::invalidFile, "bozuk"});
        const Run run = script.run(pen);

        QVERIFY(run.result.errors.isEmpty());
        QVERIFY(!run.result.ok());
        QVERIFY(run.result.partlyDone());
        QVERIFY(!run.result.penUntouched);
        QCOMPARE(titlesOf(run.result.notDownloaded), (QStringList {"Altı", "Üç"}));
        QCOMPARE(run.result.notDownloaded[0].failure.error, DownloadError::noUrl);
        QCOMPARE(run.result.notDownloaded[1].failure.error, DownloadError::invalidFile);
        // What the pen holds of the books it cannot get again stays.
        QCOMPARE(run.result.deleted, (QStringList {"tuq-2.bnf", "tuq-9.bnf"}));
        QCOMPARE(run.result.installed, (QStringList {"Bir", "İki", "Dört"}));
        QCOMPARE(run.messages(),
                 (QStringList {
                     "Kitap listesi alınıyor…",
                     "Bir indiriliyor... 1/4",
                     "İki indiriliyor... 2/4",
                     "Üç indiriliyor... 3/4",
                     "Dört indiriliyor... 4/4",
                     "Eski ZUVO kitapları siliniyor…",
                     "Klasörler hazırlanıyor…",
                     "Bir yükleniyor... 1/3",
                     "İki yükleniyor... 2/3",
                     "Dört yükleniyor... 3/3",
                 }));
    }

    // The tuq- files, in either letter case, are deleted, even tuq-1.bnf, which carries A's number
    // 10, so A is copied again. "Book 1.bnf" and "notes.bnf" stay. B needs no copy because "Book
    // 1.bnf" carries its number 20, and E needs none because C, installed in this run, carries 30.
    // Copies are named after the id plus ".bnf". Install lines keep each book's place among the
    // five downloads, so C is 3/5.
    void replacesTheMakersBooksAndKeepsTheUsersOwn()
    {
        auto pen = std::make_shared<FakePenOps>();
        pen->files = {{"Book 1.bnf", BnfHeader {20, 3000, 5000}},
                      {"notes.bnf", std::nullopt},
                      {"tuq-1.bnf", BnfHeader {10, 3000, 5000}},
                      {"TUQ-2.BNF", BnfHeader {30, 3000, 5000}}};
        Script script;
        script.catalog = BookListLoaded {{remoteBook("a", "A"), remoteBook("b", "B"), remoteBook("c", "C"),
                                          remoteBook("d", "D"), remoteBook("e", "E"), remoteBook("f", "F", "")}};
        // B's file is the same edition as the user's "Book 1.bnf"; E's the same as C's.
        script.bookIds = {{"a", 10}, {"b", 20}, {"c", 30}, {"d", 40}, {"e", 30}};
        const Run run = script.run(pen);

        QVERIFY(run.result.errors.isEmpty());
        QCOMPARE(titlesOf(run.result.notDownloaded), QStringList {"F"});
        QVERIFY(!run.result.penUntouched);
        QCOMPARE(run.result.deleted, (QStringList {"tuq-1.bnf", "TUQ-2.BNF"}));
        QCOMPARE(run.result.installed, (QStringList {"A", "C", "D"}));
        QCOMPARE(run.result.alreadyPresent, (QStringList {"B", "E"}));
        QCOMPARE(run.result.foldersCreated, 2);
        QCOMPARE(run.messages(),
                 (QStringList {
                     "Kitap listesi alınıyor…",
                     "A indiriliyor... 1/5",
                     "B indiriliyor... 2/5",
                     "C indiriliyor... 3/5",
                     "D indiriliyor... 4/5",
                     "E indiriliyor... 5/5",
                     "Eski ZUVO kitapları siliniyor…",
                     "Klasörler hazırlanıyor…",
                     "A yükleniyor... 1/5",
                     "C yükleniyor... 3/5",
                     "D yükleniyor... 4/5",
                 }));
        QCOMPARE(pen->calls,
                 (QStringList {
                     "remove leftovers",
                     "list",
                     "delete tuq-1.bnf",
                     "delete TUQ-2.BNF",
                     "folders EBOOK,LST,MP3,RECORD,REMINDER",
                     "list",
                     "copy a.bnf from /cache/a.bnf",
                     "copy c.bnf from /cache/c.bnf",
                     "copy d.bnf from /cache/d.bnf",
                 }));
        // Transfers are relayed under their step's line.
        QVERIFY(run.progress.contains(ResetProgress {"B indiriliyor... 2/5", 5000, 5000}));
        QVERIFY(run.progress.contains(ResetProgress {"C yükleniyor... 3/5", 0, 5000}));
    }

    // Two of three deletions fail. Each failure gives its own error line and the one that
    // succeeded is listed. The reset then stops before creating folders or copying, so
    // foldersCreated stays 0, and the pen no longer counts as untouched.
    void aFailedDeletionStopsBeforeTheFolders()
    {
        auto pen = std::make_shared<FakePenOps>();
        pen->files = {{"tuq-1.bnf", std::nullopt}, {"tuq-2.bnf", std::nullopt}, {"tuq-3.bnf", std::nullopt}};
        pen->undeletable = {"tuq-1.bnf", "tuq-3.bnf"};
        Script script;
        script.catalog = BookListLoaded {{remoteBook("a", "A")}};
        const Run run = script.run(pen);
        QCOMPARE(run.result.errors,
                 (QStringList {"tuq-1.bnf: Silinemedi (kilitli).", "tuq-3.bnf: Silinemedi (kilitli)."}));
        QCOMPARE(run.result.deleted, QStringList {"tuq-2.bnf"});
        QCOMPARE(run.result.foldersCreated, 0);
        QVERIFY(!run.result.penUntouched);
        QVERIFY(!run.messages().contains("Klasörler hazırlanıyor…"));
        QVERIFY(!pen->calls.join(' ').contains("copy"));
    }

    // The write-protection answer comes after the downloads, as the download line shows, and
    // before any recorded pen call, so no leftovers are removed and nothing is deleted.
    void aPenThatTakesNoWritingIsLeftUntouched()
    {
        auto pen = std::make_shared<FakePenOps>();
        pen->files = {{"tuq-1.bnf", BnfHeader {1, 3000, 5000}}};
        pen->writeProtected = true;
        Script script;
        script.catalog = BookListLoaded {{remoteBook("a", "A")}};
        const Run run = script.run(pen);
        QCOMPARE(run.result.errors, QStringList {"Kalem yazmaya karşı korumalı; kitap yüklenemez."});
        QVERIFY(run.result.penUntouched);
        QVERIFY(run.result.deleted.isEmpty());
        QCOMPARE(run.messages(), (QStringList {"Kitap listesi alınıyor…", "A indiriliyor... 1/1"}));
        QVERIFY(pen->calls.isEmpty());
    }

    // Same check on a real tmpfs mount made read-only; the test is skipped, with the reason, where
    // such a mount cannot be made. The old tuq- file must still be the only file in EBOOK
    // afterwards.
    void aReadOnlyRealPenIsLeftUntouched()
    {
        QString whyNot;
        const auto medium = TmpfsMount::create(1024 * 1024, &whyNot);
        if (!medium)
            QSKIP(qPrintable(whyNot));
        PenBuilder pen(medium->path());
        pen.book("tuq-old.bnf", 999, 1000, 3000);
        QVERIFY(medium->makeReadOnly());
        const FactoryResetResult result =
            resetRealPen(pen, {{"a", "Ay", bookfile::bytes(bookfile::wellFormed(101, 9000))}});
        QCOMPARE(result.errors, QStringList {"Kalem yazmaya karşı korumalı; kitap yüklenemez."});
        QVERIFY(result.penUntouched);
        QCOMPARE(QDir(pen.ebook()).entryList(QDir::Files | QDir::Hidden), QStringList {"tuq-old.bnf"});
    }

    // A copy failure becomes an error line made of the book's title and the pen's reason, and the
    // next book is still installed.
    void copyFailuresAreListedAndTheRestGoesOn()
    {
        auto pen = std::make_shared<FakePenOps>();
        pen->copyFailures.insert("a.bnf", PenInstallFailed {PenInstallError::diskFull, "5 MB gerekli, 1 MB boş"});
        Script script;
        script.catalog = BookListLoaded {{remoteBook("a", "A"), remoteBook("  ", "Boş")}};
        script.bookIds = {{"a", 1}, {"  ", 2}};
        const Run run = script.run(pen);
        QCOMPARE(run.result.errors, QStringList {"A: Kalemde yer yok (5 MB gerekli, 1 MB boş)."});
        QCOMPARE(run.result.installed, QStringList {"Boş"});
        // An id that is blank after trimming still gets a file name of its own.
        QVERIFY(pen->calls.contains("copy kitap--6c179f21.bnf from /cache/  .bnf"));
    }

    // A full reset over HTTPS and disk. The old tuq- file is deleted. Bulut matches the user's
    // "Book 1.bnf", built from the same recipe, so it is not copied and that file keeps its bytes.
    // Dut has no file. Ay and Ceviz are copied byte for byte as a.bnf and c.bnf, and Ceviz's
    // install line, 3/3, ends with its full size as progress.
    void aWholeResetOnARealPen()
    {
        const QByteArray a = bookfile::bytes(bookfile::wellFormed(101, 90000));
        const QByteArray b = bookfile::bytes(bookfile::wellFormed(102, 60000));
        const QByteArray c = bookfile::bytes(bookfile::wellFormed(103, 150000));
        PenBuilder pen;
        pen.book("tuq-old.bnf", 999, 1000, 3000).book("Book 1.bnf", 102, 60000, 62000);
        // Built from the same recipe as b, so it can be compared with what "Book 1.bnf" holds
        // after the reset.
        const QByteArray usersOwn = bookfile::bytes(bookfile::wellFormed(102, 60000));
        QList<ResetProgress> progress;
        const FactoryResetResult result = resetRealPen(
            pen, {{"a", "Ay", a}, {"b", "Bulut", b}, {"c", "Ceviz", c}, {"d", "Dut", std::nullopt}}, &progress);

        QVERIFY2(result.errors.isEmpty(), qPrintable(result.errors.join('\n')));
        QCOMPARE(titlesOf(result.notDownloaded), QStringList {"Dut"});
        QCOMPARE(result.deleted, QStringList {"tuq-old.bnf"});
        QCOMPARE(result.installed, (QStringList {"Ay", "Ceviz"}));
        QCOMPARE(result.alreadyPresent, QStringList {"Bulut"});
        QCOMPARE(result.foldersCreated, 4);
        QCOMPARE(QDir(pen.ebook()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList {"Book 1.bnf", "a.bnf", "c.bnf"}));
        QFile own(pen.bookPath("Book 1.bnf"));
        QVERIFY(own.open(QIODevice::ReadOnly));
        QCOMPARE(own.readAll(), usersOwn);
        QFile copied(pen.bookPath("c.bnf"));
        QVERIFY(copied.open(QIODevice::ReadOnly));
        QCOMPARE(copied.readAll(), c);
        QVERIFY(progress.contains(ResetProgress {"Ceviz yükleniyor... 3/3", c.size(), c.size()}));
    }

    // The user's file shares book number 104 with the catalog book but has a smaller size and
    // another fill, so it does not count as present. tuq-104.bnf is deleted and copied again, even
    // though it was built from the same recipe as the current file. The user's copy keeps its
    // older bytes.
    void anOlderEditionUnderAnotherNameDoesNotStandIn()
    {
        bookfile::Recipe older = bookfile::wellFormed(104, 40000);
        older.fill = 0x3c;
        const QByteArray current = bookfile::bytes(bookfile::wellFormed(104, 60000));
        PenBuilder pen;
        pen.book("tuq-104.bnf", bookfile::wellFormed(104, 60000)).book("Çiftlik Yedek.bnf", older);
        const FactoryResetResult result = resetRealPen(pen, {{"tuq-104", "Çiftlikte Bir Gün", current}});

        QVERIFY2(result.ok(), qPrintable(result.errors.join('\n')));
        QCOMPARE(result.deleted, QStringList {"tuq-104.bnf"});
        QCOMPARE(result.installed, QStringList {"Çiftlikte Bir Gün"});
        QVERIFY(result.alreadyPresent.isEmpty());
        QCOMPARE(contentOf(pen.bookPath("tuq-104.bnf")), current);
        QCOMPARE(contentOf(pen.bookPath("Çiftlik Yedek.bnf")), bookfile::bytes(older));
    }

    // tuq-2 gets a 404 and tuq-3 is served with a signature that is not a book's. Both land in
    // notDownloaded as notFound and invalidFile, and their pen files keep their old bytes. tuq-1
    // is replaced by the new download even though it has the same book number, tuq-4 is added, and
    // the user's "Book 1.bnf" stays.
    void aRealResetGoesOnPastAMissingAndABrokenFile()
    {
        const QByteArray one = bookfile::bytes(bookfile::wellFormed(1, 50000));
        const QByteArray four = bookfile::bytes(bookfile::wellFormed(4, 30000));
        bookfile::Recipe notABook = bookfile::wellFormed(3, 20000);
        notABook.signature = "PK\x03\x04 not a book ";
        bookfile::Recipe oldOne = bookfile::wellFormed(1, 40000);
        oldOne.fill = 0x11;
        PenBuilder pen;
        pen.book("tuq-1.bnf", oldOne)
            .book("tuq-2.bnf", bookfile::wellFormed(2, 10000))
            .book("tuq-3.bnf", bookfile::wellFormed(3, 20000))
            .book("Book 1.bnf", bookfile::wellFormed(77, 5000));
        const QByteArray twoBefore = contentOf(pen.bookPath("tuq-2.bnf"));
        const QByteArray threeBefore = contentOf(pen.bookPath("tuq-3.bnf"));
        const FactoryResetResult result = resetRealPen(pen,
                                                       {{"tuq-1", "Bir", one},
                                                        {"tuq-2", "İki", QByteArray(), false},
                                                        {"tuq-3", "Üç", bookfile::bytes(notABook)},
                                                        {"tuq-4", "Dört", four}});

        QVERIFY2(result.errors.isEmpty(), qPrintable(result.errors.join('\n')));
        QVERIFY(result.partlyDone());
        QCOMPARE(titlesOf(result.notDownloaded), (QStringList {"İki", "Üç"}));
        QCOMPARE(result.notDownloaded[0].failure.error, DownloadError::notFound);
        QCOMPARE(result.notDownloaded[1].failure.error, DownloadError::invalidFile);
        QCOMPARE(result.deleted, QStringList {"tuq-1.bnf"});
        QCOMPARE(result.installed, (QStringList {"Bir", "Dört"}));
        QCOMPARE(QDir(pen.ebook()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList {"Book 1.bnf", "tuq-1.bnf", "tuq-2.bnf", "tuq-3.bnf", "tuq-4.bnf"}));
        QCOMPARE(contentOf(pen.bookPath("tuq-1.bnf")), one);
        QCOMPARE(contentOf(pen.bookPath("tuq-2.bnf")), twoBefore);
        QCOMPARE(contentOf(pen.bookPath("tuq-3.bnf")), threeBefore);
        QCOMPARE(contentOf(pen.bookPath("tuq-4.bnf")), four);
    }

    // Nothing is copied because Bulut is already present, yet the .bnf.part files in EBOOK are
    // still removed. film.part and notes.txt stay, and the removed leftovers do not appear in
    // deleted.
    void leftoversOfInterruptedCopiesGoEvenWithNothingToCopy()
    {
        PenBuilder pen;
        pen.book("Book 1.bnf", 102, 60000, 62000)
            .file("EBOOK/b.bnf.part", QByteArray(40000, 'b'))
            .file("EBOOK/tuq-7.bnf.part", QByteArray(1000, 't'))
            .file("EBOOK/notes.txt", "notlar")
            .file("EBOOK/film.part", "film");
        const FactoryResetResult result =
            resetRealPen(pen, {{"b", "Bulut", bookfile::bytes(bookfile::wellFormed(102, 60000))}});

        QVERIFY2(result.ok(), qPrintable(result.errors.join('\n')));
        QCOMPARE(result.alreadyPresent, QStringList {"Bulut"});
        QVERIFY(result.deleted.isEmpty());
        QCOMPARE(QDir(pen.ebook()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList {"Book 1.bnf", "film.part", "notes.txt"}));
        QCOMPARE(contentOf(pen.bookPath("notes.txt")), QByteArray("notlar"));
    }

    // Files whose names are bytes that are not valid UTF-8 can still be deleted and matched. The
    // tuq- file is reported with U+FFFD in place of the bad byte, yet it is gone from disk. The
    // user's file stays as the only entry in EBOOK.
    void namesThatAreNotTextAreReachedAndShown()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows names are UTF-16: no name there is bytes that are not text");
#else
        PenBuilder pen;
        const RawNamedFile makers(pen.ebook(), "tuq-\xff.bnf", bookfile::bytes(bookfile::wellFormed(999, 1000)));
        const RawNamedFile users(pen.ebook(), "b\xff\xfe.bnf", bookfile::bytes(bookfile::wellFormed(102, 60000)));
        const FactoryResetResult result =
            resetRealPen(pen, {{"b", "Bulut", bookfile::bytes(bookfile::wellFormed(102, 60000))}});

        QVERIFY2(result.ok(), qPrintable(result.errors.join('\n')));
        QCOMPARE(result.deleted, QStringList {QStringLiteral("tuq-\uFFFD.bnf")});
        QVERIFY(!makers.exists());
        // The user's book carries the catalog book's number: nothing copied, nothing of theirs lost.
        QCOMPARE(result.alreadyPresent, QStringList {"Bulut"});
        QVERIFY(users.exists());
        QCOMPARE(platform::listDirectory(pen.ebook()).size(), 1);
#endif
    }

private:
    // One entry of the catalog that resetRealPen serves.
    struct CatalogBook
    {
        QString id;
        QString title;
        // None: the catalog has no file for it yet.
        std::optional<QByteArray> file;
        // False: the catalog names the file, but the site answers 404.
        bool onSite = true;
    };

    // Resets a real pen against a local site whose catalog holds `books`.
    static FactoryResetResult resetRealPen(const PenBuilder &pen, const QList<CatalogBook> &books,
                                           QList<ResetProgress> *progress = nullptr)
    {
        // The server and the temporary data folder stay alive for the whole reset, since
        // waitForTask returns only after it ends.
        HttpsTestServer server;
        if (!server.isListening())
            qFatal("%s", qPrintable(server.errorString()));
        QJsonArray catalogJson;
        for (const CatalogBook &book : books) {
            // Stays empty for a book without a file, which the catalog then lists with an empty
            // bnf_url.
            QString address;
            if (book.file) {
                const QByteArray path = "/" + book.id.toUtf8() + ".bnf";
                // A book that is not on the site gets no route, so its URL in the catalog answers
                // 404.
                if (book.onSite)
                    server.route(path, HttpsTestServer::Response::fromFile({.content = *book.file, .etag = "\"1\""}));
                address = server.url(QString::fromUtf8(path)).toString();
            }
            catalogJson.append(QJsonObject {{"id", book.id}, {"title", book.title}, {"bnf_url", address}});
        }
        // The catalog itself is served at /books as a JSON array of objects with id, title and
        // bnf_url.
        server.route("/books", HttpsTestServer::Response::text(200, QJsonDocument(catalogJson).toJson()));

        QTemporaryDir data;
        const auto limits = platform::HttpsLimits::each(std::chrono::seconds(5));
        const BookCatalog catalog(BookApiClient(server.url("/books"), limits, server.caCertificates()),
                                  data.filePath("books_cache.json"));
        BookDownloader downloader(
            data.filePath("books"), [](QString) -> QCoro::Task<std::optional<qint64>> { co_return std::nullopt; },
            std::chrono::seconds(5), server.caCertificates());
        // The progress callback copies the pointer and appends only when the caller passed a list.
        return waitForTask(FactoryReset::run(
            catalog, downloader,
            [progress](const ResetProgress &event) {
                if (progress)
                    progress->append(event);
            },
            std::make_shared<IoPenOps>(pen.root())));
    }
};

QTEST_GUILESS_MAIN(FactoryResetTest)
#include "tst_factory_reset.moc"
