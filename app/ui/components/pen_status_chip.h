#pragma once

#include "ui/pages/home_page_view_models.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace ui {

class ElidedLabel;

// The pen status box at the right end of the banner: pen icon, "Kalem" with
// one status line, and "Yenile", which asks for a visible scan.
class PenStatusChip : public QWidget
{
    Q_OBJECT
public:
    explicit PenStatusChip(QWidget *parent = nullptr);

    void setView(const PenChipView &view);
    const PenChipView &view() const { return m_view; }
    QPushButton *refreshButton() const { return m_refresh; }
    QString statusText() const;

signals:
    void rescan();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PenChipView m_view;
    bool m_applied = false;
    QLabel *m_icon;
    ElidedLabel *m_status;
    QPushButton *m_refresh;
};

} // namespace ui
