#pragma once

#include <QWidget>

class QVBoxLayout;

namespace ui {

// The card in which a section's content stands: a white rounded box with a thin
// border and a soft shadow, `inset` pixels of inner spacing and an outer margin.
class PanelCard : public QWidget
{
    Q_OBJECT
public:
    explicit PanelCard(int inset, QWidget *parent = nullptr);

    int inset() const { return m_inset; }
    // Where the section puts its content, top to bottom.
    QVBoxLayout *content() const { return m_content; }

    static constexpr int outerMargin = 16;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_inset;
    QVBoxLayout *m_content;
};

} // namespace ui
