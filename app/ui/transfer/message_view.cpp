/*
 * Builds a row with a fixed 24-pixel icon at the top and a word-wrapping, selectable rich-text
 * label beside it. showMessage hides the whole row when there is no message; otherwise it sets the
 * tone's icon and stores the text, then shows it escaped and with its line breaks kept.
 */
#include "ui/transfer/message_view.h"

#include "ui/theme/typography.h"
#include "ui/transfer/transfer_state.h"

#include <QHBoxLayout>
#include <QLabel>

namespace ui {

namespace {

QString messageHtml(const QString &message)
{
    // Escaping first keeps any markup in the message shown as plain text; newlines then become
    // <br>, because rich text ignores them.
    QString html = message.toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return QStringLiteral("<div style=\"line-height:135%;\">") + html + QStringLiteral("</div>");
}

} // namespace

MessageView::MessageView(const QColor &textColor, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_icon = new QLabel;
    m_icon->setFixedSize(24, 24);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    m_message = new QLabel;
    m_message->setTextFormat(Qt::RichText);
    m_message->setWordWrap(true);
    m_message->setFont(uiFont(14));
    QPalette palette = m_message->palette();
    palette.setColor(QPalette::WindowText, textColor);
    m_message->setPalette(palette);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    row->addWidget(m_message, 1);
}

void MessageView::showMessage(const std::optional<QString> &message, transfer::Tone tone)
{
    setVisible(message.has_value());
    if (!message)
        return;
    const transfer::ToneIcon icon = transfer::toneIcon(tone);
    // The pixmap is drawn at the widget's device pixel ratio, so the 24-pixel icon stays sharp on
    // scaled screens.
    m_icon->setPixmap(iconPixmap(icon.icon, icon.color, 24, devicePixelRatioF()));
    m_text = *message;
    m_message->setText(messageHtml(m_text));
}

} // namespace ui
