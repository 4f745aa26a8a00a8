#pragma once

#include "ui/frame/sections.h"

#include <QWidget>

#include <array>

class QLineEdit;

namespace ui {

class SideButton;

// The fixed left column: the program's icon over the four navigation buttons.
class Sidebar : public QWidget
{
    Q_OBJECT
public:
    explicit Sidebar(QWidget *parent = nullptr);

    // Follows the controller's section: only the start dashboard draws its
    // first button selected.
    void setSection(SectionView section);
    SideButton *button(int index) const { return m_buttons.at(static_cast<size_t>(index)); }

    static constexpr int sidebarWidth = 250;

signals:
    void penBooks();
    void catalog();
    void penContent();
    void help();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::array<SideButton *, 4> m_buttons {};
};

// The dashboard's first row: the greeting and the search field.
class HeaderRow : public QWidget
{
    Q_OBJECT
public:
    explicit HeaderRow(QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_search; }
    // Shows `text` unless the field already holds it, so that typing keeps its
    // cursor and selection.
    void setSearch(const QString &text);

signals:
    void searchChanged(const QString &text);

private:
    QLineEdit *m_search;
};

// A slim bar under everything; it carries no content.
class FooterBar : public QWidget
{
    Q_OBJECT
public:
    explicit FooterBar(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace ui
