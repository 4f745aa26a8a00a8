/*
 * Shows the help section's frequently asked questions as expandable cards. The pure faq::view maps
 * the latest result and the loading flag to what is visible. FaqSection runs one load at a time
 * through its Load function: the first time it is shown, and again from the refresh or retry
 * button. After each change, rebuild applies that view to the spinner, the offline note, the error
 * box and the card list. Cards are rebuilt only when the list itself changes. Open questions are
 * remembered by their text, so they stay open when a reload brings them back.
 */
#include "ui/help/faq_section.h"

#include "install/failure_records.h"
#include "platform/detached_task.h"
#include "ui/theme/colors.h"
#include "ui/theme/icons.h"
#include "ui/theme/typography.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/keyboard_focus.h"
#include "ui/widgets/spinner.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTransform>
#include <QVBoxLayout>

namespace ui {

namespace {

// The name its faults are logged under.
const QString logName = QStringLiteral("FaqSection");

} // namespace

namespace faq {

View view(const std::optional<FaqResult> &result, bool loading)
{
    View v;
    // With a result already present, a reload keeps the previous list on screen and only disables
    // the buttons. For example, a loaded result with loading true gives Body::list, its items and
    // actionEnabled false.
    v.actionEnabled = !loading;
    // With no result yet, a running load shows the spinner; otherwise the section shows nothing
    // but its heading.
    if (!result) {
        v.body = loading ? Body::spinner : Body::nothing;
        return v;
    }
    if (const auto *loaded = std::get_if<FaqLoaded>(&*result)) {
        v.body = Body::list;
        v.items = loaded->items;
    } else if (const auto *offline = std::get_if<FaqOffline>(&*result)) {
        v.body = Body::offlineList;
        // builtIn chooses which of the two notes the user sees.
        v.offlineNote = offlineNote(offline->builtIn);
        v.items = offline->items;
    } else {
        // The error's own message is not for the user.
        v.body = Body::error;
    }
    return v;
}

QString heading()
{
    return QStringLiteral("Sık Sorulan Sorular");
}

QString offlineNote(bool builtIn)
{
    return builtIn ? QStringLiteral("Çevrimdışısın — temel sorular gösteriliyor.")
                   : QStringLiteral("Çevrimdışısın — sorular son güncellemeden.");
}

QString errorText()
{
    return QStringLiteral("Yüklenemedi, tekrar dene.");
}

} // namespace faq

namespace {

// A rounded box filled and bordered in the given colours.
class TintedBox : public QWidget
{
public:
    TintedBox(QColor fill, QColor border)
        : m_fill(fill)
        , m_border(border)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_border, 1));
        painter.setBrush(m_fill);
        // Inset by half a pixel, the 1-pixel border falls on whole pixels and is not clipped at
        // the widget's edges.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }

private:
    QColor m_fill;
    QColor m_border;
};

// The clickable row of a card, a button named by its question: Space presses
// it, and Enter as everywhere in the program.
class CardHeader : public QAbstractButton
{
public:
    explicit CardHeader(const QString &question)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(question);
        setFocusRingRadius(this, 12);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Nothing is drawn unless the header has focus; the icon, question and arrow are separate
        // labels in its layout.
        if (!hasFocus())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors::withOpacity(colors::orange(), 0.10));
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
    }
};

QPixmap arrowPixmap(bool open, qreal ratio)
{
    const QPixmap down = iconPixmap(IconKind::ExpandMore, colors::orange(), 24, ratio);
    // The open arrow is the same down-arrow icon turned by 180 degrees.
    return open ? down.transformed(QTransform().rotate(180)) : down;
}

QString answerHtml(const QString &answer)
{
    // Escaping comes first, so markup in the answer shows as text while the <br> added afterwards
    // stays a real line break. For example, "a<b\nc" becomes "a&lt;b<br>c".
    QString html = answer.toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return QStringLiteral("<div style=\"line-height:150%;\">") + html + QStringLiteral("</div>");
}

} // namespace

FaqCard::FaqCard(const FaqItem &item, bool open, QWidget *parent)
    : QWidget(parent)
    , m_item(item)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(0);

    auto *header = new CardHeader(m_item.question);
    m_header = header;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(12, 10, 10, 10);
    row->setSpacing(12);
    auto *icon = new QLabel;
    icon->setPixmap(iconPixmap(IconKind::Help, colors::orange(), 22, devicePixelRatioF()));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *question = new QLabel(m_item.question);
    question->setTextFormat(Qt::PlainText);
    question->setWordWrap(true);
    styleLabel(question, 15, QFont::Bold, colors::textDark());
    row->addWidget(question, 1);
    m_arrow = new QLabel;
    row->addWidget(m_arrow, 0, Qt::AlignTop);
    column->addWidget(header);

    m_answer = new QLabel(answerHtml(m_item.answer));
    m_answer->setTextFormat(Qt::RichText);
    m_answer->setWordWrap(true);
    m_answer->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_answer->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_answer->setCursor(Qt::IBeamCursor);
    styleLabel(m_answer, 15, QFont::Normal, colors::textDark());
    m_answer->setContentsMargins(46, 0, 16, 14);
    column->addWidget(m_answer);

    // toggled is emitted only for clicks. Calls to setOpen from code change the card silently.
    connect(header, &QAbstractButton::clicked, this, [this] {
        setOpen(!m_open);
        emit toggled(m_open);
    });
    // Starting from the opposite state gets past setOpen's early return, so the answer's
    // visibility and the arrow pixmap are set even for the initial state.
    m_open = !open;
    setOpen(open);
}

void FaqCard::setOpen(bool open)
{
    // Repeating the current state does nothing, which avoids rebuilding the arrow pixmap.
    if (open == m_open)
        return;
    m_open = open;
    m_answer->setVisible(open);
    m_arrow->setPixmap(arrowPixmap(open, devicePixelRatioF()));
}

void FaqCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colors::warmBorder(), 1));
    painter.setBrush(m_open ? QColor(Qt::white) : colors::warmSurface());
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

FaqSection::Load FaqSection::loadFrom(FaqSource source)
{
    // FaqSource::load keeps its own copy of the settings, so the task may
    // outlive both the function and the section.
    return [source = std::move(source)] { return source.load(); };
}

FaqSection::FaqSection(Load load, QWidget *parent)
    : QWidget(parent)
    , m_load(load ? std::move(load) : loadFrom(FaqSource()))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *title = new QLabel(faq::heading());
    styleLabel(title, 18, QFont::Black, colors::textDark());
    column->addWidget(title);

    m_spinner = new Spinner(32);
    column->addWidget(m_spinner, 0, Qt::AlignHCenter);

    m_offline = new TintedBox(colors::noticeFill(), colors::noticeBorder());
    auto *offline = new QHBoxLayout(m_offline);
    offline->setContentsMargins(14, 6, 8, 6);
    offline->setSpacing(10);
    auto *cloud = new QLabel;
    cloud->setPixmap(iconPixmap(IconKind::CloudOff, colors::offlineIcon(), 20, devicePixelRatioF()));
    offline->addWidget(cloud);
    m_offlineText = new QLabel;
    m_offlineText->setWordWrap(true);
    styleLabel(m_offlineText, 14, QFont::DemiBold, colors::offlineText());
    offline->addWidget(m_offlineText, 1);
    m_refresh = makeTextButton(QStringLiteral("Yenile"), IconKind::Refresh, colors::scheme().primaryDeep);
    // Clears the icon that makeTextButton put on the button, leaving text only.
    m_refresh->setIcon(QIcon());
    offline->addWidget(m_refresh);
    column->addWidget(m_offline);

    m_error = new TintedBox(colors::errorFill(), colors::errorBorder());
    auto *error = new QHBoxLayout(m_error);
    error->setContentsMargins(14, 10, 10, 10);
    error->setSpacing(10);
    auto *errorIcon = new QLabel;
    errorIcon->setPixmap(iconPixmap(IconKind::Error, colors::red(), 22, devicePixelRatioF()));
    error->addWidget(errorIcon);
    auto *errorText = new QLabel(faq::errorText());
    errorText->setWordWrap(true);
    styleLabel(errorText, 14, QFont::Bold, colors::textDark());
    error->addWidget(errorText, 1);
    m_retry = makeOutlinedButton(QStringLiteral("Tekrar Dene"), IconKind::Refresh, colors::red());
    error->addWidget(m_retry);
    column->addWidget(m_error);

    m_list = new QWidget;
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(8);
    column->addWidget(m_list);

    // The check here, together with loadQuestions' own guard, ensures a press during a running
    // load starts no second one.
    connect(m_refresh, &QPushButton::clicked, this, [this] {
        if (!m_loading)
            platform::startDetached(loadQuestions(), logName);
    });
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (!m_loading)
            platform::startDetached(loadQuestions(), logName);
    });
    rebuild();
}

QList<FaqCard *> FaqSection::cards() const
{
    // Only the cards themselves are direct children of the list widget, so this returns exactly
    // the cards in it.
    return m_list->findChildren<FaqCard *>(QString(), Qt::FindDirectChildrenOnly);
}

void FaqSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The first show starts the load. Hiding and showing again later does not reload.
    if (!m_started) {
        m_started = true;
        platform::startDetached(loadQuestions(), logName);
    }
}

QCoro::Task<> FaqSection::loadQuestions()
{
    if (m_loading)
        co_return;
    // The section can be deleted while the load is awaited, for example when the help section is
    // left. The QPointer tells the code after co_await whether any member may still be touched.
    const QPointer<FaqSection> self(this);
    m_loading = true;
    // Shows the spinner or disables the buttons before the await, so the user sees the load start.
    rebuild();
    // The local copy of the function object lives in the coroutine frame, so the awaited load
    // still has it if the section is destroyed meanwhile.
    const Load fetch = m_load;
    FaqResult result = co_await fetch();
    if (!self)
        co_return;
    // Failures are logged before being stored and shown.
    if (const std::optional<platform::FailureRecord> failure = failureRecord(result))
        platform::logFailure(*failure);
    m_result = std::move(result);
    m_loading = false;
    rebuild();
    emit loaded();
}

void FaqSection::rebuild()
{
    const faq::View v = currentView();
    m_spinner->setVisible(v.body == faq::Body::spinner);
    m_offline->setVisible(v.body == faq::Body::offlineList);
    m_offlineText->setText(v.offlineNote.value_or(QString()));
    m_refresh->setEnabled(v.actionEnabled);
    m_error->setVisible(v.body == faq::Body::error);
    m_retry->setEnabled(v.actionEnabled);
    m_list->setVisible(v.body == faq::Body::list || v.body == faq::Body::offlineList);

    // The cards are made again only for a new list, so open rows stay open.
    if (m_shown && m_shown->items == v.items) {
        // Even when the items are unchanged, the body or note may differ, so the stored view is
        // still replaced.
        m_shown = v;
        return;
    }
    m_shown = v;
    // A changed list replaces every card. Deleting a child widget also removes it from the list's
    // layout.
    for (FaqCard *card : cards())
        delete card;
    for (const FaqItem &item : v.items) {
        // A question opened before the reload opens again if the new list still contains the same
        // question text.
        auto *card = new FaqCard(item, m_openQuestions.contains(item.question), m_list);
        // The question is captured by value because item refers to the loop's current element.
        connect(card, &FaqCard::toggled, this, [this, question = item.question](bool open) {
            if (open)
                m_openQuestions.insert(question);
            else
                m_openQuestions.remove(question);
        });
        m_listLayout->addWidget(card);
    }
}

} // namespace ui
