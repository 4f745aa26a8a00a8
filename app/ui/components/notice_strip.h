#pragma once

#include "ui/theme/icons.h"

#include <QWidget>

#include <optional>

class QLabel;

namespace ui {

// A full-width pale yellow strip with an amber border: the offline notice and
// the pen's setup notices.
class NoticeStrip : public QWidget
{
    Q_OBJECT
public:
    NoticeStrip(std::optional<IconKind> icon, const QString &text, int radius, QWidget *parent = nullptr);

    // The small grey note after the text; hidden when empty.
    void setNote(const QString &note);
    QString text() const;
    QString note() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_radius;
    QLabel *m_text;
    QLabel *m_note;
};

// The offline notice over a list that came from the cache.
class OfflineBanner : public NoticeStrip
{
    Q_OBJECT
public:
    explicit OfflineBanner(QWidget *parent = nullptr);
};

// The warning strip for a pen that needs setup.
class SetupBanner : public NoticeStrip
{
    Q_OBJECT
public:
    explicit SetupBanner(QWidget *parent = nullptr);
};

// The note over the books of a pen that finishes its setup by itself.
class SetupFinishingNote : public NoticeStrip
{
    Q_OBJECT
public:
    explicit SetupFinishingNote(QWidget *parent = nullptr);
};

} // namespace ui
