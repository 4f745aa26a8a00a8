#pragma once

#include "ui/widgets/modal_overlay.h"

#include <QPushButton>
#include <QTest>

// Finding and answering the page's dialogs as a user sees them. Header-only:
// only widget tests use it, and the support library does without widgets.

// The first dialog of `page` that is still open, or null.
inline ui::ModalOverlay *openDialog(QWidget *page)
{
    for (ui::ModalOverlay *dialog : page->findChildren<ui::ModalOverlay *>())
        if (!dialog->isClosed())
            return dialog;
    return nullptr;
}

// Clicks the shown button of `dialog` whose text starts with `text`; false when
// there is none.
inline bool press(QWidget *dialog, const QString &text)
{
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->isVisible() && button->text().startsWith(text)) {
            QTest::mouseClick(button, Qt::LeftButton);
            return true;
        }
    }
    return false;
}
