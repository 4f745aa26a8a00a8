#pragma once

#include "ui/catalog/book_card.h"
#include "ui/widgets/message_or_content.h"

#include <QWidget>

class QPushButton;
class QVBoxLayout;

namespace ui {

class BookGrid;
class CatalogMessage;
class CoverCache;
class HeaderRow;
class NoticeStrip;
class PanelCard;

// A catalog list area: the message card of the catalog's state, or the grid.
class CatalogArea : public MessageOrContent
{
public:
    CatalogArea(BookGrid *grid, QWidget *parent = nullptr);

    void setBody(const ListArea<BookCardView> &body);
    BookGrid *grid() const { return m_grid; }

private:
    BookGrid *m_grid;
};

// The start section: greeting and search, three pills, the offline notice and
// the "Aktüel" grid of the books that match the search.
class DashboardPanel : public QWidget
{
    Q_OBJECT
public:
    DashboardPanel(CoverCache *covers, QWidget *parent = nullptr);

    void setView(const CatalogView &view);
    void setSearch(const QString &text);
    HeaderRow *header() const { return m_header; }
    CatalogArea *area() const { return m_area; }

signals:
    void searchChanged(const QString &text);
    void retry();
    void openBook(int cardIndex);

private:
    HeaderRow *m_header;
    QWidget *m_offlineBox;
    NoticeStrip *m_offline;
    CatalogArea *m_area;
};

// The section "Katalog": refresh, where the books come from, the offline notice
// and the grid of every catalog book.
class CatalogPanel : public QWidget
{
    Q_OBJECT
public:
    CatalogPanel(CoverCache *covers, const QString &websiteDomain, QWidget *parent = nullptr);

    void setView(const CatalogView &view);
    QPushButton *refreshButton() const { return m_refresh; }
    // "Seçilenleri Kaleme Yükle", shown while cards are checked.
    QPushButton *installCheckedButton() const { return m_installChecked; }
    CatalogArea *area() const { return m_area; }

signals:
    void retry();
    void openBook(int cardIndex);
    void installChecked(const QList<int> &cardIndexes);

private:
    QPushButton *m_refresh;
    QPushButton *m_installChecked;
    QWidget *m_offlineBox;
    NoticeStrip *m_offline;
    CatalogArea *m_area;
};

// The top of a section's card: the title in the large bold style with the
// section's buttons at its right end, and a grey line of secondary text below.
void addSectionHeading(QVBoxLayout *content, const QString &title, const QString &line,
                       const QList<QWidget *> &buttons = {});
// `child` under a top gap, so that hiding the box removes the gap with it.
QWidget *withTopGap(QWidget *child, int gap);

} // namespace ui
