#pragma once

#include "ui/pen/pen_view_models.h"

#include <QAbstractListModel>
#include <QListView>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

class QPushButton;

namespace ui {

class PenBookListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { FactsRole = Qt::UserRole + 1, UnlistedRole, UpdateRole };

    using QAbstractListModel::QAbstractListModel;

    // Returns false (and changes nothing) when the rows are those shown.
    bool setRows(const QList<PenRowView> &rows);
    // The mark of a book with a newer edition, also its row's accessible description.
    static QString updateMark();
    const QList<PenRowView> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<PenRowView> m_rows;
};

// Paints one pen book row: the orange book icon, title, facts, the warning of
// a book the pen has not listed, the mark of a book with a newer edition
// ("Güncelleme var", in the update's colour), and the red outlined "Sil" button, except on
// the row where the list's real button stands.
class PenBookRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Where the "Sil" button of the row in `cell` lies.
    static QRect deleteButtonRect(const QRect &cell);

    void setHoveredButton(const QPersistentModelIndex &index) { m_hoveredButton = index; }
    void setPressedButton(const QPersistentModelIndex &index) { m_pressedButton = index; }
    void setRealButtonRow(const QPersistentModelIndex &index) { m_realButton = index; }

    static constexpr int gap = 10;

private:
    QPersistentModelIndex m_hoveredButton;
    QPersistentModelIndex m_pressedButton;
    QPersistentModelIndex m_realButton;
};

// The scrolling list of the pen's books; rows are painted as they scroll into
// view. The current row's "Sil" is a real button, so that Tab reaches it from
// the row and Enter or Space presses it; the other rows' buttons are painted
// and answer the mouse.
class PenBookList : public QListView
{
    Q_OBJECT
public:
    explicit PenBookList(QWidget *parent = nullptr);

    // Keeps the current row's place (and the focus on its button) when the
    // rows change, so that a keyboard user can delete book after book.
    void setRows(const QList<PenRowView> &rows);
    PenBookListModel *listModel() const { return m_model; }
    QPushButton *deleteButton() const { return m_delete; }

signals:
    void deleteRequested(int row);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QModelIndex buttonAt(QPoint position) const;
    void placeDeleteButton();

    PenBookListModel *m_model;
    PenBookRowDelegate *m_delegate;
    QPushButton *m_delete;
    QPersistentModelIndex m_pressed;
};

} // namespace ui
