// Renders every section of the home page in every state, and every dialog over
// it, to PNG files for a person to look at: `zuvo_snapshots [output folder]`,
// under QT_QPA_PLATFORM=offscreen, at 1280x800 and 1024x700; the keyboard's
// focus ring on the controls; and a few states as the window opens on common
// laptop screens, at 100 %, 150 % and 200 % scale (each in a process of its own
// with QT_SCALE_FACTOR). The page runs its real controller over fake pens, a
// fake catalog and a fake FAQ; covers come from a small loopback server
// started here.
#include "platform/file_system_error.h"
#include "ui/catalog/book_grid.h"
#include "ui/catalog/catalog_panels.h"
#include "ui/frame/frame.h"
#include "ui/help/faq_section.h"
#include "ui/help/help_panel.h"
#include "ui/page/home_page.h"
#include "ui/page/home_page_screen.h"
#include "ui/pen/pen_actions.h"
#include "ui/pen/pen_book_list.h"
#include "ui/pen/pen_panels.h"
#include "ui/pen/pen_status_chip.h"
#include "ui/transfer/book_detail_dialog.h"
#include "ui/transfer/install_queue_dialog.h"
#include "ui/widgets/keyboard_focus.h"
#include "ui/widgets/side_button.h"
#include "ui/zuvo_vodavir_app.h"

#include <QApplication>
#include <QBuffer>
#include <QCoroSignal>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace ui;

namespace {

// Serves made-up covers: /cover/<n>.png draws one, /missing gives 404, /stall never answers.
class CoverServer : public QObject
{
public:
    // The server listens on a loopback port that the system picks, and each accepted socket
    // answers its own request once data arrives, so several covers can be fetched at the same
    // time.
    CoverServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // Drains every connection that is pending, because one newConnection signal can stand
            // for more than one.
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [socket] { answer(socket); });
        });
        // No port is given, so the server gets a free one; url() reads it back through
        // serverPort() so the books' cover addresses always match it.
        m_server.listen(QHostAddress::LocalHost);
    }
    // Joins the loopback address, the chosen port and `path`, so url("/missing.png") gives a full
    // http address that answer() sends to its 404 branch.
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }

private:
    // Draws cover `n` as PNG bytes: a pale background and a stronger circle in colour n % 5, with
    // a radius of 90, 100 or 110 from n % 3, and a white rounded bar below. For example, n = 4
    // gives the fifth colour and a radius of 100.
    static QByteArray cover(int n)
    {
        static const QColor colours[] = {QColor(0x4A, 0x90, 0xE2), QColor(0x2E, 0xCC, 0x71), QColor(0xB0, 0x6B, 0xFF),
                                         QColor(0xFF, 0x8A, 0x65), QColor(0xE5, 0x39, 0x35)};
        QImage image(300, 380, QImage::Format_RGB32);
        QPainter p(&image);
        // The same colour made lighter, so the circle stands out against the background.
        p.fillRect(image.rect(), colours[n % 5].lighter(150));
        p.setBrush(colours[n % 5]);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPoint(150, 170), 90 + (n % 3) * 10, 90 + (n % 3) * 10);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRect(60, 300, 180, 36), 18, 18);
        // The painter has to end before the image is encoded, or the PNG might not hold the last
        // strokes.
        p.end();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return png;
    }
    // Takes the path from the request line by splitting it at spaces. For "GET /cover/3.png
    // HTTP/1.1", value(1) is "/cover/3.png", and an empty request gives an empty path, which gets
    // the 404.
    static void answer(QTcpSocket *socket)
    {
        const QString path = QString::fromLatin1(socket->readAll().split(' ').value(1));
        // Sends nothing and leaves the socket open, so this cover stays in the loading state for
        // as long as the picture is being taken.
        if (path.startsWith(QLatin1String("/stall")))
            return;
        // Every path that is neither a stall nor a cover gets an empty 404, which the page should
        // show as a missing cover.
        QByteArray head = "HTTP/1.1 404 Not Found\r\n";
        QByteArray body;
        if (path.startsWith(QLatin1String("/cover/"))) {
            head = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n";
            // "/cover/3.png" becomes "3.png", then "3", then 3. A number that cannot be read
            // becomes 0, which draws the first cover.
            body = cover(path.mid(7).section(QLatin1Char('.'), 0, 0).toInt());
        }
        // The length is written out and the connection is marked to close, so the client knows
        // where the body ends without waiting for more.
        socket->write(head + "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n"
                      + body);
        socket->disconnectFromHost();
    }
    QTcpServer m_server;
};

// Holds a fake service's wait until the picture has been taken.
class Gate : public QObject
{
    Q_OBJECT
signals:
    // The fake services that are told to hold co_await this signal. take() emits it only after the
    // page is gone.
    void opened();
};

// One state of the world behind the page.
struct World
{
    // While set, scan() waits on the gate, so the page stays in its "checking for pens" state.
    bool scanHeld = false;
    // The pens the scan reports; eject() empties this list when ejecting succeeds.
    QList<DetectedZuvoDevice> pens;
    bool catalogHeld = false;
    // The fields are the book list, whether it came from the cache, and when it was saved. The
    // default is an empty live list with no time.
    CatalogSnapshot catalog {BookListEmpty {}, false, std::nullopt};
    bool libraryHeld = false;
    PenLibraryResult library = PenLibraryLoaded {};
    // The free space that each query for a pen's free bytes reports.
    std::optional<qint64> freeBytes = qint64(8053063680);
    // No total by default, so a picture shows a pen whose size is unknown unless its set-up gives
    // one.
    std::optional<qint64> totalBytes;
    bool faqHeld = false;
    // Built-in questions by default. A set-up that clears this optional gets an FaqError from
    // loadFaq().
    std::optional<FaqResult> faq = FaqOffline {FaqSource::builtInItems(), true};
    // When set, eject() fails with this text and keeps the pens; when empty, ejecting succeeds.
    std::optional<QString> ejectFailure;
    // Shared by every held fake of this world, so one emit releases all of them at once.
    Gate gate;
};

// A fake for the page's scan service: it waits on the gate when the scan is held, then hands back
// a copy of the pens as they are when it resumes.
QCoro::Task<QList<DetectedZuvoDevice>> scan(std::shared_ptr<World> w)
{
    if (w->scanHeld)
        co_await qCoro(&w->gate, &Gate::opened);
    // Copies: QCoro 0.8 moves from an lvalue given to co_return.
    co_return QList<DetectedZuvoDevice>(w->pens);
}
// The catalog's fake works the same way: it is held on the gate if asked, then returns a copy of
// the snapshot.
QCoro::Task<CatalogSnapshot> catalog(std::shared_ptr<World> w)
{
    if (w->catalogHeld)
        co_await qCoro(&w->gate, &Gate::opened);
    co_return CatalogSnapshot(w->catalog);
}
// Returns the pen's library the same way, whatever drive path the page asks about.
QCoro::Task<PenLibraryResult> library(std::shared_ptr<World> w)
{
    if (w->libraryHeld)
        co_await qCoro(&w->gate, &Gate::opened);
    co_return PenLibraryResult(w->library);
}
// Can be held like the others. An empty `faq` becomes an FaqError, so a set-up can reach the error
// state by clearing it.
QCoro::Task<FaqResult> loadFaq(std::shared_ptr<World> w)
{
    if (w->faqHeld)
        co_await qCoro(&w->gate, &Gate::opened);
    co_return FaqResult(w->faq.value_or(FaqError {QStringLiteral("yok")}));
}
// The size queries are never held; they answer right away with the world's values.
QCoro::Task<std::optional<qint64>> freeSpace(std::shared_ptr<World> w)
{
    co_return std::optional<qint64>(w->freeBytes);
}
QCoro::Task<std::optional<qint64>> totalSpace(std::shared_ptr<World> w)
{
    co_return std::optional<qint64>(w->totalBytes);
}
// Success clears the pens, so a later scan finds none and the page can show the pen as gone. A
// failure leaves them and returns its text.
QCoro::Task<std::optional<QString>> eject(std::shared_ptr<World> w)
{
    if (!w->ejectFailure)
        w->pens.clear();
    co_return std::optional<QString>(w->ejectFailure);
}

// A pen on drive E: with the given id and model and a default Instant. The third field is the same
// for every pen made here.
DetectedZuvoDevice pen(const QString &id, const QString &model)
{
    return DetectedZuvoDevice {QStringLiteral("E:\\"), DeviceInfo {id, model, QStringLiteral("OID-V2.05"), Instant {}}};
}

// Builds `count` catalog books that cycle through patterns, so one list covers every cell state.
// For example, i = 0 is "kitap-1" with no age, TR, no size and cover 0; i = 3 has no language and
// no cover; i = 4 has a missing cover; i = 5 has a stalled cover and no size.
QList<RemoteBook> catalogBooks(const CoverServer &server, int count)
{
    static const char *titles[] = {"Masal Ormanı",
                                   "Renkler ve Şekiller",
                                   "Uzay Yolculuğu",
                                   "Çiftlik Hayvanları",
                                   "İlk Kelimelerim",
                                   "Sayılar Ülkesi",
                                   "Deniz Altında Büyük Bir Macera Başlıyor",
                                   "Mevsimler",
                                   "Dinozorlar",
                                   "Müzik Kutusu",
                                   "Şehirde Bir Gün",
                                   "Gece Masalları"};
    QList<RemoteBook> books;
    for (int i = 0; i < count; ++i) {
        RemoteBook b;
        b.id = QStringLiteral("kitap-%1").arg(i + 1);
        // Titles repeat after twelve, so a list of 30 shows each title more than once under
        // different ids.
        b.title = QString::fromUtf8(titles[i % 12]);
        b.age = i % 3 ? QStringLiteral("3-6") : QString();
        b.language = i % 4 == 3 ? QString() : QStringLiteral("TR");
        // A size of 0 for every fifth book, otherwise 12.0 for odd i and 7.25 for even i.
        b.sizeMb = i % 5 == 0 ? 0 : (i % 2 ? 12.0 : 7.25);
        // Cover slot i % 6: 4 gives a 404, 5 never answers, 3 has no address at all, and the rest
        // are drawn covers.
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

// A pen book with its file name, size in bytes, optional book id and whether it is listed.
PenBook penBook(const QString &name, qint64 size, std::optional<quint32> id, bool listed)
{
    PenBook b;
    b.name = name;
    b.size = size;
    b.bookId = id;
    b.listed = listed;
    return b;
}

// Runs the event loop for `ms` milliseconds, processing events for at most 10 ms per turn. This
// lets queued signals, coroutine resumptions and layouts finish before anything is checked.
void settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// As after Tab: the focus on `target`, and shown.
void focusByKeyboard(QWidget *target)
{
    // The window has to be active before focus is set, or focus might not be given; settle() lets
    // that activation arrive first.
    target->window()->activateWindow();
    settle(20);
    // Marks the window as changed by the keyboard, so styles that draw a focus ring only after
    // keyboard moves draw one for this widget.
    target->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    target->setFocus(Qt::TabFocusReason);
}

// The page as the window opens on common laptop screens: the screen at its
// scale, less a taskbar and the title bar, in logical pixels.
struct ScreenCase
{
    // Goes into the file names in place of the window size.
    const char *name;
    // The page size in logical pixels. At scale 1.5, a 1920 wide screen gives 1920 / 1.5 = 1280;
    // at scale 2 it gives 960.
    QSize page;
    // Passed to the child process as QT_SCALE_FACTOR.
    const char *scale;
};
// One child process is started per entry, each taking the `screenShots` states at its page size.
constexpr ScreenCase screens[] = {
    {"1366x768", QSize(1366, 697), "1"},
    {"1920x1080_at_150", QSize(1280, 657), "1.5"},
    {"1920x1080_at_200", QSize(960, 461), "2"},
};
// The states shown on those screens.
const QStringList screenShots = {"dashboard_books",
                                 "catalog_books",
                                 "pen_content_books",
                                 "pen_books_set_up_finishing",
                                 "help_faq_list",
                                 "book_detail_idle",
                                 "reset_done",
                                 "focus_pen_book_delete",
                                 "long_drive_path",
                                 "dashboard_on_pen",
                                 "catalog_on_pen_checked"};

using SetUp = std::function<void(World &)>;
using Show = std::function<void(HomePage &, World &)>;

// One picture: the page in `section` (0 dashboard, 1 the pen's books, 2 the
// catalog, 3 the pen's content, 4 help) after `setUp`, with `show` done over
// it and `search` typed.
struct Picture
{
    // The start of the PNG file name; it must be unique, or pictures at the same size overwrite
    // each other.
    QString name;
    // Which section openPage() chooses. A value other than 1 to 4 leaves the page on its first
    // section, the dashboard.
    int section;
    // Fills a fresh World before the page is created, so the page's first scan and loads already
    // see this state.
    SetUp setUp;
    // Runs after the page has opened and settled; when it is empty, the page is pictured as it is.
    Show show = {};
    // Also at the smaller window size.
    bool small = true;
    // Always typed into the dashboard header's search field, whichever section is chosen.
    QString search = {};
};

// The support address handed to every dialog and failure message built here.
const QString supportEmail = QStringLiteral("destek@zuvo.example.com");
// 1024 × 1024 bytes; for example, 25 * MiB is 26214400.
constexpr qint64 MiB = qint64(1024) * 1024;

// What the pictures have in common: the catalog, the pens and their books.
struct Fixtures
{
    // Keeps a reference to `covers`, so the server must outlive these fixtures. The six `books`
    // are kitap-1 to kitap-6.
    explicit Fixtures(const CoverServer &covers)
        : server(covers)
        , books(catalogBooks(covers, 6))
    {
    }

    // A fresh live catalog of `n` books; each call builds the list again, with the same ids and
    // cover addresses.
    CatalogSnapshot booksOf(int n) const
    {
        return CatalogSnapshot {BookListLoaded {catalogBooks(server, n)}, false, std::nullopt};
    }
    // The SetUp lambdas here capture `this`, so the fixtures must outlive every Picture that holds
    // them, as they do in main().
    SetUp catalogOf(int n) const
    {
        return [this, n](World &w) { w.catalog = booksOf(n); };
    }
    // A world with one listed pen that holds the five penBooks.
    SetUp penWithBooks() const
    {
        return [this](World &w) {
            w.pens = {listedPen};
            w.library = penBooks;
        };
    }
    // The catalog books that the pen holds wear their badge; the pen's status
    // card shows how full it is, warning when less than a tenth is free.
    SetUp onPen() const
    {
        // The pen and its books, with a catalog of 14 books. Three pen files, kitap-1, kitap-3
        // (with an upper-case extension) and kitap-5, share their stem with catalog ids.
        return [this](World &w) {
            penWithBooks()(w);
            w.catalog = booksOf(14);
        };
    }

    const CoverServer &server;
    // A fixed time in seconds since the epoch, so the offline pictures show the same saved time on
    // every run.
    const Instant savedAt {std::chrono::seconds(1741172820)};
    // Sizes are in bytes; for example, 10485760 is 10 MiB and 52428800 is 50 MiB. Two unlisted
    // entries, one with no id and one with a very long name, cover those rows.
    const PenLibraryResult penBooks = PenLibraryLoaded {{
        penBook(QStringLiteral("kitap-1.bnf"), 10485760, 7, true),
        penBook(QStringLiteral("kitap-3.BNF"), 25690112, 12, true),
        penBook(QStringLiteral("eski_kayit.bnf"), 3565158, std::nullopt, false),
        penBook(QStringLiteral("tuq-ornek-cok-uzun-bir-dosya-adi-ile-gelen-kitap.bnf"), 734003, 44, false),
        penBook(QStringLiteral("kitap-5.bnf"), 52428800, 3, true),
    }};
    // The pen that every normal state uses.
    const DetectedZuvoDevice listedPen = pen(QStringLiteral("P-17"), QStringLiteral("ZUVO OID Kalem"));
    // A second pen with its own id and model, which the needs_setup and set_up_finishing states
    // use.
    const DetectedZuvoDevice setupPen =
        pen(QStringLiteral("FORMAT-PEN"), QStringLiteral("ZUVO OID Kalem (Kurulum Gerekli)"));
    // The books the dialogs open with.
    const QList<RemoteBook> books;
};

// A set-up that leaves the World at its defaults: no pens, an empty catalog and built-in FAQ
// questions.
const SetUp nothing = [](World &) {};

// Dashboard pictures, section 0, each taken at both window sizes, because `small` is left at true.
QList<Picture> dashboardStates(const Fixtures &fx)
{
    return {
        {"dashboard_loading", 0,
         [](World &w) {
             // Both the scan and the catalog are held, so the page stays on its loading view until
             // take() opens the gate.
             w.scanHeld = true;
             w.catalogHeld = true;
         }},
        {"dashboard_books", 0,
         [&fx](World &w) {
             // Fourteen books, so the grid fills more than one row at both window sizes.
             w.catalog = fx.booksOf(14);
             w.pens = {fx.listedPen};
         }},
        {"dashboard_search", 0, fx.catalogOf(14), {}, true, QStringLiteral("  MASAL ")},
        {"dashboard_no_match", 0, fx.catalogOf(14), {}, true, QStringLiteral("zürafa")},
        {"dashboard_search_turkish", 0, fx.catalogOf(14), {}, true, QStringLiteral("ilk")},
        {"dashboard_offline", 0,
         [&fx](World &w) {
             // Six cached books with a saved time, for the offline banner.
             w.catalog = fx.booksOf(6);
             w.catalog.fromCache = true;
             w.catalog.savedAt = fx.savedAt;
         }},
        {"dashboard_network_error", 0,
         [](World &w) {
             // The error text is one a socket might give, so the message is shown with a
             // real-looking reason.
             w.catalog = {BookListNetworkError {QStringLiteral("Connection refused")}, false, {}};
         }},
        {"dashboard_format_error", 0,
         [](World &w) {
             w.catalog = {BookListFormatError {QStringLiteral("Liste bekleniyordu, nesne geldi")}, false, {}};
         }},
        {"dashboard_empty", 0,
         [](World &w) {
             w.catalog = {BookListEmpty {}, false, {}};
         }},
    };
}

// The catalog section, index 2, in each of its list states.
QList<Picture> catalogStates(const Fixtures &fx)
{
    return {
        {"catalog_loading", 2, [](World &w) { w.catalogHeld = true; }},
        {"catalog_books", 2,
         [&fx](World &w) {
             // Thirty books, so the grid holds more than the window can show.
             w.catalog = fx.booksOf(30);
             w.pens = {fx.listedPen};
         }},
        {"catalog_offline_no_time", 2,
         [&fx](World &w) {
             // From the cache but with no saved time, for the offline state that has no time to
             // show.
             w.catalog = fx.booksOf(8);
             w.catalog.fromCache = true;
         }},
        {"catalog_offline_empty", 2,
         [&fx](World &w) {
             // An empty list from the cache that still has a saved time.
             w.catalog = {BookListEmpty {}, true, fx.savedAt};
         }},
        {"catalog_network_error", 2,
         [](World &w) {
             w.catalog = {BookListNetworkError {QStringLiteral("Zaman aşımı")}, false, {}};
         }},
        {"catalog_format_error", 2,
         [](World &w) {
             w.catalog = {BookListFormatError {QStringLiteral("3 kaydın hiçbiri geçerli değil")}, false, {}};
         }},
        {"catalog_empty", 2,
         [](World &w) {
             w.catalog = {BookListEmpty {}, false, {}};
         }},
    };
}

// The states of the pen's two sections, 1 (its books) and 3 (its content).
QList<Picture> penStates(const Fixtures &fx, int section)
{
    // The prefix keeps the file names of the two sections apart, since both get the same list of
    // states.
    const QString prefix = section == 1 ? QStringLiteral("pen_books_") : QStringLiteral("pen_content_");
    // Builds a set-up for the listed pen with `library`, which is copied into the lambda; `fx` is
    // captured by reference.
    const auto listedWith = [&fx](PenLibraryResult library) {
        return [&fx, library](World &w) {
            w.pens = {fx.listedPen};
            w.library = library;
        };
    };
    // Pen states in the order the page moves through them: no pen, scanning, reading, set-up, and
    // the library's results.
    return {
        {prefix + "no_pen", section, nothing},
        {prefix + "checking", section, [](World &w) { w.scanHeld = true; }},
        {prefix + "reading", section,
         [&fx](World &w) {
             // The pen is found, but reading its library waits on the gate.
             w.pens = {fx.listedPen};
             w.libraryHeld = true;
         }},
        {prefix + "needs_setup", section,
         [&fx](World &w) {
             // The set-up pen with an empty library.
             w.pens = {fx.setupPen};
             w.library = PenLibraryLoaded {};
         }},
        // After a factory reset: the books are there, the pen's own list is not yet.
        {prefix + "set_up_finishing", section,
         [&fx](World &w) {
             // The set-up pen, but with the fixtures' five books.
             w.pens = {fx.setupPen};
             w.library = fx.penBooks;
         }},
        {prefix + "missing", section, listedWith(PenLibraryMissing {})},
        {prefix + "error", section, listedWith(PenLibraryError {QStringLiteral("EBOOK klasörü yok")})},
        {prefix + "empty", section, listedWith(PenLibraryLoaded {})},
        {prefix + "books", section,
         [&fx](World &w) {
             // The pen with its books, plus six catalog books behind them.
             fx.penWithBooks()(w);
             w.catalog = fx.booksOf(6);
         }},
        {prefix + "books_free_unknown", section,
         [&fx](World &w) {
             fx.penWithBooks()(w);
             // With no free-space value, the page has to show the pen's books without a free
             // figure.
             w.freeBytes.reset();
         }},
    };
}

// The pen's books among the catalog's, and how full the pen is.
QList<Picture> onPenStates(const Fixtures &fx)
{
    // The states that join the pen and the catalog, plus three capacity cards in the pen content
    // section, index 3.
    return {
        {"dashboard_on_pen", 0, fx.onPen()},
        {"catalog_on_pen", 2, fx.onPen()},
        {"pen_content_capacity", 3,
         [&fx](World &w) {
             fx.onPen()(w);
             // 16 << 30 is a 16 GiB total, with the default free space.
             w.totalBytes = qint64(16) << 30;
         }},
        // A small pen: its sizes in megabytes, as the install's errors write them.
        {"pen_content_capacity_small", 3,
         [&fx](World &w) {
             fx.onPen()(w);
             // 734003 bytes is about 0.7 MiB free of 16 MiB (16 << 20), small enough that the
             // sizes are shown in megabytes.
             w.freeBytes = qint64(734003);
             w.totalBytes = qint64(16) << 20;
         }},
        {"pen_content_capacity_low", 3,
         [&fx](World &w) {
             fx.onPen()(w);
             // 322122547 free of 3973060608 is about 8.1 %, below the tenth at which the status
             // card warns.
             w.freeBytes = qint64(322122547);
             w.totalBytes = qint64(3973060608);
         }},
    };
}

// Every state behind the page itself, with no dialog over it. These are taken first.
QList<Picture> pageStates(const Fixtures &fx)
{
    // A drive path too long for the banner: the slogan and the status are cut with "…".
    const Picture longDrivePath {
        "long_drive_path", 0, [&fx](World &w) {
            // Fourteen books behind a pen whose drive path is long and mixes scripts, while its
            // device info is the listed pen's.
            w.catalog = fx.booksOf(14);
            w.pens = {DetectedZuvoDevice {QStringLiteral("/media/kullanici/ZUVO KALEM — ÇOCUK ODASI 2024/"),
                                          fx.listedPen.info}};
        }};
    // Joined in a fixed order, which is also the order the files are written in.
    return dashboardStates(fx) + catalogStates(fx) + penStates(fx, 1) + penStates(fx, 3)
        + QList<Picture> {{"help", 4, nothing}, longDrivePath} + onPenStates(fx);
}

// The book detail dialog over `book`, in the state `shape` gives it, or as it opens.
Show detail(const RemoteBook &book, std::function<void(transfer::State &)> shape)
{
    // The dialog is created with `new` and parented to the page, so it is destroyed with the page
    // in take(). Its callback does nothing, and it shares the page's cover loader.
    return [book, shape](HomePage &page, World &) {
        auto *dialog = new BookDetailDialog(
            &page, book, std::make_shared<BookDownloader>(), [] {}, page.screen()->covers(), supportEmail);
        dialog->open();
        // Without `shape`, the dialog is pictured as it opens. With a shape, the transfer state is
        // built apart from it and shown with showPreview(), so no download runs.
        if (shape) {
            transfer::State state;
            shape(state);
            dialog->showPreview(state);
        }
    };
}

// A transfer state that is part way through `phase`. Copying and verifying read *total, so those
// phases must be given a total.
std::function<void(transfer::State &)> busy(transfer::Phase phase, qint64 received, std::optional<qint64> total)
{
    return [=](transfer::State &s) {
        s.startRun();
        if (phase == transfer::Phase::copying)
            s.startCopy(*total);
        if (phase == transfer::Phase::verifying)
            s.startVerify(*total);
        // For example, 11534336 of 31457280 is 11 MiB of 30; when the total is empty, the progress
        // is shown without one.
        s.progress(received, total, 0);
    };
}

// A run that was started and then ended with `outcome`, for the pictures of the dialog's result.
std::function<void(transfer::State &)> finished(transfer::Outcome outcome)
{
    return [outcome](transfer::State &s) {
        s.startRun();
        s.finish(outcome);
    };
}

// Book detail pictures over the catalog section; only idle and copying are also taken at the
// smaller window size.
QList<Picture> bookDetailStates(const Fixtures &fx)
{
    // A book with only an id and a long title, and no cover address, so the dialog shows its
    // fallbacks.
    RemoteBook bare;
    bare.id = QStringLiteral("cok-uzun-kimlikli-kitap-2024");
    bare.title =
        QStringLiteral("Deniz Altında Büyük Bir Macera Başlıyor: Balinaların Şarkısı ve Mercan Bahçesinin Sırları");
    // kitap-2, one of the six fixture books, which has a drawn cover.
    const RemoteBook &book = fx.books.at(1);
    return {
        {"book_detail_idle", 2, fx.catalogOf(14), detail(book, {}), true},
        {"book_detail_on_pen", 2, fx.onPen(), [&fx](HomePage &page, World &) { page.openBookDetail(fx.books.at(0)); },
         false},
        {"book_detail_only_id_no_cover", 2, fx.catalogOf(14), detail(bare, {}), false},
        {"book_detail_downloading", 2, fx.catalogOf(14),
         detail(book, busy(transfer::Phase::downloading, 11534336, 31457280)), false},
        {"book_detail_downloading_total_unknown", 2, fx.catalogOf(14),
         detail(book, busy(transfer::Phase::downloading, 3565158, std::nullopt)), false},
        {"book_detail_copying", 2, fx.catalogOf(14), detail(book, busy(transfer::Phase::copying, 12582912, 31457280)),
         true},
        {"book_detail_verifying", 2, fx.catalogOf(14),
         detail(book, busy(transfer::Phase::verifying, 20971520, 31457280)), false},
        {"book_detail_downloading_rate", 2, fx.catalogOf(14),
         detail(book,
                [](transfer::State &s) {
                    // Set by hand rather than through busy(), so that a rate line can be added
                    // after the progress.
                    s.startRun();
                    s.progress(11534336, 31457280, 0);
                    s.rateLine = rateText(2.4 * 1024 * 1024, 11534336, 31457280);
                }),
         false},
    };
}

// The ends of a single install as the dialog shows them, one outcome per picture.
QList<Picture> bookDetailOutcomes(const Fixtures &fx)
{
    const RemoteBook &book = fx.books.at(1);
    // Turns an outcome into a Show: a detail dialog over `over` with a run that has already
    // finished.
    const auto ended = [](const RemoteBook &over, transfer::Outcome outcome) {
        return detail(over, finished(std::move(outcome)));
    };
    return {
        {"book_detail_installed", 2, fx.catalogOf(14), ended(book, transfer::installed({false}, book.title)), true},
        {"book_detail_installed_pen_set_up", 2, fx.catalogOf(14),
         ended(book, transfer::afterPenSetUp(transfer::installed({false}, book.title))), false},
        {"book_detail_already_on_pen", 2, fx.catalogOf(14), ended(book, transfer::installed({true}, book.title)),
         false},
        {"book_detail_no_pen", 2, fx.catalogOf(14), ended(book, transfer::noPenFound()), false},
        {"book_detail_stopped", 2, fx.catalogOf(14),
         ended(book, transfer::downloadFailed({DownloadError::cancelled, QStringLiteral("Durduruldu")}, supportEmail)),
         false},
        {"book_detail_http_503", 2, fx.catalogOf(14),
         ended(book, transfer::downloadFailed({DownloadError::http, QStringLiteral("HTTP 503")}, supportEmail)), false},
        {"book_detail_unreachable", 2, fx.catalogOf(14),
         ended(fx.books.at(2),
               transfer::downloadFailed({DownloadError::unreachable, QStringLiteral("Connection refused")},
                                        supportEmail)),
         false},
        {"book_detail_no_url", 2, fx.catalogOf(14),
         ended(book,
               transfer::downloadFailed({DownloadError::noUrl, QStringLiteral("Geçerli adres yok")}, supportEmail)),
         false},
        {"book_detail_pen_removed", 2, fx.catalogOf(14),
         ended(book, transfer::installFailed({PenInstallError::penRemoved, QStringLiteral("No such file")})), true},
    };
}

// The questions about the pen's books.
QList<Picture> penQuestions(const Fixtures &fx)
{
    // Three files with the same book id 12, only one of them listed, to open the choice between
    // copies.
    const QList<PenBook> copiesOfOneBook {penBook(QStringLiteral("kitap-3.BNF"), 25690112, 12, true),
                                          penBook(QStringLiteral("Masal Ormanı (kopya).bnf"), 25690112, 12, false),
                                          penBook(QStringLiteral("yedek_12.bnf"), 3565158, 12, false)};
    return {
        {"confirm_delete", 1, fx.penWithBooks(),
         [](HomePage &page, World &) {
             // Opened over the pen's books section; the title and file name are only what the
             // question shows.
             confirmDeleteBook(&page, QStringLiteral("Masal Ormanı"), QStringLiteral("kitap-3.BNF"));
         },
         true},
        {"pick_duplicate", 1, fx.penWithBooks(),
         [copiesOfOneBook](HomePage &page, World &) { pickDuplicateBook(&page, copiesOfOneBook); }, true},
        {"confirm_factory_reset", 3, fx.penWithBooks(), [](HomePage &page, World &) { confirmFactoryReset(&page); },
         true},
    };
}

// A factory reset's run, over the world of the picture.
using ResetRun = std::function<QCoro::Task<FactoryResetResult>(FactoryReset::OnProgress, std::shared_ptr<World>)>;

// The factory reset's progress dialog over a reset that runs as `run`.
Show reset(ResetRun run)
{
    // Opens the factory reset progress dialog with a run that is given this picture's world when
    // the dialog starts it.
    return [run](HomePage &page, World &w) {
        // The deleter does nothing, so this pointer only refers to the World that take() owns and
        // never frees it.
        std::shared_ptr<World> world(&w, [](World *) {});
        showFactoryResetProgress(&page,
                                 [run, world](FactoryReset::OnProgress onProgress) { return run(onProgress, world); });
    };
}

// A run that at once returns a copy of `result`, for the pictures of the reset's end.
ResetRun resetResult(FactoryResetResult result)
{
    return [result](FactoryReset::OnProgress, std::shared_ptr<World>) -> QCoro::Task<FactoryResetResult> {
        co_return FactoryResetResult(result);
    };
}

// A reset that tells `progress` and waits there until the picture has been taken.
ResetRun resetHeldAt(ResetProgress progress)
{
    // Reports `progress` once and then waits on the gate. The empty result it returns only arrives
    // after the page is gone, so the dialog keeps showing the progress.
    return
        [progress](FactoryReset::OnProgress onProgress, std::shared_ptr<World> w) -> QCoro::Task<FactoryResetResult> {
            onProgress(progress);
            co_await qCoro(&w->gate, &Gate::opened);
            co_return FactoryResetResult {};
        };
}

// Three books installed and one already there, with no errors.
FactoryResetResult resetDone()
{
    FactoryResetResult done;
    done.installed = {QStringLiteral("Masal Ormanı"), QStringLiteral("Renkler ve Şekiller"),
                      QStringLiteral("Uzay Yolculuğu")};
    done.alreadyPresent = {QStringLiteral("Çiftlik Hayvanları")};
    return done;
}

QList<Picture> resetStates(const Fixtures &fx)
{
    // A reset that failed before it changed the pen, with one error.
    FactoryResetResult untouched;
    untouched.penUntouched = true;
    untouched.errors = {QStringLiteral("Kitap listesi alınamadı: Zaman aşımı")};
    // One installed and one failed for lack of space.
    FactoryResetResult partial;
    partial.installed = {QStringLiteral("Masal Ormanı")};
    partial.errors = {QStringLiteral("Renkler ve Şekiller: Kalemde yer yok (12 MB gerekli, 3.1 MB boş).")};
    // Three installed, with two books that could not be downloaded, each with its own error kind.
    FactoryResetResult partlyDone;
    partlyDone.installed = {QStringLiteral("Masal Ormanı"), QStringLiteral("Renkler ve Şekiller"),
                            QStringLiteral("Uzay Yolculuğu")};
    partlyDone.notDownloaded = {{RemoteBook {.id = QStringLiteral("tuq-111"), .title = QStringLiteral("Müzik Kutusu")},
                                 {DownloadError::noUrl, QStringLiteral("Geçerli adres yok")}},
                                {RemoteBook {.id = QStringLiteral("tuq-112"), .title = QStringLiteral("Kayıp Harita")},
                                 {DownloadError::invalidFile, QStringLiteral("Dosya ZUVO kitabı biçiminde değil")}}};
    // The pen content section, index 3, with the reset's progress dialog over it in each state.
    return {
        {"reset_preparing", 3, fx.penWithBooks(),
         reset(resetHeldAt({QStringLiteral("Kitap listesi alınıyor…"), std::nullopt, std::nullopt})), false},
        {"reset_transfer", 3, fx.penWithBooks(),
         reset(resetHeldAt({QStringLiteral("Renkler ve Şekiller indiriliyor... 2/4"), 5242880, 12582912})), true},
        {"reset_done", 3, fx.penWithBooks(), reset(resetResult(resetDone())), true},
        {"reset_pen_untouched", 3, fx.penWithBooks(), reset(resetResult(untouched)), false},
        {"reset_partly_failed", 3, fx.penWithBooks(), reset(resetResult(partial)), false},
        {"reset_partly_done", 3, fx.penWithBooks(), reset(resetResult(partlyDone)), false},
        {"reset_crashed", 3, fx.penWithBooks(),
         reset([](FactoryReset::OnProgress, std::shared_ptr<World>) -> QCoro::Task<FactoryResetResult> {
             // Thrown inside the coroutine body, so the exception is carried by the returned task
             // to whatever awaits it, not to the caller of the run. The co_return below is what
             // makes this lambda a coroutine.
             throw platform::FileSystemError(QStringLiteral("Klasör oluşturulamadı"), QStringLiteral("E:\\MP3"), 2,
                                             QStringLiteral("No such file or directory"));
             co_return FactoryResetResult {};
         }),
         false},
    };
}

// The message bar, and the help section's FAQ states.
QList<Picture> snackAndHelpStates(const Fixtures &fx)
{
    // Four questions and answers used by both the loaded and the cached FAQ pictures.
    const QList<FaqItem> questions {
        {QStringLiteral("Kalemi nasıl şarj ederim?"),
         QStringLiteral("Kalemi USB kablosuyla bilgisayara ya da bir şarj adaptörüne tak. Işık yeşile dönünce şarj "
                        "tamamlanmıştır; "
                        "bu yaklaşık iki saat sürer.")},
        {QStringLiteral("Yeni bir kitabı kaleme nasıl yüklerim?"),
         QStringLiteral(
             "Kalemi bilgisayara tak, Katalog'dan kitabı seç ve \"Kaleme Yükle\"ye bas. Kopyalama bitene kadar "
             "kalemi çıkarma.")},
        {QStringLiteral("Kalem kitabı tanımıyor, ne yapmalıyım?"),
         QStringLiteral("Kitabın kapağındaki başlangıç noktasına dokun. Olmazsa kitabı Kalem & İçerik bölümünden silip "
                        "yeniden yükle.")},
        {QStringLiteral("Kalemdeki kitapları silersem geri gelir mi?"),
         QStringLiteral("Evet, katalogdan istediğin zaman yeniden yükleyebilirsin.")},
    };
    // The first question opened, as a click would.
    const Show openFirst = [](HomePage &page, World &) {
        // Opens the first card only when the help section has an FAQ with at least one card, so a
        // state with no cards is pictured without opening anything.
        if (FaqSection *section = page.screen()->help()->faq())
            if (!section->cards().isEmpty())
                section->cards().first()->setOpen(true);
    };
    // The message bar over pen sections, and the help section, index 4, in each of its FAQ states.
    return {
        {"snack_deleted", 1, fx.penWithBooks(),
         [](HomePage &page, World &) { page.showSnack(QStringLiteral("Masal Ormanı kalemden silindi.")); }, true},
        {"snack_no_pen", 3, nothing, [](HomePage &page, World &) { page.factoryReset(); }, false},
        {"help_faq_loading", 4, [](World &w) { w.faqHeld = true; }, {}, true},
        {"help_faq_list", 4, [questions](World &w) { w.faq = FaqLoaded {questions}; }, openFirst, true},
        {"help_faq_offline_built_in",
         4,
         [](World &w) {
             // Set again even though it is the World's default.
             w.faq = FaqOffline {FaqSource::builtInItems(), true};
         },
         {},
         false},
        {"help_faq_offline_cached", 4,
         [questions](World &w) {
             // Cached questions, and the false flag, for the offline state that is not built-in.
             w.faq = FaqOffline {questions, false};
         },
         openFirst, false},
        {"help_faq_error", 4, [](World &w) { w.faq = FaqError {QStringLiteral("HTTP 500")}; }, {}, true},
        {"help_log_folder", 4, nothing, [](HomePage &page, World &) { page.screen()->help()->logButton()->click(); },
         false},
    };
}

// The keyboard's focus ring on the rounded controls and on the cells.
QList<Picture> keyboardFocus(const Fixtures &fx)
{
    // Each of these gives keyboard focus to one control, so the focus ring can be checked on it.
    return {
        {"focus_sidebar", 0, fx.catalogOf(14),
         [](HomePage &page, World &) { focusByKeyboard(page.screen()->sidebar()->button(1)); }, true},
        {"focus_search", 0, fx.catalogOf(14),
         [](HomePage &page, World &) { focusByKeyboard(page.screen()->dashboard()->header()->searchField()); }, false},
        {"focus_grid_card", 0, fx.catalogOf(14),
         [](HomePage &page, World &) {
             // The grid itself gets focus first, then the current cell moves to row 1, column 2,
             // so the ring is drawn on one card.
             BookGrid *grid = page.screen()->dashboard()->area()->grid();
             focusByKeyboard(grid);
             grid->setCurrentIndex(grid->model()->index(1, 2));
         },
         true},
        {"focus_pen_book_delete", 3, fx.penWithBooks(),
         [](HomePage &page, World &) {
             // Selects the second row, so the delete button that is focused belongs to a chosen
             // book.
             PenBookList *list = page.screen()->penContent()->area()->list();
             list->setCurrentIndex(list->listModel()->index(1));
             focusByKeyboard(list->deleteButton());
         },
         true},
        {"focus_factory_reset", 3, fx.penWithBooks(),
         [](HomePage &page, World &) { focusByKeyboard(page.screen()->penContent()->factoryResetButton()); }, false},
        {"focus_book_detail_close", 2, fx.catalogOf(14),
         [&fx](HomePage &page, World &w) {
             // Opens the idle dialog and focuses the first QToolButton found in it.
             detail(fx.books.at(1), {})(page, w);
             focusByKeyboard(page.findChild<BookDetailDialog *>()->findChild<QToolButton *>());
         },
         false},
        {"focus_reset_done_ok", 3, fx.penWithBooks(),
         [](HomePage &page, World &w) {
             // The reset's result arrives through the coroutine, so settle(50) comes before the
             // dialog's OK button is looked up.
             reset(resetResult(resetDone()))(page, w);
             settle(50);
             focusByKeyboard(page.findChild<ResetDialog *>()->okButton());
         },
         false},
    };
}

// Ticks beside the titles, alone and beside the "Kalemde" badges on the covers.
QList<Picture> catalogChecks(const Fixtures &fx)
{
    // Toggles each card index once on the catalog grid's model; an index listed twice would end
    // unchecked.
    const auto checked = [](QList<int> cards) {
        return [cards](HomePage &page, World &) {
            BookGridModel *model = page.screen()->catalog()->area()->grid()->gridModel();
            for (int card : cards)
                model->toggleCheck(card);
        };
    };
    // Without and with the pen's books, so the ticks are shown both alone and beside the badges.
    return {
        {"catalog_checked", 2, fx.catalogOf(14), checked({1, 2, 5}), true},
        {"catalog_on_pen_checked", 2, fx.onPen(), checked({1, 2}), true},
    };
}

// The queue dialog over seven catalog books, in the state `shape` gives it or as
// it opens with `freeBytes`.
Show queue(const Fixtures &fx, std::optional<qint64> freeBytes, std::function<void(install_queue_view::State &)> shape)
{
    // The six fixture books plus kitap-1 again, seven in all.
    QList<RemoteBook> seven = fx.books;
    seven << fx.books.at(0);
    // The dialog is parented to the page and given `freeBytes`. When no shape is given, it is
    // pictured as it opens, so the free space decides what it shows.
    return [seven, freeBytes, shape](HomePage &page, World &) {
        auto *dialog = new InstallQueueDialog(
            &page, seven, freeBytes, std::make_shared<BookDownloader>(), [] {}, supportEmail);
        dialog->open();
        if (shape) {
            install_queue_view::State state;
            // One default result per book, so index `current` and the summary always have a slot
            // for each of the seven.
            state.results = QList<QueuedResult>(seven.size());
            shape(state);
            dialog->showPreview(state);
        }
    };
}

std::function<void(install_queue_view::State &)> queueAt(qsizetype current, transfer::Phase phase, qint64 received,
                                                         qint64 total)
{
    return [=](install_queue_view::State &s) {
        s.current = current;
        s.transfer.startRun();
        if (phase == transfer::Phase::copying)
            s.transfer.startCopy(total);
        s.transfer.progress(received, total, 0);
        s.transfer.rateLine = rateText(2.4 * MiB, received, total);
    };
}

// The queue's run after its seven books: done, failed or already on the pen.
void queueDone(const Fixtures &fx, install_queue_view::State &s)
{
    // `current` is 7, one past the last index, so no book is in progress.
    s.phase = install_queue_view::Phase::done;
    s.current = 7;
    // Built the same way as in queue(), so the summary names the same seven books.
    QList<RemoteBook> seven = fx.books;
    seven << fx.books.at(0);
    // Exactly seven results, one per book in order: two installed, a 503, one already there, one
    // installed, a full pen, and one installed.
    s.results = {PenInstalled {false},
                 PenInstalled {false},
                 DownloadFailed {DownloadError::http, QStringLiteral("HTTP 503")},
                 PenInstalled {true},
                 PenInstalled {false},
                 PenInstallFailed {PenInstallError::diskFull, QStringLiteral("30 MB gerekli, 12 MB boş")},
                 PenInstalled {false}};
    // The message and its tone come from the queue's own summary, the same code a real run uses.
    const transfer::Outcome outcome = install_queue_view::summary(seven, s.results, supportEmail);
    s.message = outcome.message;
    s.tone = outcome.tone;
}

QList<Picture> queueStates(const Fixtures &fx)
{
    // The copying state on book 4, with the wait for a pen added. An empty `otherPen` means no
    // pen; a given one means a different pen was found.
    const auto waitingFor = [](std::optional<DetectedZuvoDevice> otherPen) {
        return [otherPen](install_queue_view::State &s) {
            queueAt(4, transfer::Phase::copying, 12582912, 31457280)(s);
            s.penWait = PenWait {true, otherPen};
        };
    };
    // The queue dialog over the catalog section in each state. queue_too_large has no shape and
    // opens with 25 MiB free.
    return {
        {"queue_downloading", 2, fx.catalogOf(14),
         queue(fx, std::nullopt, queueAt(2, transfer::Phase::downloading, 11534336, 31457280)), true},
        {"queue_copying", 2, fx.catalogOf(14),
         queue(fx, std::nullopt, queueAt(4, transfer::Phase::copying, 12582912, 31457280)), false},
        {"queue_waiting_for_pen", 2, fx.catalogOf(14), queue(fx, std::nullopt, waitingFor(std::nullopt)), true},
        {"queue_waiting_other_pen", 2, fx.catalogOf(14),
         queue(fx, std::nullopt,
               waitingFor(DetectedZuvoDevice {QStringLiteral("F:\\"), DeviceInfo::listedPen(u'F', Instant {})})),
         false},
        {"queue_done", 2, fx.catalogOf(14),
         queue(fx, std::nullopt, [&fx](install_queue_view::State &s) { queueDone(fx, s); }), true},
        {"queue_too_large", 2, fx.catalogOf(14), queue(fx, 25 * MiB, {}), false},
    };
}

// The pen box's menu and the ejection.
QList<Picture> ejectStates(const Fixtures &fx)
{
    // The pen box's menu, the eject button's focus, and the two results of ejecting.
    return {
        {"pen_menu", 3, [&fx](World &w) { w.pens = {fx.listedPen}; },
         [](HomePage &page, World &) {
             // Focuses the menu button by keyboard before clicking it, so the menu opens as it
             // would from the keyboard.
             PenStatusChip *chip = page.screen()->chip();
             focusByKeyboard(chip->menuButton());
             chip->menuButton()->click();
             // The offscreen screen is smaller than the page and would push the
             // menu inside it: where a real screen shows it.
             chip->menu()->move(chip->menuPosition());
             // Lets the moved menu settle before the eject action is highlighted.
             settle(50);
             // Marks the eject entry as the active one, so the picture shows it highlighted.
             chip->menu()->setActiveAction(chip->ejectAction());
         },
         true},
        {"focus_pen_eject", 3, fx.penWithBooks(),
         [](HomePage &page, World &) { focusByKeyboard(page.screen()->penContent()->statusCard()->ejectButton()); },
         false},
        {"snack_ejected", 3, fx.penWithBooks(), [](HomePage &page, World &) { page.ejectPen(); }, true},
        {"snack_eject_failed", 3,
         [&fx](World &w) {
             // The pen with its books, with an eject that fails and gives this text.
             fx.penWithBooks()(w);
             w.ejectFailure = QStringLiteral("Kalem çıkarılamadı: bir program kalemdeki dosyaları hâlâ kullanıyor. "
                                             "O programı kapatıp yeniden dene.");
         },
         [](HomePage &page, World &) { page.ejectPen(); }, false},
    };
}

// The dialogs and the message bar over the page, and the help section's FAQ
// states; each opens over a page already in its section, mostly at the larger
// window size only.
QList<Picture> overPageStates(const Fixtures &fx)
{
    // Every picture that opens something over the page; they are taken after pageStates() in
    // main().
    return bookDetailStates(fx) + bookDetailOutcomes(fx) + penQuestions(fx) + resetStates(fx) + snackAndHelpStates(fx)
        + keyboardFocus(fx) + catalogChecks(fx) + queueStates(fx) + ejectStates(fx);
}

// One stream on stdout for the whole run. It is flushed before the child processes start, so lines
// already written come out first.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// The real HomePage wired to fakes: each service reads the shared world, and the drive path
// arguments are ignored.
HomePageServices fakeServices(std::shared_ptr<World> world)
{
    HomePageServices services;
    services.scan = [world] { return scan(world); };
    services.loadCatalog = [world] { return catalog(world); };
    services.readLibrary = [world](QString) { return library(world); };
    services.freeBytes = [world](QString) { return freeSpace(world); };
    services.loadFaq = [world] { return loadFaq(world); };
    services.totalBytes = [world](QString) { return totalSpace(world); };
    services.openUrl = [](const QUrl &) {};
    services.eject = [world](QString) { return eject(world); };
    // An hour, so the page's periodic scan should not run during any picture, since none takes
    // more than a fraction of a second.
    services.scanPeriod = std::chrono::hours(1);
    return services;
}

// The page over `world`, shown at `size` in `section` with `search` typed.
std::unique_ptr<HomePage> openPage(std::shared_ptr<World> world, int section, const QString &search, QSize size)
{
    // The page takes the services, and with them the shared ownership of the world, so the held
    // fakes can still reach it.
    auto page = std::make_unique<HomePage>(fakeServices(std::move(world)));
    page->resize(size);
    page->show();
    // start() comes after show() and is followed by settle(40), so the first scan and loads have
    // run before a section is chosen.
    page->start();
    settle(40);
    HomePageState &state = *page->state();
    // Section 0 calls nothing and stays on the page's first section.
    if (section == 1)
        state.choosePenBooks();
    else if (section == 2)
        state.chooseCatalog();
    else if (section == 3)
        state.choosePenContent();
    else if (section == 4)
        state.chooseHelp();
    // The text goes into the dashboard header's field, whatever the section.
    if (!search.isEmpty())
        page->screen()->dashboard()->header()->searchField()->setText(search);
    // 150 ms for the section change, the filtered grid and the loopback covers to arrive before
    // anything is pictured.
    settle(150);
    return page;
}

QPixmap pictureOf(HomePage &page)
{
    // page.grab() renders only the page and its child widgets, so separate windows such as menus
    // have to be added.
    QPixmap picture = page.grab();
    // A drop-down menu is a window of its own: drawn where it shows over the page.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        // Only visible QMenu windows are drawn, mapped from their global position onto the page's
        // picture.
        if (qobject_cast<QMenu *>(window) && window->isVisible()) {
            QPainter painter(&picture);
            painter.drawPixmap(page.mapFromGlobal(window->pos()), window->grab());
        }
    }
    return picture;
}

// Renders `picture` at `size` into `folder`, the file named after the screen
// or else the size; false, and told why, when it cannot be taken.
bool take(const Picture &picture, const QString &folder, QSize size, const QString &screenName)
{
    // A fresh world per picture, so no state is carried from one picture to the next.
    auto world = std::make_shared<World>();
    picture.setUp(*world);
    std::unique_ptr<HomePage> page = openPage(world, picture.section, picture.search, size);
    if (picture.show) {
        // Runs the picture's action, then waits 250 ms for dialogs, coroutines and the message bar
        // to appear.
        picture.show(*page, *world);
        settle(250);
    }
    // A page that grew beyond `size` is not saved; the size it needed is written out, and the
    // whole run fails.
    if (page->size() != size) {
        // A section whose content cannot shrink would push the window past the screen.
        out() << "snapshots: " << picture.name << " needs " << page->width() << 'x' << page->height() << '\n';
        return false;
    }
    // For example, "out/catalog_books_1280x800.png", or "out/catalog_books_1920x1080_at_150.png"
    // on a screen.
    const QString file =
        QStringLiteral("%1/%2_%3.png")
            .arg(folder, picture.name,
                 screenName.isEmpty() ? QStringLiteral("%1x%2").arg(size.width()).arg(size.height()) : screenName);
    if (!pictureOf(*page).save(file)) {
        out() << "snapshots: could not write " << file << '\n';
        return false;
    }
    out() << file << '\n';
    // The page goes first; then the held waits end and change nothing.
    page.reset();
    emit world->gate.opened();
    // A short settle, so the resumed coroutines finish before the next picture builds its own
    // world.
    settle(5);
    return true;
}

// The pictures of `screenShots` on one screen, in this process at its scale.
bool takeOnScreen(const QList<Picture> &pictures, const QString &folder, const ScreenCase &screen)
{
    // Takes only the pictures whose names are in `screenShots`, and stops at the first one that
    // fails.
    for (const Picture &picture : pictures)
        if (screenShots.contains(picture.name) && !take(picture, folder, screen.page, QString::fromLatin1(screen.name)))
            return false;
    return true;
}

// Every picture is taken at 1280x800; only those with `small` are also taken at 1024x700. The
// first failure stops the run.
bool takeAtWindowSizes(const QList<Picture> &pictures, const QString &folder)
{
    for (QSize size : {QSize(1280, 800), QSize(1024, 700)}) {
        for (const Picture &picture : pictures)
            if ((size.width() == 1280 || picture.small) && !take(picture, folder, size, QString()))
                return false;
    }
    return true;
}

// The scale applies to a whole process, so each screen gets one.
bool takeOnEveryScreen(const QString &folder)
{
    // Flushed so that this process's lines come before the child's, whose output goes to the same
    // stdout.
    out().flush();
    for (const ScreenCase &screen : screens) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The scale applies to the whole child; every other variable, such as QT_QPA_PLATFORM, is
        // passed on unchanged.
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(screen.scale));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        // The same program, run with the output folder, "--screen" and the screen's name, which
        // chosenScreen() reads back.
        child.start(QCoreApplication::applicationFilePath(),
                    {folder, QStringLiteral("--screen"), QString::fromLatin1(screen.name)});
        // No time limit. A crash, a non-zero exit code or a failure to start fails the whole run.
        if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            out() << "snapshots: the pictures of " << screen.name << " failed\n";
            return false;
        }
    }
    return true;
}

// The screen that `--screen <name>` asks for; none without it.
const ScreenCase *chosenScreen(int argc, char *argv[])
{
    // Looks at argv[2] and argv[3] only when a folder comes first. A name that matches no screen
    // gives nullptr, and that process takes the pictures at the window sizes instead.
    if (argc > 3 && QByteArray(argv[2]) == "--screen")
        for (const ScreenCase &c : screens)
            if (QByteArray(argv[3]) == c.name)
                return &c;
    return nullptr;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The program's own appearance, so the pictures look like the real window.
    ZuvoVodavirApp::applyAppearance(app);
    // The keyboard support the focus pictures depend on.
    ui::installKeyboardSupport(app);
    // Defaults to "snapshots" in the working directory; mkpath() below creates it if it does not
    // exist.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("snapshots");
    // `--screen <name>`: only the states of `screenShots`, on that screen.
    const ScreenCase *screenCase = chosenScreen(argc, argv);
    QDir().mkpath(folder);
    // Created before the fixtures, which keep a reference to it, and alive until main() returns.
    CoverServer server;
    const Fixtures fixtures(server);
    // The fixtures outlive this list, because its SetUp and Show functions refer to them.
    const QList<Picture> pictures = pageStates(fixtures) + overPageStates(fixtures);

    // A child process takes only its screen's states and reports success through its exit code.
    if (screenCase)
        return takeOnScreen(pictures, folder, *screenCase) ? 0 : 1;
    // The screen processes start only if every window-size picture succeeded, because && stops at
    // the first failure.
    return takeAtWindowSizes(pictures, folder) && takeOnEveryScreen(folder) ? 0 : 1;
}

#include "snapshots.moc"
