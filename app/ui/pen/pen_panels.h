#pragma once

#include "ui/pen/pen_view_models.h"
#include "ui/widgets/message_or_content.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace ui {

class CapacityMeter;
class CatalogMessage;
class PenBookList;
class NoticeStrip;

// A pen list area: a message card, or the list of the pen's books.
class PenListArea : public MessageOrContent
{
public:
    explicit PenListArea(QWidget *parent = nullptr);

    void setBody(const ListArea<PenRowView> &body);
    PenBookList *list() const { return m_list; }

private:
    PenListArea(PenBookList *list, QWidget *parent);

    PenBookList *m_list;
};

// The status card of "Kalem & İçerik": connected or not, the pen's details
// and, with a pen, "Kalemi Çıkar".
class PenStatusCard : public QWidget
{
    Q_OBJECT
public:
    explicit PenStatusCard(QWidget *parent = nullptr);

    void setView(const PenStatusCardView &view);
    QString heading() const;
    QStringList lines() const;
    // Shown under the free space while the pen's size is known.
    CapacityMeter *capacity() const { return m_capacity; }
    QPushButton *ejectButton() const { return m_eject; }
    // Whether the pen may be ejected now.
    void setEjectEnabled(bool enabled);

signals:
    void ejectRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PenStatusCardView m_view;
    bool m_applied = false;
    QLabel *m_icon;
    QLabel *m_heading;
    QList<QLabel *> m_lines;
    CapacityMeter *m_capacity;
    QPushButton *m_eject;
};

// The section "Kitap Yükle": the pen's books and the way to the catalog.
class PenBooksPanel : public QWidget
{
    Q_OBJECT
public:
    explicit PenBooksPanel(QWidget *parent = nullptr);

    void setView(const PenPanelView &view);
    QPushButton *refreshButton() const { return m_refresh; }
    // "Eksik Kitapları Yükle", shown while a pen is plugged in.
    QPushButton *installMissingButton() const { return m_installMissing; }
    // "Tümünü Güncelle (n)", shown while books on the pen have a newer edition.
    QPushButton *updateAllButton() const { return m_updateAll; }
    NoticeStrip *finishingNote() const { return m_finishing; }
    PenListArea *area() const { return m_area; }

signals:
    void refresh();
    void deleteBook(int row);
    void factoryReset();
    void addFromCatalog();
    void installMissing();
    void updateAll();

private:
    QPushButton *m_refresh;
    QPushButton *m_add;
    QPushButton *m_installMissing;
    QPushButton *m_updateAll;
    QWidget *m_finishingBox;
    NoticeStrip *m_finishing;
    PenListArea *m_area;
};

// The section "Kalem & İçerik": the pen's status and details, its books and
// the factory reset.
class PenContentPanel : public QWidget
{
    Q_OBJECT
public:
    explicit PenContentPanel(QWidget *parent = nullptr);

    void setView(const PenPanelView &view);
    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *factoryResetButton() const { return m_reset; }
    NoticeStrip *setupBanner() const { return m_setup; }
    NoticeStrip *finishingNote() const { return m_finishing; }
    PenStatusCard *statusCard() const { return m_status; }
    PenListArea *area() const { return m_area; }

signals:
    void refresh();
    void deleteBook(int row);
    void factoryReset();
    void eject();

private:
    QPushButton *m_refresh;
    QWidget *m_setupBox;
    NoticeStrip *m_setup;
    QWidget *m_finishingBox;
    NoticeStrip *m_finishing;
    PenStatusCard *m_status;
    PenListArea *m_area;
    QPushButton *m_reset;
};

} // namespace ui
