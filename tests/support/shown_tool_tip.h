#pragma once

#include <QString>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

// What a tooltip text shows, rendered as Qt's tooltip renders it: markup when it
// looks like markup, else the plain characters.
struct ShownToolTip
{
    QString text;
    bool hasImage = false;
    bool hasLink = false;
};

inline ShownToolTip shownToolTip(const QString &toolTip)
{
    QTextDocument document;
    if (Qt::mightBeRichText(toolTip))
        document.setHtml(toolTip);
    else
        document.setPlainText(toolTip);
    ShownToolTip shown {document.toPlainText()};
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextCharFormat format = fragment.fragment().charFormat();
            shown.hasImage = shown.hasImage || format.isImageFormat();
            shown.hasLink = shown.hasLink || format.isAnchor();
        }
    }
    return shown;
}
