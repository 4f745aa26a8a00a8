#pragma once

#include "install_fixture.h"

#include <QTest>
#include <QWidget>

#include <memory>

// The install fixture with a shown window, 1000 by 700 like a small screen,
// for the dialog under test to open over. Only for widget tests, which link
// the widgets that the rest of the support code does without.
class DialogFixture : public InstallFixture
{
public:
    std::unique_ptr<QWidget> window;

    // A fresh install fixture and window; false when the server does not
    // listen or the window is never shown.
    bool reset()
    {
        window = std::make_unique<QWidget>();
        window->resize(1000, 700);
        window->show();
        return InstallFixture::reset() && QTest::qWaitForWindowExposed(window.get());
    }
    // Takes the window down with its dialogs, and lets their deletion run.
    void tearDown()
    {
        window.reset();
        QTest::qWait(20);
    }
};
