#pragma once

#include <QLayout>
#include <QList>

namespace ui {

// Lays its widgets out left to right and starts a new line when the next one
// does not fit, with fixed gaps between items and between lines.
class FlowLayout : public QLayout
{
public:
    FlowLayout(int spacing, QWidget *parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    int arrange(const QRect &rect, bool apply) const;

    int m_spacing;
    QList<QLayoutItem *> m_items;
};

} // namespace ui
