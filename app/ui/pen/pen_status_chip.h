#pragma once

#include "ui/pen/pen_view_models.h"

#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace ui {

class ElidedLabel;

// The pen status box at the right end of the banner: pen icon, "Kalem" with
// one status line, "Yenile", which asks for a visible scan, and the pen's menu.
class PenStatusChip : public QWidget
{
    Q_OBJECT
public:
    explicit PenStatusChip(QWidget *parent = nullptr);

    void setView(const PenChipView &view);
    const PenChipView &view() const { return m_view; }
    QPushButton *refreshButton() const { return m_refresh; }
    QString statusText() const;
    QToolButton *menuButton() const { return m_menuButton; }
    QMenu *menu() const { return m_menu; }
    QAction *ejectAction() const { return m_eject; }
    // Where the menu opens, in global coordinates.
    QPoint menuPosition() const;
    // Whether "Kalemi Çıkar" may be chosen now.
    void setEjectEnabled(bool enabled);

signals:
    void rescan();
    void ejectRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PenChipView m_view;
    bool m_applied = false;
    QLabel *m_icon;
    ElidedLabel *m_status;
    QPushButton *m_refresh;
    QToolButton *m_menuButton;
    QMenu *m_menu;
    QAction *m_eject;
};

} // namespace ui
