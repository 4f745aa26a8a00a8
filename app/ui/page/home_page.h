#pragma once

#include "ui/page/home_page_state.h"
#include "ui/pen/pen_view_models.h"
#include "ui/pen/pen_views.h"

#include <QSet>
#include <QWidget>

#include <optional>
#include <tuple>

class QNetworkAccessManager;

namespace ui {

class HelpPanel;
class HomePageScreen;
class SnackBar;

// The program's one page: the controller and the widgets that show it. Every
// change of the controller rebuilds the page; a rebuild touches only what
// changed, so scroll positions, focus, the search cursor and loaded covers stay.
class HomePage : public QWidget
{
    Q_OBJECT
public:
    // The controller's services default to the real ones; `start` begins the scans.
    explicit HomePage(std::optional<HomePageServices> services = std::nullopt, QWidget *parent = nullptr);
    ~HomePage() override;

    HomePageState *state() const { return m_state; }
    HomePageScreen *screen() const { return m_screen; }
    void start();

    // How many section views a rebuild has redrawn so far (for tests: a scan
    // that changes nothing redraws none).
    int panelUpdates() const { return m_panelUpdates; }

    // The page's operations on books and the pen; dialogs open over the page.
    // Opens the book detail dialog with the page's one downloader; returns at once.
    void openBookDetail(const RemoteBook &book);
    // Asks which file (for shared book numbers) and whether, deletes it from
    // the pen that was current when asked, tells the outcome, re-reads the pen.
    QCoro::Task<> deletePenBook(PenBook book);
    // Asks, then runs the factory reset on the current pen under its progress
    // dialog, then re-reads the pen.
    QCoro::Task<> factoryReset();
    // Ejects the current pen unless an operation on it runs; tells the outcome,
    // and after success the pen leaves the page at once.
    QCoro::Task<> ejectPen();
    // Shows a transient message at the bottom of the page, replacing the one showing.
    void showSnack(const QString &text);
    SnackBar *snackBar() const { return m_snack; }
    // Opens the queue dialog over the books; it starts at once unless they do
    // not fit on the pen. Returns at once.
    void installBooks(const QList<RemoteBook> &books);

protected:
    // Closing the window while a book is on its way to the pen asks first; a
    // yes stops the transfers the safe way and closes once they have ended.
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // The user's actions (the page carries them out with the operations above).
    void openBookRequested(const RemoteBook &book);
    void deleteBookRequested(const PenBook &book);
    void factoryResetRequested();
    void ejectRequested();

private:
    // The parts of the constructor: the screen in a scroll area, and the
    // screen's signals led to the controller and to the page's operations.
    void showScreenScrolling();
    void connectSectionChoices();
    void connectCatalogPanels();
    void connectPenPanels();
    void connectOperations();
    void rebuild();
    void updateEject();
    void updateDashboard();
    void updateCatalog();
    void updatePenPanel(PenSection which);
    void deleteRow(int row);
    QCoro::Task<> askBeforeQuitting();

    QNetworkAccessManager *m_network;
    HomePageState *m_state;
    HomePageScreen *m_screen;
    HelpPanel *m_help;
    SnackBar *m_snack;
    QString m_supportEmail;
    int m_panelUpdates = 0;
    bool m_askingToQuit = false;
    bool m_quitting = false;

    // What each section view last showed, so that an unchanged one is skipped.
    std::optional<std::tuple<quint64, bool, QString, QSet<QString>, QSet<QString>>> m_dashboardKey;
    std::optional<std::tuple<quint64, bool, QSet<QString>, QSet<QString>>> m_catalogKey;
    std::optional<PenPanelView> m_penBooksView;
    std::optional<PenPanelView> m_penContentView;
    // The books behind the dashboard's cards, for the card that is clicked.
    QList<RemoteBook> m_dashboardBooks;
};

} // namespace ui
