#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace ui {

namespace transfer {
enum class Tone;
}

// A dialog's message: the icon of its tone, and the text beside it, wrapped
// and selectable, its line breaks kept.
class MessageView : public QWidget
{
public:
    explicit MessageView(const QColor &textColor, QWidget *parent = nullptr);

    // Shows the message, or hides the view when there is none.
    void showMessage(const std::optional<QString> &message, transfer::Tone tone);
    // The message shown last.
    const QString &message() const { return m_text; }

private:
    QLabel *m_icon;
    QLabel *m_message;
    QString m_text;
};

} // namespace ui
