#pragma once

#include "ui/catalog/book_card.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QPersistentModelIndex>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTableView>

class QVariantAnimation;

namespace ui {

class CoverCache;

enum class BookCardStyle { Dashboard, Catalog };

// Book cards laid out four to a row; the cell (row, column) holds card
// row * 4 + column.
class BookGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role { FactsRole = Qt::UserRole + 1, CoverUrlRole, CardIndexRole, OnPenRole, UpdateRole };
    static constexpr int columns = 4;
    // The badge of a book on the pen, also its cell's accessible description.
    static QString onPenBadge();
    // The badge of a book whose copy on the pen is an older edition, worn instead.
    static QString updateBadge();

    using QAbstractTableModel::QAbstractTableModel;

    // What a new list of cards changed.
    enum class Change {
        // The cards are those shown.
        None,
        // The same books in the same order, drawn anew (their "Kalemde" marks,
        // covers or facts): the cells stay.
        Cards,
        // Other books or another order: the cells are made anew.
        Books,
    };
    // A check stays with its book while the book is among the cards.
    Change setCards(const QList<BookCardView> &cards);
    const QList<BookCardView> &cards() const { return m_cards; }
    // The card at an index, or -1 for an empty cell of the last row.
    int cardIndex(const QModelIndex &index) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Cards that can be checked carry a check (Qt::CheckStateRole) for choosing several books.
    void setCheckable(bool checkable);
    bool isCheckable() const { return m_checkable; }
    void toggleCheck(int cardIndex);
    void clearChecks();
    // The checked cards, in card order.
    QList<int> checkedCards() const;

signals:
    void checksChanged();

private:
    QList<BookCardView> m_cards;
    bool m_checkable = false;
    // The ids of the checked books.
    QSet<QString> m_checked;
};

// Paints one card: cover area with the network cover (spinner while it loads,
// placeholder when there is none), the title and, in the catalog, the facts;
// a book on the pen wears a badge in its cover's bottom-right corner.
class BookCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    BookCardDelegate(BookCardStyle style, CoverCache *covers, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The card's rectangle inside its cell (the gaps lie outside it).
    static QRectF cardRect(const QRect &cell, int column);
    // The cover area: the card above its title (and, in the catalog, its facts).
    static QRectF coverRect(const QRectF &card, BookCardStyle style);
    // The check box of a catalog card, at the right end of its title and facts:
    // off the cover, whose own title it would hide.
    static QRectF checkRect(const QRectF &card);
    // The "Kalemde" badge (or the update's), in the cover's bottom-right corner,
    // away from the cover's title at its top and from the check box below it.
    static QRectF onPenBadgeRect(const QRectF &coverArea, bool update = false);

    void setSpinnerPhase(qreal phase) { m_spinnerPhase = phase; }
    void setRipple(const QPersistentModelIndex &index, QPointF centre, qreal progress);

private:
    void paintCover(QPainter *painter, const QRectF &area, const QModelIndex &index) const;
    static void paintOnPenBadge(QPainter *painter, const QRectF &coverArea, bool update);
    static void paintCheck(QPainter *painter, const QRectF &box, bool checked);

    BookCardStyle m_style;
    CoverCache *m_covers;
    qreal m_spinnerPhase = 0;
    QPersistentModelIndex m_rippleIndex;
    QPointF m_rippleCentre;
    qreal m_rippleProgress = 0;
};

// The vertically scrolling grid of book cards: 4 columns, 16-pixel gaps, cells
// of aspect 0.85 (width / height). Only visible cells are painted, and only
// they ask for their covers.
class BookGrid : public QTableView
{
    Q_OBJECT
public:
    BookGrid(BookCardStyle style, CoverCache *covers, QWidget *parent = nullptr);

    // Shows the cards where the user scrolled to; the same cards again change nothing.
    void setCards(const QList<BookCardView> &cards);
    BookGridModel *gridModel() const { return m_model; }
    // The cell size the layout gives at the current width.
    QSize cellSize() const;

    static constexpr int gap = 16;
    static constexpr double aspect = 0.85;

signals:
    // Enter, a click outside the check, and in a grid without checks Space too.
    void cardActivated(int cardIndex);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void updateCellHeight();
    void updateSpinner();

    BookGridModel *m_model;
    BookCardDelegate *m_delegate;
    CoverCache *m_covers;
    QVariantAnimation *m_spinner;
    QVariantAnimation *m_ripple;
    QPersistentModelIndex m_rippleIndex;
    QPointF m_rippleCentre;
    // Where the last click began, to tell a click on a card's check from one that opens it.
    QPointF m_pressAt;
};

} // namespace ui
