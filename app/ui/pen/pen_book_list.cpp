/*
 * Shows the pen's books as painted rows in a list view, each with a "Sil" delete button. The model
 * holds PenRowView values and hands out title, facts and flags through roles, and the delegate
 * paints every row from those roles, including a painted button. Only the current row gets a real
 * QPushButton, laid over its painted button, which the delegate then leaves out; the other rows'
 * buttons are handled by the list's mouse events. The real button, a click on a painted button and
 * the Delete key all emit deleteRequested with the row number.
 */
#include "ui/pen/pen_book_list.h"

#include "ui/theme/colors.h"
#include "ui/theme/icons.h"
#include "ui/theme/scroll_bars.h"
#include "ui/theme/typography.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/keyboard_focus.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>

namespace ui {

bool PenBookListModel::setRows(const QList<PenRowView> &rows)
{
    // Equal rows change nothing and return false, so callers can skip further work.
    if (rows == m_rows)
        return false;
    if (rows.size() == m_rows.size()) {
        // Same length: update in place, so the view keeps its scroll position.
        m_rows = rows;
        if (!m_rows.isEmpty())
            emit dataChanged(index(0), index(static_cast<int>(m_rows.size()) - 1));
        return true;
    }
    // A different length resets the model, which clears the current index and emits modelReset.
    beginResetModel();
    m_rows = rows;
    endResetModel();
    return true;
}

int PenBookListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invalid root has children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant PenBookListModel::data(const QModelIndex &index, int role) const
{
    // Out-of-range rows give an empty QVariant instead of failing in at().
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const PenRowView &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return row.title;
    case FactsRole: return row.facts;
    case UnlistedRole: return row.unlisted;
    case UpdateRole: return row.update;
    // Screen readers get the update mark as the row's description only when an update exists.
    case Qt::AccessibleDescriptionRole: return row.update ? updateMark() : QString();
    default: return {};
    }
}

namespace {

// Row padding, icon side and button width, in pixels.
constexpr int padding = 14;
constexpr int iconSize = 28;
constexpr int buttonWidth = 86;
// The height of the program's buttons, so that the painted "Sil" looks like the real one.
constexpr int buttonHeight = 38;

QString unlistedWarning()
{
    return QStringLiteral("Kalem bu kitabı henüz listesine eklemedi.");
}

// The lines under a row's facts, each in its colour.
QList<std::pair<QString, QColor>> rowNotes(const QModelIndex &index)
{
    // The update note comes before the unlisted warning; sizeHint and paint both read this list,
    // so the height and the drawn lines agree.
    QList<std::pair<QString, QColor>> notes;
    if (index.data(PenBookListModel::UpdateRole).toBool())
        notes.append({PenBookListModel::updateMark(), colors::update()});
    if (index.data(PenBookListModel::UnlistedRole).toBool())
        notes.append({unlistedWarning(), colors::orange()});
    return notes;
}

} // namespace

QString PenBookListModel::updateMark()
{
    return QStringLiteral("Güncelleme var");
}

QSize PenBookRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const int title = QFontMetrics(uiFont(15, QFont::Bold)).height();
    const int small = QFontMetrics(uiFont(12)).height();
    // Height is padding, title line, 3 px, facts line and padding, plus 3 px and a bold 12 px line
    // for each note; it is never less than the button with padding on both sides, and gap is added
    // below to separate rows.
    int height = padding + title + 3 + small + padding;
    height += int(rowNotes(index).size()) * (3 + QFontMetrics(uiFont(12, QFont::Bold)).height());
    return QSize(200, qMax(height, buttonHeight + 2 * padding) + gap);
}

QRect PenBookRowDelegate::deleteButtonRect(const QRect &cell)
{
    // cell is the full item rect including the gap; the button is right-aligned inside the padding
    // and centred on the row height without the gap, so the list and the delegate get the same
    // rect.
    const int rowHeight = cell.height() - gap;
    return QRect(cell.right() - padding - buttonWidth + 1, cell.top() + (rowHeight - buttonHeight) / 2, buttonWidth,
                 buttonHeight);
}

void PenBookRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The gap strip is left out, and the half-pixel inset puts the 1 px border on pixel centres.
    const QRectF row = QRectF(option.rect.adjusted(0, 0, 0, -gap)).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(row, 14, 14);
    painter->fillPath(shape, colors::warmSurface());
    painter->setPen(QPen(colors::warmBorder(), 1));
    painter->drawPath(shape);
    // The focus ring is drawn only after a keyboard focus change, not after a mouse click.
    if ((option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_KeyboardFocusChange))
        paintFocusRing(*painter, row.adjusted(4, 4, -4, -4), 10);

    // Pixmaps are built at the device pixel ratio so they stay sharp on scaled screens.
    const qreal dpr = painter->device()->devicePixelRatioF();
    painter->drawPixmap(QPointF(row.left() + padding, row.center().y() - iconSize / 2.0),
                        iconPixmap(IconKind::MenuBook, colors::orange(), iconSize, dpr));

    const QRect button = deleteButtonRect(option.rect);
    const qreal textLeft = row.left() + padding + iconSize + 14;
    // Text ends 14 px left of the button, so long titles are elided before it.
    const qreal textWidth = button.left() - 14 - textLeft;
    const QFont titleFont = uiFont(15, QFont::Bold);
    const QFont factsFont = uiFont(12);
    const QFont warningFont = uiFont(12, QFont::Bold);
    const QList<std::pair<QString, QColor>> notes = rowNotes(index);
    const QFontMetricsF titleMetrics(titleFont), factsMetrics(factsFont), warningMetrics(warningFont);
    const qreal textHeight =
        titleMetrics.height() + 3 + factsMetrics.height() + qreal(notes.size()) * (3 + warningMetrics.height());
    // The text block is centred vertically, so the notes make it grow evenly around the row's
    // middle.
    qreal y = row.center().y() - textHeight / 2;

    painter->setFont(titleFont);
    painter->setPen(colors::textDark());
    painter->drawText(QRectF(textLeft, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(index.data().toString(), Qt::ElideRight, textWidth));
    y += titleMetrics.height() + 3;
    painter->setFont(factsFont);
    painter->setPen(colors::textGrey());
    // Facts are elided in the middle, so both the start and the end of the line stay visible.
    painter->drawText(
        QRectF(textLeft, y, textWidth, factsMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
        factsMetrics.elidedText(index.data(PenBookListModel::FactsRole).toString(), Qt::ElideMiddle, textWidth));
    y += factsMetrics.height();
    painter->setFont(warningFont);
    for (const auto &[note, color] : notes) {
        y += 3;
        painter->setPen(color);
        painter->drawText(QRectF(textLeft, y, textWidth, warningMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          warningMetrics.elidedText(note, Qt::ElideRight, textWidth));
        y += warningMetrics.height();
    }

    // The real button covers the current row, so only the other rows get a painted one.
    if (index == m_realButton) {
        painter->restore();
        return;
    }
    // The "Sil" button: red text and border, a tint while hovered or pressed.
    const QColor red = colors::red();
    QPainterPath buttonShape;
    buttonShape.addRoundedRect(QRectF(button).adjusted(0.5, 0.5, -0.5, -0.5), buttonHeight / 2.0, buttonHeight / 2.0);
    // A pressed tint takes precedence over a hover tint.
    if (index == m_pressedButton)
        painter->fillPath(buttonShape, colors::withOpacity(red, 0.16));
    else if (index == m_hoveredButton)
        painter->fillPath(buttonShape, colors::withOpacity(red, 0.08));
    painter->setPen(QPen(red, 1));
    painter->drawPath(buttonShape);
    const QFont buttonFont = uiFont(14, QFont::DemiBold);
    const QFontMetricsF buttonMetrics(buttonFont);
    const QString label = QStringLiteral("Sil");
    // Icon 18 px, spacing 6 px and the label width, centred as one block; the text starts 24 px
    // after the icon's left edge.
    const qreal contentWidth = 18 + 6 + buttonMetrics.horizontalAdvance(label);
    const qreal x = button.center().x() + 0.5 - contentWidth / 2;
    painter->drawPixmap(QPointF(x, button.center().y() + 0.5 - 9), iconPixmap(IconKind::Delete, red, 18, dpr));
    painter->setFont(buttonFont);
    painter->drawText(QRectF(x + 24, button.top(), contentWidth - 24, button.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, label);
    painter->restore();
}

PenBookList::PenBookList(QWidget *parent)
    : QListView(parent)
    , m_model(new PenBookListModel(this))
    , m_delegate(new PenBookRowDelegate(this))
    , m_delete(makeOutlinedButton(QStringLiteral("Sil"), IconKind::Delete, colors::red(), viewport()))
{
    setModel(m_model);
    setItemDelegate(m_delegate);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(20);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    // Mouse tracking delivers move events without a pressed button, which the hover tint needs.
    setMouseTracking(true);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    styleSlimScrollBar(this);
    m_delete->hide();
    connect(m_delete, &QPushButton::clicked, this, [this] {
        // The real button sits on the current row, so a click on it deletes that row.
        if (currentIndex().isValid())
            emit deleteRequested(currentIndex().row());
    });
    // A new list of rows leaves no current row; the button goes with it.
    connect(m_model, &QAbstractItemModel::modelReset, this, &PenBookList::placeDeleteButton);
}

void PenBookList::setRows(const QList<PenRowView> &rows)
{
    // The current row and the button's focus are saved first, since a model reset clears both.
    const int row = currentIndex().row();
    const bool buttonFocused = m_delete->hasFocus();
    m_model->setRows(rows);
    // After a reset, the same row number is made current again, clamped to the new last row: row 5
    // of a list cut to 3 rows becomes row 2.
    if (row >= 0 && !currentIndex().isValid() && !rows.isEmpty()) {
        setCurrentIndex(m_model->index(std::min(row, static_cast<int>(rows.size()) - 1)));
        if (buttonFocused)
            m_delete->setFocus(Qt::OtherFocusReason);
    }
    // Rows can move or change height even without a reset, so the button is placed again.
    placeDeleteButton();
}

void PenBookList::placeDeleteButton()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid()) {
        m_delegate->setRealButtonRow({});
        m_delete->hide();
        return;
    }
    // The geometry comes from the same helper the delegate paints with, so the real button lands
    // on the painted one.
    m_delete->setGeometry(PenBookRowDelegate::deleteButtonRect(visualRect(current)));
    // Its accessible description names the row's book.
    m_delete->setAccessibleDescription(current.data().toString());
    m_delegate->setRealButtonRow(current);
    m_delete->show();
}

void PenBookList::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QListView::currentChanged(current, previous);
    placeDeleteButton();
    // Repaints so the previous current row gets its painted button back.
    viewport()->update();
}

void PenBookList::updateGeometries()
{
    QListView::updateGeometries();
    // Layout changes and scrolling move the current row, so the button is placed again after each.
    placeDeleteButton();
}

void PenBookList::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    placeDeleteButton();
}

QModelIndex PenBookList::buttonAt(QPoint position) const
{
    const QModelIndex index = indexAt(position);
    if (index.isValid() && PenBookRowDelegate::deleteButtonRect(visualRect(index)).contains(position))
        return index;
    return {};
}

void PenBookList::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex button = buttonAt(event->position().toPoint());
    // A left press on a painted button is taken here and never reaches the list, so it neither
    // changes the current row nor starts a drag.
    if (event->button() == Qt::LeftButton && button.isValid()) {
        m_pressed = button;
        m_delegate->setPressedButton(button);
        viewport()->update();
        return;
    }
    QListView::mousePressEvent(event);
}

void PenBookList::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_pressed.isValid()) {
        // Deletion fires only when the release lands on the same row's button; the persistent
        // index follows that row if rows move meanwhile.
        const bool inside = buttonAt(event->position().toPoint()) == QModelIndex(m_pressed);
        const int row = m_pressed.row();
        m_pressed = QPersistentModelIndex();
        m_delegate->setPressedButton({});
        viewport()->update();
        if (inside)
            emit deleteRequested(row);
        return;
    }
    QListView::mouseReleaseEvent(event);
}

void PenBookList::mouseMoveEvent(QMouseEvent *event)
{
    const QModelIndex button = buttonAt(event->position().toPoint());
    m_delegate->setHoveredButton(button);
    // The hand cursor shows only over a button rect.
    viewport()->setCursor(button.isValid() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    viewport()->update();
    QListView::mouseMoveEvent(event);
}

void PenBookList::leaveEvent(QEvent *event)
{
    m_delegate->setHoveredButton({});
    viewport()->update();
    QListView::leaveEvent(event);
}

void PenBookList::keyPressEvent(QKeyEvent *event)
{
    // The Delete key deletes the current row without going through the button.
    if (event->key() == Qt::Key_Delete && currentIndex().isValid()) {
        emit deleteRequested(currentIndex().row());
        return;
    }
    QListView::keyPressEvent(event);
}

} // namespace ui
