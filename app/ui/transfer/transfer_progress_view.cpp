/*
 * Lays out a column: the phase label and the amount on one line, then the progress bar, a
 * right-aligned rate line and a red, wrapped warning. Each call to showState fills all of these
 * from a transfer::State. The rate line is hidden while its text is empty, and the warning shows
 * only while the pen is being copied to or read back.
 */
#include "ui/transfer/transfer_progress_view.h"

#include "ui/theme/colors.h"
#include "ui/theme/typography.h"
#include "ui/transfer/transfer_state.h"
#include "ui/widgets/rounded_progress_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {

TransferProgressView::TransferProgressView(qreal warningPixelSize, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *line = new QHBoxLayout;
    line->setSpacing(12);
    m_label = new QLabel;
    styleLabel(m_label, 15, QFont::ExtraBold, colors::textDark());
    m_amount = new QLabel;
    styleLabel(m_amount, 13, QFont::Normal, colors::textGrey());
    line->addWidget(m_label);
    line->addStretch(1);
    line->addWidget(m_amount);
    column->addLayout(line);
    column->addSpacing(10);
    m_bar = new RoundedProgressBar(10, colors::green());
    column->addWidget(m_bar);
    m_rateLine = new QLabel;
    styleLabel(m_rateLine, 12, QFont::Normal, colors::textGrey());
    m_rateLine->setContentsMargins(0, 6, 0, 0);
    m_rateLine->setAlignment(Qt::AlignRight);
    column->addWidget(m_rateLine);
    m_warning = new QLabel(transfer::copyWarning());
    styleLabel(m_warning, 13, QFont::Normal, colors::red());
    QFont warningFont = m_warning->font();
    // Converts the pixel size to points as pixels × 72 / DPI, e.g. 13.5 px at 96 DPI gives 10.125
    // pt. The max keeps a zero DPI from dividing by zero.
    warningFont.setPointSizeF(warningPixelSize * 72.0 / std::max(1, logicalDpiY()));
    m_warning->setFont(warningFont);
    m_warning->setContentsMargins(0, 8, 0, 0);
    m_warning->setWordWrap(true);
    column->addWidget(m_warning);
}

void TransferProgressView::showState(const transfer::State &state)
{
    m_label->setText(transfer::progressLabel(state.phase));
    m_amount->setText(transfer::progressAmount(state.received, state.total));
    m_bar->setFraction(transfer::progressFraction(state.received, state.total));
    m_rateLine->setText(state.rateLine);
    m_rateLine->setVisible(!state.rateLine.isEmpty());
    m_warning->setVisible(state.onPen());
}

} // namespace ui
