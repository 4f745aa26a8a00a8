#pragma once

#include "ui/pages/home_page_view_models.h"

#include <QAbstractListModel>
#include <QListView>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

namespace ui {

class PenBookListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { FactsRole = Qt::UserRole + 1, UnlistedRole };

    using QAbstractListModel::QAbstractListModel;

    // Returns false (and changes nothing) when the rows are those shown.
    bool setRows(const QList<PenRowView> &rows);
    const QList<PenRowView> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<PenRowView> m_rows;
};

// Paints one pen book row: the orange book icon, title, facts, the warning of
// a book the pen has not listed, and the red outlined "Sil" button.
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

    static constexpr int gap = 10;

private:
    QPersistentModelIndex m_hoveredButton;
    QPersistentModelIndex m_pressedButton;
};

// The scrolling list of the pen's books; rows are painted as they scroll into view.
class PenBookList : public QListView
{
    Q_OBJECT
public:
    explicit PenBookList(QWidget *parent = nullptr);

    void setRows(const QList<PenRowView> &rows);
    PenBookListModel *listModel() const { return m_model; }

signals:
    void deleteRequested(int row);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QModelIndex buttonAt(QPoint position) const;

    PenBookListModel *m_model;
    PenBookRowDelegate *m_delegate;
    QPersistentModelIndex m_pressed;
};

} // namespace ui
