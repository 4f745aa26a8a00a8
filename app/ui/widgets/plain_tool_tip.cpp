#include "ui/widgets/plain_tool_tip.h"

namespace ui {

QString plainToolTip(const QString &text)
{
    if (text.isEmpty())
        return {};
    QString shown = text;
    if (shown.size() > toolTipMaximumLength) {
        qsizetype end = toolTipMaximumLength;
        // Half of a character drawn in two code units would show as garbage.
        if (shown.at(end - 1).isHighSurrogate())
            --end;
        shown = shown.left(end) + QStringLiteral("…");
    }
    // Escaped inside <qt>, markup shows as the characters it is made of.
    return QStringLiteral("<qt>") + shown.toHtmlEscaped() + QStringLiteral("</qt>");
}

} // namespace ui
