#pragma once

#include "ui/theme/icons.h"

#include <QWidget>

#include <optional>

class QLabel;

namespace ui {

// A full-width pale yellow strip with an amber border, for a notice over a list
// (the catalog's offline notice, the pen's setup notices).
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

} // namespace ui
