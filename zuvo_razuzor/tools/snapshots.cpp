// Renders every section of the home page in every state to PNG files, for a
// person to look at: `zuvo_snapshots [output folder]`, under
// QT_QPA_PLATFORM=offscreen, at 1280x800 and 1024x700. The page runs its real
// controller over fake pens and a fake catalog; covers come from a small
// loopback server started here.
#include "ui/pages/home_page.h"
#include "ui/pages/home_page_catalog_panels.h"
#include "ui/pages/home_page_frame.h"
#include "ui/pages/home_page_screen.h"
#include "ui/zuvo_razuzor_app.h"

#include <QApplication>
#include <QBuffer>
#include <QCoroSignal>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPainter>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>

#include <functional>
#include <memory>

using namespace ui;

namespace {

// Serves made-up covers: /cover/<n>.png draws one, /missing gives 404, /stall never answers.
class CoverServer : public QObject
{
public:
    // Listens on a loopback port the system chooses; url() reads that port back.
    CoverServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several connections, so all pending ones are
            // taken. Each socket answers its own first readyRead.
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [socket] { answer(socket); });
        });
        m_server.listen(QHostAddress::LocalHost);
    }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }

private:
    // The colour follows n % 5 and the circle's radius follows n % 3 (90, 100 or 110), so covers 0
    // and 15 look alike. The picture is encoded as PNG in memory.
    static QByteArray cover(int n)
    {
        static const QColor colours[] = {QColor(0x4A, 0x90, 0xE2), QColor(0x2E, 0xCC, 0x71), QColor(0xB0, 0x6B, 0xFF),
                                         QColor(0xFF, 0x8A, 0x65), QColor(0xE5, 0x39, 0x35)};
        QImage image(300, 380, QImage::Format_RGB32);
        QPainter p(&image);
        p.fillRect(image.rect(), colours[n % 5].lighter(150));
        p.setBrush(colours[n % 5]);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPoint(150, 170), 90 + (n % 3) * 10, 90 + (n % 3) * 10);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRect(60, 300, 180, 36), 18, 18);
        p.end();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return png;
    }
    static void answer(QTcpSocket *socket)
    {
        // The request line's second word is the path: "GET /cover/3.png HTTP/1.1" →
        // "/cover/3.png". Only the bytes present at this readyRead are read.
        const QString path = QString::fromLatin1(socket->readAll().split(' ').value(1));
        // No reply and no disconnect, so the page's cover for it stays waiting.
        if (path.startsWith(QLatin1String("/stall")))
            return;
        // Every other path, "/missing.png" included, gets a 404 with an empty body.
        QByteArray head = "HTTP/1.1 404 Not Found\r\n";
        QByteArray body;
        if (path.startsWith(QLatin1String("/cover/"))) {
            head = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n";
            // "/cover/3.png".mid(7) is "3.png", and the part before the first dot is "3"; a
            // non-number reads as 0.
            body = cover(path.mid(7).section(QLatin1Char('.'), 0, 0).toInt());
        }
        // Content-Length plus "Connection: close" let the client know where the body ends.
        socket->write(head + "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }
    QTcpServer m_server;
};

// Holds a fake service's wait until the picture has been taken.
class Gate : public QObject
{
    Q_OBJECT
signals:
    // Emitted once after each shot's picture; every fake wait held on it resumes.
    void opened();
};

// One state of the world behind the page.
struct World
{
    // The held flags make the matching fake service wait on the gate, so the page stays in its
    // loading or checking state for the picture.
    bool scanHeld = false;
    QList<DetectedZuvoDevice> pens;
    bool catalogHeld = false;
    // An empty catalog, not from the cache, with no saved time.
    CatalogSnapshot catalog{BookListEmpty{}, false, std::nullopt};
    bool libraryHeld = false;
    PenLibraryResult library = PenLibraryLoaded{};
    // 8053063680 bytes is 7.5 × 1073741824, i.e. 7.5 GiB free unless a shot changes it.
    std::optional<qint64> freeBytes = qint64(8053063680);
    Gate gate;
};

// Each fake holds a shared_ptr, so a wait still held after the loop moves on keeps its World and
// Gate alive until it ends.
QCoro::Task<QList<DetectedZuvoDevice>> scan(std::shared_ptr<World> w)
{
    // Suspends until the gate's next opened signal.
    if (w->scanHeld)
        co_await qCoro(&w->gate, &Gate::opened);
    // Copies: QCoro 0.8 moves from an lvalue given to co_return.
    co_return QList<DetectedZuvoDevice>(w->pens);
}
QCoro::Task<CatalogSnapshot> catalog(std::shared_ptr<World> w)
{
    if (w->catalogHeld)
        co_await qCoro(&w->gate, &Gate::opened);
    co_return CatalogSnapshot(w->catalog);
}
QCoro::Task<PenLibraryResult> library(std::shared_ptr<World> w)
{
    if (w->libraryHeld)
        co_await qCoro(&w->gate, &Gate::opened);
    co_return PenLibraryResult(w->library);
}
// Free space is never held.
QCoro::Task<std::optional<qint64>> freeSpace(std::shared_ptr<World> w)
{
    co_return std::optional<qint64>(w->freeBytes);
}

// Every fake pen is at "E:\" with the same firmware string and a default Instant; only id and
// model differ.
DetectedZuvoDevice pen(const QString &id, const QString &model)
{
    return DetectedZuvoDevice{QStringLiteral("E:\\"), DeviceInfo{id, model, QStringLiteral("OID-V2.05"), Instant{}}};
}

// Fields cycle with i so one grid shows every variant. i=0 is "kitap-1" with no age, "TR" and size
// 0, and cover 0 is drawn. Age is empty when i % 3 is 0 and language when i % 4 is 3. The size is
// 0 when i % 5 is 0, else 12.0 for odd i and 7.25 for even. For covers, i % 6 of 3 means none, 4 a
// 404 and 5 a stalled request.
QList<RemoteBook> catalogBooks(const CoverServer &server, int count)
{
    static const char *titles[] = {"Masal Ormanı", "Renkler ve Şekiller", "Uzay Yolculuğu", "Çiftlik Hayvanları",
                                   "İlk Kelimelerim", "Sayılar Ülkesi", "Deniz Altında Büyük Bir Macera Başlıyor",
                                   "Mevsimler", "Dinozorlar", "Müzik Kutusu", "Şehirde Bir Gün", "Gece Masalları"};
    QList<RemoteBook> books;
    for (int i = 0; i < count; ++i) {
        RemoteBook b;
        b.id = QStringLiteral("kitap-%1").arg(i + 1);
        b.title = QString::fromUtf8(titles[i % 12]);
        b.age = i % 3 ? QStringLiteral("3-6") : QString();
        b.language = i % 4 == 3 ? QString() : QStringLiteral("TR");
        b.sizeMb = i % 5 == 0 ? 0 : (i % 2 ? 12.0 : 7.25);
        if (i % 6 == 4)
            b.coverUrl = server.url(QStringLiteral("/missing.png"));
        else if (i % 6 == 5)
            b.coverUrl = server.url(QStringLiteral("/stall.png"));
        else if (i % 6 != 3)
            b.coverUrl = server.url(QStringLiteral("/cover/%1.png").arg(i));
        books << b;
    }
    return books;
}

PenBook penBook(const QString &name, qint64 size, std::optional<quint32> id, bool listed)
{
    PenBook b;
    b.name = name;
    b.size = size;
    b.bookId = id;
    b.listed = listed;
    return b;
}

// Runs the event loop for `ms` milliseconds, at most 10 ms per processEvents call, so coroutines,
// timers and socket traffic advance without exec().
void settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Applies the same appearance as the real application, so the pictures match it.
    ZuvoRazuzorApp::applyAppearance(app);
    // The first argument names the output folder, "snapshots" otherwise; mkpath also creates
    // missing parents.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("snapshots");
    QDir().mkpath(folder);
    // Lives for the whole run, since every shot's covers are requested from it.
    CoverServer server;

    // A fixed time, so the offline shots show the same saved time on every run.
    const Instant savedAt{std::chrono::seconds(1741172820)};
    const auto booksOf = [&](int n) { return CatalogSnapshot{BookListLoaded{catalogBooks(server, n)}, false, std::nullopt}; };
    // One library covering each row kind: listed books with ids, an unlisted one without id, and
    // an unlisted one with id and a very long name.
    const PenLibraryResult penBooks = PenLibraryLoaded{{
        penBook(QStringLiteral("kitap-1.bnf"), 10485760, 7, true),
        penBook(QStringLiteral("kitap-3.BNF"), 25690112, 12, true),
        penBook(QStringLiteral("eski_kayit.bnf"), 3565158, std::nullopt, false),
        penBook(QStringLiteral("tuq-ornek-cok-uzun-bir-dosya-adi-ile-gelen-kitap.bnf"), 734003, 44, false),
        penBook(QStringLiteral("kitap-5.bnf"), 52428800, 3, true),
    }};
    const DetectedZuvoDevice listedPen = pen(QStringLiteral("P-17"), QStringLiteral("ZUVO OID Kalem"));
    const DetectedZuvoDevice setupPen = pen(QStringLiteral("FORMAT-PEN"), QStringLiteral("ZUVO OID Kalem (Kurulum Gerekli)"));

    // `section` picks what the page shows before the picture: 0 chooses nothing, 1 pen books, 2
    // catalog, 3 pen content and 4 help. `setUp` edits the world before the page starts, and a
    // non-empty `search` is typed into the dashboard's search field.
    struct Shot
    {
        QString name;
        int section;
        std::function<void(World &)> setUp;
        QString search;
    };
    const QList<Shot> shots = {
        {"dashboard_loading", 0, [](World &w) { w.scanHeld = true; w.catalogHeld = true; }, {}},
        {"dashboard_books", 0, [&](World &w) { w.catalog = booksOf(14); w.pens = {listedPen}; }, {}},
        {"dashboard_search", 0, [&](World &w) { w.catalog = booksOf(14); }, QStringLiteral("  MASAL ")},
        {"dashboard_no_match", 0, [&](World &w) { w.catalog = booksOf(14); }, QStringLiteral("zürafa")},
        {"dashboard_offline", 0, [&](World &w) { w.catalog = booksOf(6); w.catalog.fromCache = true; w.catalog.savedAt = savedAt; }, {}},
        {"dashboard_network_error", 0, [](World &w) { w.catalog = {BookListNetworkError{QStringLiteral("Connection refused")}, false, {}}; }, {}},
        {"dashboard_format_error", 0, [](World &w) { w.catalog = {BookListFormatError{QStringLiteral("Liste bekleniyordu, nesne geldi")}, false, {}}; }, {}},
        {"dashboard_empty", 0, [](World &w) { w.catalog = {BookListEmpty{}, false, {}}; }, {}},
        {"catalog_loading", 2, [](World &w) { w.catalogHeld = true; }, {}},
        {"catalog_books", 2, [&](World &w) { w.catalog = booksOf(30); w.pens = {listedPen}; }, {}},
        {"catalog_offline_no_time", 2, [&](World &w) { w.catalog = booksOf(8); w.catalog.fromCache = true; }, {}},
        {"catalog_offline_empty", 2, [&](World &w) { w.catalog = {BookListEmpty{}, true, savedAt}; }, {}},
        {"catalog_network_error", 2, [](World &w) { w.catalog = {BookListNetworkError{QStringLiteral("Zaman aşımı")}, false, {}}; }, {}},
        {"catalog_format_error", 2, [](World &w) { w.catalog = {BookListFormatError{QStringLiteral("3 kaydın hiçbiri geçerli değil")}, false, {}}; }, {}},
        {"catalog_empty", 2, [](World &w) { w.catalog = {BookListEmpty{}, false, {}}; }, {}},
    };
    // Both pen sections get the same nine states under their own prefix: 15 + 18 + 1 = 34 shots,
    // and two sizes make 68 files.
    QList<Shot> all = shots;
    for (int section : {1, 3}) {
        const QString prefix = section == 1 ? QStringLiteral("pen_books_") : QStringLiteral("pen_content_");
        all += QList<Shot>{
            {prefix + "no_pen", section, [](World &) {}, {}},
            {prefix + "checking", section, [](World &w) { w.scanHeld = true; }, {}},
            {prefix + "reading", section, [&](World &w) { w.pens = {listedPen}; w.libraryHeld = true; }, {}},
            {prefix + "needs_setup", section, [&](World &w) { w.pens = {setupPen}; w.library = penBooks; }, {}},
            {prefix + "missing", section, [&](World &w) { w.pens = {listedPen}; w.library = PenLibraryMissing{}; }, {}},
            {prefix + "error", section, [&](World &w) { w.pens = {listedPen}; w.library = PenLibraryError{QStringLiteral("EBOOK klasörü yok")}; }, {}},
            {prefix + "empty", section, [&](World &w) { w.pens = {listedPen}; w.library = PenLibraryLoaded{}; }, {}},
            {prefix + "books", section, [&](World &w) { w.pens = {listedPen}; w.library = penBooks; w.catalog = booksOf(6); }, {}},
            {prefix + "books_free_unknown", section, [&](World &w) { w.pens = {listedPen}; w.library = penBooks; w.freeBytes.reset(); }, {}},
        };
    }
    all.append({"help", 4, [](World &) {}, {}});

    QTextStream out(stdout);
    // The size loop is outermost, so every shot is taken at 1280x800 before any at 1024x700.
    for (QSize size : {QSize(1280, 800), QSize(1024, 700)}) {
        for (const Shot &shot : all) {
            // A fresh world and page per shot, so no state carries over between pictures.
            auto world = std::make_shared<World>();
            shot.setUp(*world);
            HomePageServices services;
            // Each call makes a new task over the same world.
            services.scan = [world] { return scan(world); };
            services.loadCatalog = [world] { return catalog(world); };
            services.readLibrary = [world](QString) { return library(world); };
            services.freeBytes = [world](QString) { return freeSpace(world); };
            // An hour-long period keeps the page from scanning again during a shot's roughly 200
            // ms.
            services.scanPeriod = std::chrono::hours(1);
            auto page = std::make_unique<HomePage>(services);
            page->resize(size);
            page->show();
            page->start();
            // Lets the first, unheld answers arrive before the section is switched.
            settle(40);
            HomePageState &state = *page->state();
            if (shot.section == 1)
                state.choosePenBooks();
            else if (shot.section == 2)
                state.chooseCatalog();
            else if (shot.section == 3)
                state.choosePenContent();
            else if (shot.section == 4)
                state.chooseHelp();
            if (!shot.search.isEmpty())
                page->screen()->dashboard()->header()->searchField()->setText(shot.search);
            // Gives covers time to load and the layout time to settle before the size check and
            // the picture.
            settle(150);
            // A page larger than requested means its content could not fit that size, and the run
            // stops with 1.
            if (page->size() != size) {
                // A section whose content cannot shrink would push the window past the screen.
                out << "snapshots: " << shot.name << " needs " << page->width() << 'x' << page->height() << '\n';
                return 1;
            }
            // For example "snapshots/help_1024x700.png".
            const QString file = QStringLiteral("%1/%2_%3x%4.png").arg(folder, shot.name).arg(size.width()).arg(size.height());
            if (!page->grab().save(file)) {
                out << "snapshots: could not write " << file << '\n';
                return 1;
            }
            out << file << '\n';
            // The page goes first; then the held waits end and change nothing.
            page.reset();
            // Opening the gate after the page is gone lets the held tasks finish with no page left
            // to update.
            emit world->gate.opened();
            // Lets those finished tasks run and release the world before the next shot.
            settle(5);
        }
    }
    return 0;
}

#include "snapshots.moc"
