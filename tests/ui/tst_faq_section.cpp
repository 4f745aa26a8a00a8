/*
 * Tests the help page's question section in two layers. The first is the pure mapping from a load
 * result and a loading flag to what the section should show. The second is the widget's behaviour
 * against an HTTPS test server that answers, errors, stalls or has been destroyed. Each test gets
 * a fresh server and its own cache path under one temporary folder, so a cache written by an
 * online load is read back only within the same test. Sections are shown in their own window, and
 * tests wait on the loaded signal before checking boxes, labels, buttons and question cards.
 */
#include "ui/help/faq_section.h"
#include "ui/widgets/spinner.h"

#include "catalog_text.h"
#include "https_test_server.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;
using Server = HttpsTestServer;
using ui::faq::Body;
// Registers Body with the meta-type system so it can serve as a QTest data column and be fetched.
Q_DECLARE_METATYPE(ui::faq::Body)

namespace {

// Two questions; the first answer holds an escaped newline, which a later test expects to reach
// the label as a line break.
const QByteArray twoQuestions = json(
    "[{'question':'Kalem nasıl şarj edilir?','answer':'USB kablosuyla bilgisayara tak.\\nIşık sönünce dolmuştur.'},"
    "{'question':'Kitap nasıl yüklenir?','answer':'Katalogdan kitabı seç ve Kaleme Yükle’ye bas.'}]");

// Label texts come before button texts, so a comparison against a fixed list depends on that
// order. isVisibleTo judges visibility relative to the widget, and buttons count even with empty
// text.
QStringList visibleTexts(QWidget *widget)
{
    QStringList texts;
    for (QLabel *label : widget->findChildren<QLabel *>())
        if (label->isVisibleTo(widget) && !label->text().isEmpty())
            texts << label->text();
    for (QPushButton *button : widget->findChildren<QPushButton *>())
        if (button->isVisibleTo(widget))
            texts << button->text();
    return texts;
}

// Question texts in the order the section returns its cards.
QStringList questions(const ui::FaqSection &section)
{
    QStringList list;
    for (ui::FaqCard *card : section.cards())
        list << card->question();
    return list;
}

} // namespace

class FaqSectionTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Server> m_server;
    QTemporaryDir m_folder;
    // Cache file for the running test, set in init.
    QString m_cache;

    FaqSource source(std::chrono::milliseconds limit = 2s) const
    {
        return FaqSource(m_server->url(QStringLiteral("/faq")), m_cache, platform::HttpsLimits::each(limit),
                         m_server->caCertificates());
    }

    // A section shown in its own window, loaded once, its cards on screen.
    std::unique_ptr<ui::FaqSection> shownSection()
    {
        auto section = std::make_unique<ui::FaqSection>(ui::FaqSection::loadFrom(source()));
        // SetNoConstraint lets the resize below take effect instead of the layout fixing the
        // window's size.
        section->layout()->setSizeConstraint(QLayout::SetNoConstraint);
        section->resize(700, 600);
        // The spy exists before show, so a load that finishes during the wait below is not missed.
        QSignalSpy loaded(section.get(), &ui::FaqSection::loaded);
        section->show();
        // Null on timeout, so callers fail at their QVERIFY instead of dereferencing a section
        // that never loaded.
        if (!loaded.wait(10000))
            return nullptr;
        // Lets events queued by the load run, so cards and boxes are in their final state when
        // checked.
        QCoreApplication::processEvents();
        return section;
    }

    // The server is gone: its port refuses connections.
    void stopServer()
    {
        // The URL and CA certificates are taken before the server is destroyed, since the new
        // source must still point at its now closed port.
        const QUrl gone = m_server->url(QStringLiteral("/faq"));
        const QList<QSslCertificate> ca = m_server->caCertificates();
        m_server.reset();
        m_goneSource = FaqSource(gone, m_cache, platform::HttpsLimits::each(2s), ca);
    }
    // Set only by stopServer and cleared in init.
    std::optional<FaqSource> m_goneSource;

private slots:
    void init()
    {
        m_server = std::make_unique<Server>();
        QVERIFY2(m_server->isListening(), qPrintable(m_server->errorString()));
        m_cache =
            m_folder.filePath(QString::fromLatin1(QTest::currentTestFunction()) + QStringLiteral("/faq_cache.json"));
        m_goneSource.reset();
    }

    void views_data()
    {
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<Body>("body");
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("actionEnabled");

        // No result and no load running: nothing to show, with the action enabled.
        QTest::addRow("not started") << "none" << false << Body::nothing << "" << true;
        QTest::addRow("first load") << "none" << true << Body::spinner << "" << false;
        QTest::addRow("online") << "loaded" << false << Body::list << "" << true;
        QTest::addRow("offline, built in")
            << "built in" << false << Body::offlineList << "Çevrimdışısın — temel sorular gösteriliyor." << true;
        QTest::addRow("offline, cached") << "cached" << false << Body::offlineList
                                         << "Çevrimdışısın — sorular son güncellemeden." << true;
        QTest::addRow("error") << "error" << false << Body::error << "" << true;
        // A reload keeps the previous error or offline list on screen and disables the action,
        // rather than switching to the spinner.
        QTest::addRow("reload keeps the error") << "error" << true << Body::error << "" << false;
        QTest::addRow("reload keeps the offline list")
            << "built in" << true << Body::offlineList << "Çevrimdışısın — temel sorular gösteriliyor." << false;
    }
    void views()
    {
        QFETCH(QString, result);
        QFETCH(bool, loading);
        QFETCH(Body, body);
        QFETCH(QString, note);
        QFETCH(bool, actionEnabled);
        const QList<FaqItem> items {{QStringLiteral("S"), QStringLiteral("C")}};
        std::optional<FaqResult> outcome;
        // "none" leaves outcome empty; FaqOffline's built-in flag is true only for "built in".
        if (result == QLatin1String("loaded"))
            outcome = FaqLoaded {items};
        else if (result == QLatin1String("built in") || result == QLatin1String("cached"))
            outcome = FaqOffline {items, result == QLatin1String("built in")};
        else if (result == QLatin1String("error"))
            outcome = FaqError {QStringLiteral("HTTP 500")};
        const ui::faq::View view = ui::faq::view(outcome, loading);
        QCOMPARE(view.body, body);
        QCOMPARE(view.offlineNote.value_or(QString()), note);
        QCOMPARE(view.actionEnabled, actionEnabled);
        // Items pass through only for list bodies, one item here.
        QCOMPARE(view.items.size(), body == Body::list || body == Body::offlineList ? 1 : 0);
    }

    void serverOnErroringAndGone()
    {
        // On: the online list, and the cache written for later.
        m_server->route("/faq", Server::Response::text(200, twoQuestions));
        std::unique_ptr<ui::FaqSection> online = shownSection();
        QVERIFY(online);
        // This online load also writes the cache that the third part reads once the server is
        // gone.
        QCOMPARE(questions(*online), (QStringList {"Kalem nasıl şarj edilir?", "Kitap nasıl yüklenir?"}));
        QVERIFY(!online->offlineBox()->isVisible());
        QVERIFY(!online->errorBox()->isVisible());

        // Erroring: only the red box, never the status code.
        m_server->route("/faq", Server::Response::text(500, "{\"error\":\"boom\"}"));
        std::unique_ptr<ui::FaqSection> erroring = shownSection();
        QVERIFY(erroring);
        QVERIFY(erroring->errorBox()->isVisible());
        QVERIFY(erroring->cards().isEmpty());
        const QStringList texts = visibleTexts(erroring.get());
        // An exact match of heading, message and button, so no HTTP status appears anywhere.
        QCOMPARE(texts, (QStringList {"Sık Sorulan Sorular", "Yüklenemedi, tekrar dene.", "Tekrar Dene"}));

        // Gone after one online load: the questions from the last update.
        stopServer();
        // Built directly rather than through shownSection, which would use the destroyed server.
        ui::FaqSection cached(ui::FaqSection::loadFrom(*m_goneSource));
        cached.layout()->setSizeConstraint(QLayout::SetNoConstraint);
        QSignalSpy loaded(&cached, &ui::FaqSection::loaded);
        cached.show();
        QVERIFY(loaded.wait(10000));
        QVERIFY(cached.offlineBox()->isVisible());
        QVERIFY(visibleTexts(&cached).contains(QStringLiteral("Çevrimdışısın — sorular son güncellemeden.")));
        QVERIFY(visibleTexts(&cached).contains(QStringLiteral("Yenile")));
        QCOMPARE(questions(cached), (QStringList {"Kalem nasıl şarj edilir?", "Kitap nasıl yüklenir?"}));
    }

    void goneWithoutACacheShowsTheBuiltInQuestions()
    {
        stopServer();
        ui::FaqSection section(ui::FaqSection::loadFrom(*m_goneSource));
        section.layout()->setSizeConstraint(QLayout::SetNoConstraint);
        QSignalSpy loaded(&section, &ui::FaqSection::loaded);
        section.show();
        // The spinner shows while the failing first load runs.
        QVERIFY(section.spinner()->isVisible());
        QVERIFY(loaded.wait(10000));
        QVERIFY(!section.spinner()->isVisible());
        QVERIFY(visibleTexts(&section).contains(QStringLiteral("Çevrimdışısın — temel sorular gösteriliyor.")));
        // The built-in list yields three cards, the first matching FaqSource::builtInItems.
        QCOMPARE(section.cards().size(), 3);
        QCOMPARE(questions(section).first(), FaqSource::builtInItems().first().question);
    }

    void retryIsDisabledWhileTheOldBoxStays()
    {
        m_server->route("/faq", Server::Response::text(503, "busy", "text/plain"));
        std::unique_ptr<ui::FaqSection> section = shownSection();
        QVERIFY(section);
        QVERIFY(section->retryButton()->isEnabled());

        Server::Response slow = Server::Response::text(200, twoQuestions);
        // The 300 ms stall keeps the retry in flight long enough to inspect the loading state.
        slow.stallBeforeHead = 300ms;
        m_server->route("/faq", slow);
        QSignalSpy loaded(section.get(), &ui::FaqSection::loaded);
        QTest::mouseClick(section->retryButton(), Qt::LeftButton);
        QVERIFY(section->loading());
        // During the retry the old error box stays and the spinner stays hidden, but retry is
        // disabled.
        QVERIFY(!section->retryButton()->isEnabled());
        QVERIFY(section->errorBox()->isVisible());
        QVERIFY(!section->spinner()->isVisible());
        QTest::mouseClick(section->retryButton(), Qt::LeftButton); // disabled: starts nothing
        QVERIFY(loaded.wait(10000));
        QCOMPARE(loaded.count(), 1);
        // Two requests, the first load and one retry; the second click added none.
        QCOMPARE(m_server->requests().size(), 2);
        QVERIFY(!section->errorBox()->isVisible());
        QCOMPARE(section->cards().size(), 2);
    }

    void rowsOpenOnTheirOwnAndAnswersCanBeSelected()
    {
        m_server->route("/faq", Server::Response::text(200, twoQuestions));
        std::unique_ptr<ui::FaqSection> section = shownSection();
        QVERIFY(section);
        const QList<ui::FaqCard *> cards = section->cards();
        QCOMPARE(cards.size(), 2);
        for (ui::FaqCard *card : cards) {
            QVERIFY(!card->isOpen());
            QVERIFY(!card->answerLabel()->isVisible());
        }
        QTest::mouseClick(cards.at(0)->header(), Qt::LeftButton);
        QTest::mouseClick(cards.at(1)->header(), Qt::LeftButton);
        QVERIFY(cards.at(0)->isOpen() && cards.at(1)->isOpen());
        QVERIFY(cards.at(0)->answerLabel()->isVisible());
        // Answers are selectable by mouse but not editable.
        QVERIFY(cards.at(0)->answerLabel()->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        QVERIFY(!cards.at(0)->answerLabel()->textInteractionFlags().testFlag(Qt::TextEditable));
        // The answer's line break and characters arrive as written.
        QVERIFY(cards.at(0)->answerLabel()->text().contains(QStringLiteral("bilgisayara tak.<br>Işık")));

        // Closing the first row leaves the second open, so rows open and close independently.
        QTest::mouseClick(cards.at(0)->header(), Qt::LeftButton);
        QVERIFY(!cards.at(0)->isOpen());
        QVERIFY(cards.at(1)->isOpen());

        // The same list again keeps the open row open.
        QSignalSpy loaded(section.get(), &ui::FaqSection::loaded);
        section->loadQuestions();
        QVERIFY(loaded.wait(10000));
        // The same card objects as before, so an identical reload reuses cards rather than
        // rebuilding them.
        QCOMPARE(section->cards(), cards);
        QVERIFY(section->cards().at(1)->isOpen());
    }

    void aSectionThatGoesDropsItsLoad()
    {
        Server::Response slow = Server::Response::text(200, twoQuestions);
        // The 200 ms stall keeps the request open when the section is destroyed.
        slow.stallBeforeHead = 200ms;
        m_server->route("/faq", slow);
        auto section = std::make_unique<ui::FaqSection>(ui::FaqSection::loadFrom(source()));
        section->layout()->setSizeConstraint(QLayout::SetNoConstraint);
        section->show();
        QVERIFY(section->loading());
        // Destroying the section mid-load must close its connection; the server's open-connection
        // count has to fall to 0 within 5 s.
        section.reset();
        QTRY_COMPARE_WITH_TIMEOUT(m_server->openConnections(), 0, 5000);
        // A short wait lets any events still queued after the section's destruction run before the
        // test ends.
        QTest::qWait(50);
    }
};

QTEST_MAIN(FaqSectionTest)
#include "tst_faq_section.moc"
